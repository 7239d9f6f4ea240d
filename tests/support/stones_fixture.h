// Shared by the stone renderer's tests: a fresh headless machine, hand-made
// data in which every pixel tells where it came from, boards built by hand
// from a picture, and a screen comparison that names the first wrong pixel.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/stones.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace stones_test {

// A small deterministic generator of our own, so the tests' choices do not
// disturb the game's random sequence.
struct Dice {
    uint32_t state;
    uint32_t below(uint32_t n)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    }
};

using Screen = std::array<uint8_t, BACKGROUND_BYTES>;

// The synthetic data: each code's image differs from every other code's at
// almost every pixel, its body colours (32..39) feel the layer tint, and the
// shade table moves every colour, so a missing, doubled or misplaced piece
// shows up as a wrong byte.
struct Fixture {
    std::vector<uint8_t> stone_set = std::vector<uint8_t>(STONE_SET_BYTES, 0);
    std::vector<uint8_t> background = std::vector<uint8_t>(BACKGROUND_BYTES, 0);
    std::array<uint8_t, 256> shade{};

    Fixture()
    {
        for (int code = 1; code <= STONE_CODES; ++code)
            for (int y = 0; y < STONE_HEIGHT; ++y)
                for (int x = 0; x < STONE_WIDTH; ++x) {
                    const int i = (code - 1) * 320 + y * 16 + x;
                    stone_set[i] = ((x + 2 * y + code) % 3 == 0)
                        ? static_cast<uint8_t>(56 + (code * 7 + x * 3 + y * 5) % 190)
                        : static_cast<uint8_t>(32 + (x + y * 3 + code) % 8);
                }
        stone_set[BACK_BLOCK_OFFSET] = 20;
        stone_set[BACK_BLOCK_OFFSET + 2] = 16;
        constexpr std::array<uint8_t, 10> back_colours = {33, 34, 35, 36, 37, 38, 39, 60, 61, 73};
        for (int i = 0; i < 320; ++i)
            stone_set[BACK_IMAGE_OFFSET + i] = back_colours[(i * 7 + i / 16) % back_colours.size()];
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                background[y * 320 + x] = static_cast<uint8_t>(1 + (x * 7 + y * 13) % 200);
        for (int i = 0; i < 256; ++i)
            shade[i] = static_cast<uint8_t>((i + 101) % 256);
    }
};

inline Fixture& fixture()
{
    static Fixture data;
    return data;
}

class StonesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(machine_start_for_test());
        ASSERT_TRUE(stones_use_data(fixture().stone_set, fixture().background, fixture().shade));
    }
    void TearDown() override
    {
        stones_use_embedded_data();
        machine_shutdown_for_test();
    }
};

inline Screen grab_screen()
{
    Screen s;
    std::memcpy(s.data(), pc_frame_buffer(), s.size());
    return s;
}

// What draw_board draws for the board as it is; the caller's board stays the
// one the renderer works on.
inline Screen reference_screen(Board& board, uint16_t faces_hidden = 0)
{
    const Screen saved = grab_screen();
    Board copy = board;
    draw_board(copy, faces_hidden, nullptr);
    const Screen reference = grab_screen();
    draw_board(board, faces_hidden, nullptr);
    std::memcpy(pc_frame_buffer(), saved.data(), saved.size());
    return reference;
}

inline int count_differences(const Screen& a, const Screen& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// Empty when equal; otherwise the first differing pixels, the cell that lies
// under the first one, and how many differ.
inline std::string describe_differences(const Screen& actual, const Screen& expected)
{
    std::ostringstream out;
    int shown = 0;
    int total = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] == expected[i])
            continue;
        ++total;
        if (shown < 8) {
            const int x = static_cast<int>(i % 320);
            const int y = static_cast<int>(i / 320);
            out << " (" << x << "," << y << ") is " << int{actual[i]} << " not " << int{expected[i]};
            if (shown == 0 && x >= 32 && y >= 36 && x < 32 + 16 * 16 + 1 && y < 36 + 6 * 20 + 1)
                out << " [base cell row " << (y - 36) / 20 << " column " << (x - 32) / 16 << ", pixel " << (x - 32) % 16
                    << "," << (y - 36) % 20 << "]";
            ++shown;
        }
    }
    if (total == 0)
        return {};
    out << "; " << total << " pixels differ";
    return out.str();
}

// A board from three pictures of six rows of sixteen characters, bottom layer
// first; a letter is a stone (its code is the letter's position + 1 in the
// alphabet, 'a' = 1), '.' an empty cell.
inline Board board_from(const std::array<const char*, 18>& rows)
{
    Board board{};
    for (int line = 0; line < 18; ++line)
        for (int column = 0; column < 16; ++column) {
            const char c = rows[line][column];
            if (c != '.')
                board[line * 16 + column] = static_cast<StoneCode>(c - 'a' + 1);
        }
    return board;
}

inline std::string board_text(const Board& board)
{
    std::ostringstream out;
    for (int layer = 0; layer < 3; ++layer) {
        out << "layer " << layer << ":\n";
        for (int row = 0; row < 6; ++row) {
            out << "  ";
            for (int column = 0; column < 16; ++column)
                out << (board[make_cell(layer, row, column)] ? '#' : '.');
            out << '\n';
        }
    }
    return out.str();
}

}  // namespace stones_test
