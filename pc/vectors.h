// The interrupt vectors the game reads and replaces (INT 8, the timer; INT
// 1Ch, the BIOS user tick), the BIOS's own handlers behind them and the BIOS
// tick count at 0040:006C (pc.h has the game's side).
#pragma once

#include <cstdint>

#include "pc/pc.h"

// Power-on: the BIOS handlers in place, the tick count at `bios_ticks`.
void vectors_power_on(uint32_t bios_ticks);
// The handler IRQ 0 calls.
InterruptHandler vectors_timer();
// The count a PC switched on at midnight would show now: the time of day.
uint32_t bios_ticks_since_midnight();
