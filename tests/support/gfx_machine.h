// A fresh headless virtual PC for each graphics test, and small helpers to
// look at its frame buffer.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "gfx/sprite.h"
#include "pc/machine.h"
#include "pc/pc.h"

class GfxMachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostOptions options;
        options.headless = true;
        ASSERT_TRUE(machine_start_for_test(options));
        fill_screen_pattern();
    }
    void TearDown() override { machine_shutdown_for_test(); }

    static std::span<uint8_t> screen() { return {pc_frame_buffer(), SCREEN_BYTES}; }
    static uint8_t& pixel(int x, int y) { return pc_frame_buffer()[y * SCREEN_WIDTH + x]; }
    static std::vector<uint8_t> snapshot() { return {screen().begin(), screen().end()}; }
    // A pattern in which every pixel differs from its neighbours, so that a
    // misplaced copy shows.
    static void fill_screen_pattern()
    {
        for (uint32_t i = 0; i < SCREEN_BYTES; ++i)
            screen()[i] = static_cast<uint8_t>(96 + (i * 7 + i / 320 * 13) % 160);
    }
};

// Little-endian words for hand-built sprites and blocks.
inline void put_word(std::vector<uint8_t>& out, uint16_t w)
{
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>(w >> 8));
}
