// The board with the game's own art: the embedded stone set, background and
// shade table. With DORVANE_GALLERY_DIR set, the drawn boards are also saved
// there as PNG files (board_stage1.png, and a three-times enlargement) for a
// person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "data/assets.h"
#include "gfx/pointer.h"
#include "gfx/stones.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "png_io.h"
#include "rules/board_builder.h"
#include "rules/random.h"
#include "rules/route.h"
#include "tests/support/stones_fixture.h"

using namespace stones_test;

namespace {

// Starts the machine and switches the stone drawing to the embedded data, in that order. If the
// start fails, the assertion leaves SetUp and the test body is not run, but TearDown still is.
class EmbeddedArt : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(machine_start_for_test());
        stones_use_embedded_data();
    }
    void TearDown() override { machine_shutdown_for_test(); }
};

void save_gallery_picture(const char* name)
{
    const char* dir = std::getenv("DORVANE_GALLERY_DIR");
    if (dir == nullptr || *dir == '\0')
        return;
    const std::vector<uint8_t> palette = vga_palette_to_rgb8(std::span<const uint8_t>(PALETTE_BLOCK.bytes, 768));
    std::string error;
    const std::string path = std::string(dir) + "/" + name + ".png";
    ASSERT_TRUE(write_png_indexed(path.c_str(), 320, 200, {pc_frame_buffer(), 64000}, palette, error)) << error;
    constexpr int ZOOM = 3;
    std::vector<uint8_t> large(320 * ZOOM * 200 * ZOOM);
    for (int y = 0; y < 200 * ZOOM; ++y)
        for (int x = 0; x < 320 * ZOOM; ++x)
            large[y * 320 * ZOOM + x] = pc_frame_buffer()[(y / ZOOM) * 320 + x / ZOOM];
    const std::string large_path = std::string(dir) + "/" + name + "_x3.png";
    ASSERT_TRUE(write_png_indexed(large_path.c_str(), 320 * ZOOM, 200 * ZOOM, large, palette, error)) << error;
    // The right end of the board eight times as large: layers, tints and shadows up close.
    constexpr int DETAIL_ZOOM = 8, DETAIL_X = 176, DETAIL_Y = 40, DETAIL_W = 120, DETAIL_H = 80;
    std::vector<uint8_t> detail(DETAIL_W * DETAIL_ZOOM * DETAIL_H * DETAIL_ZOOM);
    for (int y = 0; y < DETAIL_H * DETAIL_ZOOM; ++y)
        for (int x = 0; x < DETAIL_W * DETAIL_ZOOM; ++x)
            detail[y * DETAIL_W * DETAIL_ZOOM + x] =
                pc_frame_buffer()[(DETAIL_Y + y / DETAIL_ZOOM) * 320 + DETAIL_X + x / DETAIL_ZOOM];
    const std::string detail_path = std::string(dir) + "/" + name + "_detail.png";
    ASSERT_TRUE(
        write_png_indexed(detail_path.c_str(), DETAIL_W * DETAIL_ZOOM, DETAIL_H * DETAIL_ZOOM, detail, palette, error))
        << error;
}

TEST_F(EmbeddedArt, FullStageOneBoardShowsEveryTopmostStoneOnTheRealBackground)
{
    ASSERT_EQ(STONE_SET.size, STONE_SET_BYTES);
    ASSERT_EQ(BOARD_BACKGROUND.size, BACKGROUND_BYTES);
    seed_random(1);
    Board board{};
    generate_board(board, 1, GAME_A);
    draw_board(board, 0, nullptr);
    // Outside the board the play screen is the background itself.
    EXPECT_EQ(std::memcmp(pc_frame_buffer(), BOARD_BACKGROUND.bytes, 320 * 30), 0);
    // The middle of every topmost stone shows its own tinted face.
    for (int position = 0; position < CELLS_PER_LAYER; ++position) {
        const CellIndex top = topmost_stone(board, position);
        if (top == NO_CELL)
            continue;
        const StonePlace p = stone_place(top);
        const uint8_t* face = STONE_SET.bytes + (board[top] - 1) * STONE_IMAGE_BYTES;
        for (int y = 2; y < 16; ++y)
            for (int x = 2; x < 12; ++x) {
                const uint8_t colour = face[y * 16 + x];
                const uint8_t tinted = colour <= 55 ? static_cast<uint8_t>(colour + (2 - cell_layer(top)) * 8) : colour;
                ASSERT_EQ(pc_frame_buffer()[(p.origin_y + y) * 320 + p.origin_x + x], tinted)
                    << "cell " << top << " pixel " << x << "," << y;
            }
    }
    save_gallery_picture("board_stage1");

    // A few stones taken away, as play goes on.
    for (CellIndex cell : {make_cell(2, 1, 5), make_cell(2, 2, 9), make_cell(1, 3, 6), make_cell(2, 1, 12)})
        remove_stone(cell);
    EXPECT_EQ(describe_differences(grab_screen(), reference_screen(board)), "");
    save_gallery_picture("board_stage1_played");
}

// Takes out up to 40 stones per stage in random order, covered ones included, which goes beyond
// what play allows. Comparing after each step shows the first removal that spoils the picture.
TEST_F(EmbeddedArt, RemovingStonesKeepsTheBoardPictureOnEveryStage)
{
    for (int16_t stage = 0; stage < 5; ++stage) {
        seed_random(static_cast<uint16_t>(40 + stage));
        Board board{};
        generate_board(board, stage, GAME_B);
        draw_board(board, 0, nullptr);
        uint32_t dice = 99u + static_cast<uint32_t>(stage);
        for (int step = 0; step < 40 && count_stones(board) > 0; ++step) {
            dice = dice * 1664525u + 1013904223u;
            // The random cell may be empty, so the search goes on to the next stone and wraps
            // round at the last cell. It ends only because the loop condition has made sure that a
            // stone is left.
            CellIndex cell = static_cast<CellIndex>((dice >> 8) % CELLS);
            while (board[cell] == 0)
                cell = static_cast<CellIndex>((cell + 1) % CELLS);
            remove_stone(cell);
            ASSERT_EQ(describe_differences(grab_screen(), reference_screen(board)), "")
                << "stage " << stage << " step " << step;
        }
    }
}

TEST_F(EmbeddedArt, MemoryStageFaceDown)
{
    seed_random(3);
    Board board{};
    generate_board(board, 4, GAME_A);
    draw_board(board, 1, nullptr);
    const StonePlace p = stone_place(make_cell(1, 1, 1));
    const uint8_t* back = STONE_SET.bytes + BACK_IMAGE_OFFSET;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint8_t tinted =
                back[y * 16 + x] <= 55 ? static_cast<uint8_t>(back[y * 16 + x] + 8) : back[y * 16 + x];
            ASSERT_EQ(pc_frame_buffer()[(p.origin_y + y) * 320 + p.origin_x + x], tinted);
        }
    save_gallery_picture("board_memory_stage");
}

}  // namespace
