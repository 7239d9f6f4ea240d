// SIGINT and SIGTERM (pc/signals.h).
#include "pc/signals.h"

#include <csignal>

namespace {

// Until the machine is put together nothing polls for a close: a signal
// then ends the program at once, as it would without a handler.
volatile std::sig_atomic_t starting = 0;

void on_signal(int number)
{
    if (starting) {
        std::signal(number, SIG_DFL);
        std::raise(number);  // delivered when the handler returns
        return;
    }
    signal_close_asked = 1;
}

}  // namespace

void signals_install()
{
    signal_close_asked = 0;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    starting = 1;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void machine_started()
{
    starting = 0;
}
