// The virtual clock: microseconds since the machine was switched on. Every
// device reads it; the core (pc/machine.cpp) alone moves it. A device whose
// next moment changes (an IRQ 0, a retrace start, an OPL timer, a key
// repeat) says so, and the core asks the devices again before it goes on.
// Read at every port access: the state lives here, inline.
#pragma once

#include <cstdint>

constexpr uint64_t NEVER_US = UINT64_MAX;
constexpr uint32_t PIT_INPUT_HZ = 1193182;
constexpr uint64_t US_PER_SECOND = 1000000;

struct Clock {
    uint64_t now_us = 0;
    bool events_stale = true;  // a device's next moment changed
};
inline Clock machine_clock;

inline uint64_t machine_now()
{
    return machine_clock.now_us;
}

inline void machine_events_changed()
{
    machine_clock.events_stale = true;
}

// ---- the core's side ---------------------------------------------------------------
inline void clock_power_on()
{
    machine_clock = Clock{};
}

inline void clock_set_now(uint64_t now_us)
{
    machine_clock.now_us = now_us;
}

// True (once) when a device's next moment changed since the last call.
inline bool clock_take_events_changed()
{
    const bool stale = machine_clock.events_stale;
    machine_clock.events_stale = false;
    return stale;
}
