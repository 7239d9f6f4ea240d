// How the game port shows a stick's position: the microseconds from the
// firing write until an axis bit drops (20 us at full left or up, 576
// centred, 1132 full right or down), timed with interrupts masked as the
// game's own reading is.
#pragma once

#include <cstdint>

#include "pc/pc.h"

inline uint64_t one_shot_us(uint8_t axis_bit)
{
    pc_cli();
    pc_outb(0x201, 0);
    const uint64_t fired = pc_now_us();
    while (pc_inb(0x201) & axis_bit) {
    }
    const uint64_t duration = pc_now_us() - fired;
    pc_sti();
    return duration;
}
