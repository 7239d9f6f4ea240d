// The virtual clock (pc/clock.h).
#include "pc/clock.h"

namespace {

// Time and change flag share one object, so power-on resets both; the flag starts true, making the
// first clock_take_events_changed() report a change.
struct Clock {
    uint64_t now_us = 0;
    bool events_stale = true;  // a device's next moment changed
};
Clock clock;

}  // namespace

uint64_t machine_now()
{
    return clock.now_us;
}

void machine_events_changed()
{
    clock.events_stale = true;
}

void clock_power_on()
{
    clock = Clock{};
}

void clock_set_now(uint64_t now_us)
{
    clock.now_us = now_us;
}

bool clock_take_events_changed()
{
    // Copied before clearing; several changes between calls merge into one.
    const bool stale = clock.events_stale;
    clock.events_stale = false;
    return stale;
}
