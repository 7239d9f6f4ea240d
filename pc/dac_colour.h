// The VGA DAC's 6-bit colour components as 8-bit ones, for the window and
// for screenshots alike.
#pragma once

#include <cstdint>

// The top bits repeat into the low ones, so that 0 stays 0 and 63 becomes 255.
constexpr uint8_t dac_widen_6_to_8(uint8_t v)
{
    const uint8_t six = v & 0x3F;
    return static_cast<uint8_t>((six << 2) | (six >> 4));
}

static_assert(dac_widen_6_to_8(0) == 0 && dac_widen_6_to_8(63) == 255 && dac_widen_6_to_8(32) == 130);
