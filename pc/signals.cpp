// SIGINT and SIGTERM (pc/signals.h).
#include "pc/signals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t signal_close = 0;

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
    signal_close = 1;
}

}  // namespace

void signals_install()
{
    signal_close = 0;
    struct sigaction action{};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    starting = 1;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool signals_take_close()
{
    if (!signal_close)
        return false;
    signal_close = 0;
    return true;
}

void machine_started()
{
    starting = 0;
}
