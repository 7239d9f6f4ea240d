// SIGINT and SIGTERM: during the start-up they end the program at once, as
// they would without a handler; once the machine is whole (machine_started)
// they ask for the orderly shutdown, which the core passes through the
// input door as a close at its next call.
#pragma once

#include <csignal>

// Power-on: the handlers in place, in their start-up manner, nothing caught.
void signals_install();
// Set by the handler; looked at in every call of the core, so inline.
inline volatile std::sig_atomic_t signal_close_asked = 0;

// A signal came since the last look (and is forgotten).
inline bool signals_take_close()
{
    if (!signal_close_asked)
        return false;
    signal_close_asked = 0;
    return true;
}
// The machine is whole: from now on SIGINT and SIGTERM ask for the orderly
// shutdown.
void machine_started();
