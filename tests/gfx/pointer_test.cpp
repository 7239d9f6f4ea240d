// The pointer: its sprite, and the show / hide / move operations keeping the
// screen and pointer_under consistent.
#include <gtest/gtest.h>

#include "gfx/pointer.h"
#include "gfx/sprite_block.h"
#include "tests/support/gfx_machine.h"

namespace {

class PointerTest : public GfxMachineTest {
protected:
    void SetUp() override
    {
        GfxMachineTest::SetUp();
        pointer_visible = 0;
        pointer_x = pointer_y = 0;
    }
};

// The opaque run of each row: first and last column.
constexpr std::pair<int, int> POINTER_RUNS[15] = {
    {0, 3},  {0, 4},  {0, 7},  {0, 8},  {1, 10},  {2, 11},  {2, 12},  {3, 12},
    {5, 12}, {5, 13}, {5, 14}, {5, 15}, {10, 15}, {10, 15}, {10, 14},
};

bool pointer_opaque(int col, int row)
{
    return col >= POINTER_RUNS[row].first && col <= POINTER_RUNS[row].second;
}

TEST_F(PointerTest, SpriteHasTheRunsOfTheDesignInColours58To70)
{
    const std::span<const uint8_t> s = pointer_sprite();
    ASSERT_EQ(s.size(), 160u);
    EXPECT_EQ(s[0] | s[1] << 8, 0);
    EXPECT_EQ(s[2] | s[3] << 8, 15);
    EXPECT_EQ(s[4] | s[5] << 8, 16);
    EXPECT_EQ(sprite_size(s), 160u);
    // Draw it on black and read the shape back.
    std::fill(screen().begin(), screen().end(), uint8_t{0});
    draw_sprite(0, 0, s);
    int opaque = 0;
    for (int row = 0; row < 15; ++row)
        for (int col = 0; col < 16; ++col) {
            const uint8_t p = pixel(col, row);
            if (pointer_opaque(col, row)) {
                ++opaque;
                EXPECT_GE(p, 58) << col << "," << row;
                EXPECT_LE(p, 70) << col << "," << row;
            } else {
                EXPECT_EQ(p, 0) << col << "," << row;
            }
        }
    EXPECT_EQ(opaque, 122);
}

TEST_F(PointerTest, ShowDrawsOverTheScreenAndHideRestoresIt)
{
    const std::vector<uint8_t> before = snapshot();
    pointer_show_at(100, 80);
    EXPECT_EQ(pointer_visible, 1);
    EXPECT_EQ(pointer_x, 100);
    EXPECT_EQ(pointer_y, 80);
    for (int row = 0; row < 15; ++row)
        for (int col = 0; col < 16; ++col) {
            const uint8_t under = before[(80 + row) * 320 + 100 + col];
            EXPECT_EQ(pointer_under[4 + row * 16 + col], under);
            if (!pointer_opaque(col, row)) {
                EXPECT_EQ(pixel(100 + col, 80 + row), under);
            }
        }
    pointer_hide();
    EXPECT_EQ(pointer_visible, 0);
    EXPECT_EQ(snapshot(), before);
    // A second hide changes nothing, even after the scene was drawn on.
    pixel(101, 81) = 3;
    const std::vector<uint8_t> drawn = snapshot();
    pointer_hide();
    EXPECT_EQ(snapshot(), drawn);
}

TEST_F(PointerTest, ShowWhileVisibleDrawsNothingAgain)
{
    pointer_show_at(10, 10);
    // Paint over an opaque pointer pixel: a second draw would cover it.
    pixel(11, 11) = 1;
    const std::vector<uint8_t> with_pointer = snapshot();
    pointer_show();
    EXPECT_EQ(snapshot(), with_pointer);
}

TEST_F(PointerTest, MoveWhileHiddenKeepsThePositionAndShowDrawsItThere)
{
    pointer_show_at(40, 40);
    pointer_hide();
    const std::vector<uint8_t> hidden = snapshot();
    pointer_move(200, 150);
    EXPECT_EQ(snapshot(), hidden);
    EXPECT_EQ(pointer_x, 40);
    EXPECT_EQ(pointer_y, 40);
    pointer_show();
    EXPECT_EQ(pointer_visible, 1);
    EXPECT_EQ(pixel(40, 40), pointer_sprite()[8]);  // the first colour byte: pixel (0, 0)
}

TEST_F(PointerTest, MovingAcrossARedrawnStoneLeavesNoTrace)
{
    const std::vector<uint8_t> scene = snapshot();
    pointer_show_at(60, 60);
    pointer_move(64, 62);
    pointer_move(64, 62);  // the same place: nothing drawn
    // A stone redrawn under the pointer, bracketed by hide and show.
    pointer_hide();
    for (int y = 55; y < 80; ++y)
        for (int x = 55; x < 75; ++x)
            pixel(x, y) = 40;
    std::vector<uint8_t> with_stone = snapshot();
    pointer_show();
    pointer_move(150, 100);
    pointer_move(151, 101);
    pointer_hide();
    EXPECT_EQ(snapshot(), with_stone);
    (void)scene;
}

TEST_F(PointerTest, OperationsRestoreTheCallersInterruptFlag)
{
    for (bool enabled : {true, false}) {
        if (enabled)
            pc_sti();
        else
            pc_cli();
        pointer_show_at(5, 5);
        EXPECT_EQ(pc_interrupts_enabled(), enabled);
        pointer_move(6, 6);
        EXPECT_EQ(pc_interrupts_enabled(), enabled);
        pointer_hide();
        EXPECT_EQ(pc_interrupts_enabled(), enabled);
        pointer_show();
        EXPECT_EQ(pc_interrupts_enabled(), enabled);
        pointer_hide();
    }
    pc_sti();
}

}  // namespace
