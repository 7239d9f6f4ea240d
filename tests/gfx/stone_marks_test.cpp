// The mark, the flash look and the path dots: each is drawn where it belongs
// and redraw_column (erase_path_dot) takes it away without a trace.
#include <gtest/gtest.h>

#include "gfx/sprite.h"
#include "gfx/sprite_block.h"
#include "gfx/stone_parts.h"
#include "rules/board_builder.h"
#include "rules/random.h"
#include "rules/route.h"
#include "tests/support/stones_fixture.h"

using namespace stones_test;

namespace {

// Seeding right before generate_board ties its random choices to the arguments, so a failing board
// can be built again from its seed, stage and mode.
Board game_board(uint16_t seed, int16_t stage, uint16_t mode)
{
    seed_random(seed);
    Board board{};
    generate_board(board, stage, mode);
    return board;
}

// Game boards with some stones taken out anywhere, so that columns of every
// height, and lower stones with empty cells above them, occur.
std::vector<Board> thinned_game_boards()
{
    std::vector<Board> boards;
    // One number sequence runs on through all ten boards (five stages in two modes). Restarting it
    // for each board would punch the same holes in every one.
    uint32_t dice = 7;
    for (int16_t stage = 0; stage < 5; ++stage)
        for (uint16_t mode : {GAME_A, GAME_B}) {
            Board board = game_board(static_cast<uint16_t>(stage + 11), stage, mode);
            for (CellIndex cell = 0; cell < CELLS; ++cell) {
                dice = dice * 1664525u + 1013904223u;
                // The top byte decides, because the low bits of such a generator repeat after
                // short cycles. Of the 256 byte values 86 divide by 3, so about a third of the
                // cells are emptied. Cells that were empty already use up a step too.
                if ((dice >> 24) % 3 == 0)
                    board[cell] = 0;
            }
            boards.push_back(board);
        }
    return boards;
}

// Gives NO_CELL for a column without stones, which has to be tested before stone_place is asked
// for coordinates.
CellIndex topmost_cell(const Board& board, int position)
{
    return topmost_stone(board, position);
}

// mark_stone and redraw_column take no board; they work on the one last handed to draw_board, so
// each pass draws first and keeps that clean screen as the measure for everything after it.
TEST_F(StonesTest, MarkDrawsSevenBySevenOutlineOnHighestStoneAndRedrawTakesItAway)
{
    for (Board board : thinned_game_boards()) {
        draw_board(board, 0, nullptr);
        const Screen clean = grab_screen();
        for (int position = 0; position < CELLS_PER_LAYER; ++position) {
            const CellIndex stone = topmost_cell(board, position);
            // The layers follow one another in the cell index, so this is the top-layer cell of
            // the same column, whether or not a stone lies there. mark_stone has to find the
            // highest stone below it by itself.
            const CellIndex from_top = static_cast<CellIndex>(position + 2 * CELLS_PER_LAYER);
            mark_stone(from_top);
            if (stone == NO_CELL) {
                ASSERT_EQ(describe_differences(grab_screen(), clean), "") << "empty position " << position;
                continue;
            }
            const StonePlace p = stone_place(stone);
            for (int y = 1; y <= 7; ++y)
                for (int x = 1; x <= 7; ++x) {
                    // The ring has 24 pixels; the 25 inside it must keep their clean colour, so a
                    // filled square would fail as well as a missing side.
                    const bool outline = x == 1 || x == 7 || y == 1 || y == 7;
                    const int i = (p.marker_y + y) * 320 + p.marker_x + x;
                    ASSERT_EQ(pc_frame_buffer()[i], outline ? MARK_COLOUR : clean[i]) << x << "," << y;
                }
            redraw_column(stone);
            ASSERT_EQ(describe_differences(grab_screen(), clean), "") << "position " << position;
            // The caller may also name the stone's own cell.
            mark_stone(stone);
            // The second round swaps the two names of the column: marked through the stone's own
            // cell, redrawn through the top-layer cell. Either call must accept either cell.
            redraw_column(from_top);
            ASSERT_EQ(describe_differences(grab_screen(), clean), "") << "position " << position;
        }
    }
}

// Folds the 16 by 20 face onto its top left quarter, so that one test serves all four corners.
// Pixel 14,19 folds to 1,0 with sum 1 and is coloured; pixel 13,18 folds to 2,1 with sum 3 and is
// not. That makes six pixels in each corner.
bool is_flash_corner(int x, int y)
{
    const int cx = x < 8 ? x : 15 - x;
    const int cy = y < 10 ? y : 19 - y;
    // Top corners: 3 + 2 + 1 along the top edge; bottom corners the same
    // along the bottom edge.
    return cx + cy <= 2;
}

TEST_F(StonesTest, FlashLookColoursTheVisibleCornersAndRedrawTakesItAway)
{
    for (Board board : thinned_game_boards()) {
        draw_board(board, 0, nullptr);
        const Screen clean = grab_screen();
        for (CellIndex cell = 0; cell < CELLS; ++cell) {
            // The mask is asked for without a board, so it has to come after draw_board. Zero
            // means that nothing of the face shows, and then the flash must leave the screen
            // alone, just as for an empty cell.
            const FaceMask face = stone_face_mask(cell);
            draw_stone_flash(cell);
            if (board[cell] == 0 || face == 0) {
                ASSERT_EQ(describe_differences(grab_screen(), clean), "") << "cell " << cell;
                continue;
            }
            // Only a face with all nine mask bits set is compared pixel by pixel, since a covered
            // corner would show another stone's colours. Partly covered stones are still checked
            // by the redraw comparison below.
            const StonePlace p = stone_place(cell);
            if (face == 0x1FF)
                for (int y = 0; y < 20; ++y)
                    for (int x = 0; x < 16; ++x) {
                        const int i = (p.origin_y + y) * 320 + p.origin_x + x;
                        ASSERT_EQ(pc_frame_buffer()[i], is_flash_corner(x, y) ? MARK_COLOUR : clean[i])
                            << "cell " << cell << " pixel " << x << "," << y;
                    }
            redraw_column(cell);
            ASSERT_EQ(describe_differences(grab_screen(), clean), "") << "cell " << cell;
        }
    }
}

// A route runs through cells that are empty from its layer up; below them
// there may be stones. Every such cell takes a dot and gives it back.
TEST_F(StonesTest, PathDotIsErasedWithoutTraceOnEveryRouteCell)
{
    // Counts the cells really tried, so that the test cannot pass by skipping them all.
    int dots = 0;
    for (Board board : thinned_game_boards()) {
        draw_board(board, 0, nullptr);
        const Screen clean = grab_screen();
        for (CellIndex cell = 0; cell < CELLS; ++cell) {
            // Walks up the column from this cell in steps of one layer; a single stone at or above
            // it rules the cell out, while stones below do not matter.
            bool free_from_here_up = true;
            for (int at = cell; at < CELLS; at += CELLS_PER_LAYER)
                free_from_here_up = free_from_here_up && board[at] == 0;
            if (!free_from_here_up)
                continue;
            draw_path_dot(cell);
            // Without this check a draw_path_dot that draws nothing would pass, as there would be
            // nothing to erase.
            ASSERT_NE(describe_differences(grab_screen(), clean), "") << "no dot at cell " << cell;
            erase_path_dot(cell);
            ASSERT_EQ(describe_differences(grab_screen(), clean), "") << "cell " << cell << "\n" << board_text(board);
            ++dots;
        }
    }
    EXPECT_GT(dots, 100);
}

// The dot's shadow: the smallest in the bottom layer, larger higher up, and
// none when a stone lies below the dot.
TEST_F(StonesTest, PathDotShadowDependsOnLayerAndTheCellsBelow)
{
    struct Case {
        const char* what;
        std::array<const char*, 18> rows;
        CellIndex cell;
        int shadow;  // -1: none, else the DOT_SHADOW_n drawn
    };
    // The six rows of one empty layer, used for all three layers through i % 6.
    const std::array<const char*, 6> empty = {"................", "................", "................",
                                              "................", "................", "................"};
    auto rows = [&](const char* bottom_row_2, const char* middle_row_2) {
        std::array<const char*, 18> r{};
        for (int i = 0; i < 18; ++i)
            r[i] = empty[i % 6];
        // The 18 rows are three layers of six, bottom layer first, so row 2 of the bottom layer is
        // entry 2 and row 2 of the middle layer is entry 6 + 2 = 8. The letter in the stone row
        // stands in column 5, the column of every case.
        r[2] = bottom_row_2;
        r[8] = middle_row_2;
        return r;
    };
    const char* none = "................";
    const char* stone = ".....a..........";
    const Case cases[] = {
        {"bottom layer", rows(none, none), make_cell(0, 2, 5), 0},
        {"middle over an empty cell", rows(none, none), make_cell(1, 2, 5), 1},
        {"middle over a stone", rows(stone, none), make_cell(1, 2, 5), -1},
        {"top over empty cells", rows(none, none), make_cell(2, 2, 5), 2},
        {"top over a bottom stone", rows(stone, none), make_cell(2, 2, 5), -1},
        {"top over a middle stone", rows(none, stone), make_cell(2, 2, 5), -1},
    };
    for (const Case& c : cases) {
        Board board = board_from(c.rows);
        draw_board(board, 0, nullptr);
        const Screen clean = grab_screen();
        const StonePlace p = stone_place(c.cell);
        // The expected picture is built by hand from the same sprites: the dot first, then its
        // shadow shaded over what is on the screen by then.
        draw_sprite(p.marker_x, p.marker_y, dot_sprite());
        if (c.shadow >= 0)
            shade_sprite(p.marker_x, p.marker_y, dot_shadow_sprite(c.shadow));
        const Screen expected = grab_screen();
        // Puts the clean board back, so that draw_path_dot starts from the same pixels as the
        // hand-built picture and does not shade a second time.
        std::memcpy(pc_frame_buffer(), clean.data(), clean.size());
        draw_path_dot(c.cell);
        EXPECT_EQ(describe_differences(grab_screen(), expected), "") << c.what;
    }
}

TEST_F(StonesTest, MarkAndFlashOnEmptyColumnsDrawNothing)
{
    Board board{};
    board[make_cell(0, 2, 2)] = 30;
    draw_board(board, 0, nullptr);
    const Screen clean = grab_screen();
    mark_stone(make_cell(2, 3, 3));
    draw_stone_flash(make_cell(0, 3, 3));
    // Here the flash differs from the mark: mark_stone goes down to the highest stone of the
    // column, but draw_stone_flash means exactly the cell it is given.
    draw_stone_flash(make_cell(1, 2, 2));  // empty, though a stone lies below
    EXPECT_EQ(describe_differences(grab_screen(), clean), "");
}

}  // namespace
