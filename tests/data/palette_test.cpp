// The palette block's contracts: its size, black at 0, the agreed colour map
// (three stone ramps that only brighten), and a shade table that darkens.
#include <gtest/gtest.h>

#include <cstdint>

#include "data/assets.h"

namespace {

constexpr int colours = 256;
constexpr int shade_offset = 768;

int luminance(int i)
{
    const uint8_t* p = PALETTE_BLOCK.bytes + 3 * i;
    return 299 * p[0] + 587 * p[1] + 114 * p[2];
}

TEST(PaletteBlock, HoldsPaletteAndShadeTableWithSixBitComponents)
{
    ASSERT_EQ(PALETTE_BLOCK.size, 1024u);
    for (int i = 0; i < 768; ++i)
        EXPECT_LE(PALETTE_BLOCK.bytes[i], 63) << "component " << i;
    EXPECT_EQ(PALETTE_BLOCK.bytes[0], 0);
    EXPECT_EQ(PALETTE_BLOCK.bytes[1], 0);
    EXPECT_EQ(PALETTE_BLOCK.bytes[2], 0);
}

TEST(PaletteBlock, ShadeTableKeepsBlackAndDarkensEveryOtherColour)
{
    EXPECT_EQ(PALETTE_BLOCK.bytes[shade_offset], 0);
    for (int i = 1; i < colours; ++i) {
        const int shade = PALETTE_BLOCK.bytes[shade_offset + i];
        EXPECT_LT(luminance(shade), luminance(i)) << "colour " << i << " shades to " << shade;
    }
}

// The layer tint moves a stone body from 32..39 to 40..47 or 48..55; each
// ramp must run from dark to light so the light falls the same way on every
// layer, and the floor in shadow must stay a floor colour so shadows read.
TEST(PaletteBlock, StoneBodyRampsBrightenAndFloorShadowsStayOnTheBoard)
{
    for (int first : {32, 40, 48})
        for (int i = first; i < first + 7; ++i)
            EXPECT_LT(luminance(i), luminance(i + 1)) << "ramp step " << i;
    for (int floor = 5; floor <= 8; ++floor) {
        const int shade = PALETTE_BLOCK.bytes[shade_offset + floor];
        EXPECT_GE(shade, 1) << floor;
        EXPECT_LE(shade, 31) << floor;
    }
}

TEST(PaletteBlock, TextGreysRunFromDarkEdgeToLightest)
{
    for (int i = 80; i < 87; ++i)
        EXPECT_LT(luminance(i), luminance(i + 1)) << i;
}

}  // namespace
