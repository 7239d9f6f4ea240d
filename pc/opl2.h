// The OPL2 at 388h/389h (pc/opl2.cpp): libadplug's YM3812, its timers in
// virtual time. The chip is created once per machine start (start-up, not a
// game path).
#pragma once

#include <cstddef>
#include <cstdint>

bool opl2_reset();
void opl2_destroy();
void opl2_write(uint16_t port, uint8_t value);
uint8_t opl2_read(uint16_t port);
uint64_t opl2_next_timer_us();
void opl2_run_due(uint64_t now_us);
void opl2_render(int16_t* samples, size_t count);
