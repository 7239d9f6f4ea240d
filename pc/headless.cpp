// The headless backend: no window, no audio device. Waiting costs nothing
// (virtual time jumps to the deadline), frames are only kept in the VGA for
// screenshots, and when the input script is over (or there is none) the
// machine is asked to close, as if a window had been shut (and the input
// door has nothing more to come).
#include "pc/input_door.h"
#include "pc/machine.h"
#include "pc/script.h"

namespace {

bool has_script = false;
bool close_sent = false;

uint64_t headless_wait(uint64_t, uint64_t deadline_us)
{
    return deadline_us;
}

void headless_pump()
{
    if (close_sent)
        return;
    if ((!has_script || script_done()) && !input_door_pending() && !machine_input_source_active()) {
        close_sent = true;
        host_request_close();
    }
}

void headless_present(const uint8_t*, const uint8_t*) {}

void headless_close() {}

constexpr Backend HEADLESS{headless_wait, headless_pump, headless_present, nullptr, headless_close};

}  // namespace

const Backend* headless_backend_open(const HostOptions& options)
{
    has_script = options.script_path != nullptr;
    close_sent = false;
    return &HEADLESS;
}
