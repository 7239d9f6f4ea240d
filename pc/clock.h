// The virtual clock: microseconds since the machine was switched on. Every
// device reads it; the core (pc/machine.cpp) alone moves it. A device whose
// next moment changes (an IRQ 0, a retrace start, an OPL timer, a key
// repeat) says so, and the core asks the devices again before it goes on.
#pragma once

#include <cstdint>

constexpr uint64_t NEVER_US = UINT64_MAX;
constexpr uint32_t PIT_INPUT_HZ = 1193182;
constexpr uint64_t US_PER_SECOND = 1000000;

uint64_t machine_now();
void machine_events_changed();

// ---- the core's side ---------------------------------------------------------------
void clock_power_on();
void clock_set_now(uint64_t now_us);
// True (once) when a device's next moment changed since the last call.
bool clock_take_events_changed();
