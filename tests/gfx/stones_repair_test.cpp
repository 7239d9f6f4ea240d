// The repairs: after removing stones, redrawing columns and taking marks
// away, the screen is byte for byte what draw_board draws for the board as it
// now is; and the design's particular cases of the repair.
#include <gtest/gtest.h>

#include "gfx/stone_parts.h"
#include "rules/board_builder.h"
#include "rules/random.h"
#include "rules/route.h"
#include "tests/support/case_name.h"
#include "tests/support/stones_fixture.h"

using namespace stones_test;

namespace {

std::vector<CellIndex> stones_on(const Board& board)
{
    // The cells come out in ascending order, bottom layer first. With a given Dice seed the same
    // index therefore picks the same stone again.
    std::vector<CellIndex> cells;
    for (CellIndex cell = 0; cell < CELLS; ++cell)
        if (board[cell] != 0)
            cells.push_back(cell);
    return cells;
}

// Any board at all: each cell holds a stone with a chance that falls by layer.
Board random_board(Dice& dice)
{
    // The chances are 70, 55 and 40 in 100 for the layers from bottom to top. Nothing asks for a
    // stone underneath, so stones over one or two empty cells occur, which is where the wider
    // shadows come from.
    Board board{};
    for (CellIndex cell = 0; cell < CELLS; ++cell)
        if (dice.below(100) < 70u - 15u * static_cast<uint32_t>(cell_layer(cell)))
            board[cell] = static_cast<StoneCode>(29 + dice.below(54));
    return board;
}

// Removes stones one by one with remove_stone, half of them uncovered ones as
// a player would, half arbitrary ones as the joker does, and checks the screen
// after every removal. Returns the first failure, or "".
std::string remove_one_by_one(Board& board, Dice& dice)
{
    draw_board(board, 0, nullptr);
    std::vector<CellIndex> cells = stones_on(board);
    while (!cells.empty()) {
        std::vector<CellIndex> uncovered;
        for (CellIndex cell : cells)
            if (!is_covered(board, cell))
                uncovered.push_back(cell);
        const bool arbitrary = dice.below(2) == 0;
        const std::vector<CellIndex>& from = arbitrary ? cells : uncovered;
        const CellIndex cell = from[dice.below(static_cast<uint32_t>(from.size()))];
        const Board before = board;
        remove_stone(cell);
        if (board[cell] != 0)
            return "cell " + std::to_string(cell) + " still holds its stone";
        const std::string diff = describe_differences(grab_screen(), reference_screen(board));
        if (!diff.empty())
            return "after remove_stone(" + std::to_string(cell) + "):" + diff + "\nboard before:\n" +
                board_text(before);
        cells = stones_on(board);
    }
    return {};
}

TEST_F(StonesTest, RemovingStonesFromGameBoardsLeavesWhatDrawBoardDraws)
{
    for (uint16_t seed = 1; seed <= 6; ++seed)
        for (uint16_t mode : {GAME_A, GAME_B})
            for (int16_t stage = 0; stage < 5; ++stage) {
                // generate_board gets no generator as an argument, so the seed has to be set right
                // before it for the board to be repeatable.
                seed_random(seed);
                Board board{};
                generate_board(board, stage, mode);
                // The removals have a generator of their own, seeded from all three loop values,
                // so a reported combination can be replayed alone. Seed 2 and stage 3 give 1954 +
                // 93 + mode = 2047 + mode.
                Dice dice{seed * 977u + stage * 31u + mode};
                EXPECT_EQ(remove_one_by_one(board, dice), "")
                    << "seed " << seed << " stage " << stage << " mode " << mode;
            }
}

TEST_F(StonesTest, RemovingStonesFromAnyBoardLeavesWhatDrawBoardDraws)
{
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        // One generator first fills the board and then picks the removals, so the seed in the
        // message is enough to repeat both.
        Dice dice{seed};
        Board board = random_board(dice);
        EXPECT_EQ(remove_one_by_one(board, dice), "") << "random board " << seed;
    }
}

// redraw_column on every position of a board in the middle of a game repairs
// a scribbled-over face or floor without changing anything else.
TEST_F(StonesTest, RedrawColumnAfterScribblingRestoresTheVisibleParts)
{
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        Dice dice{seed};
        Board board = random_board(dice);
        draw_board(board, 0, nullptr);
        const Screen clean = grab_screen();
        for (int position = 0; position < CELLS_PER_LAYER; ++position) {
            // redraw_column is given the top-layer cell of a position, whether or not a stone lies
            // there. Position 35 is passed as 35 + 2 * 96 = 227.
            const CellIndex top = static_cast<CellIndex>(position + 2 * CELLS_PER_LAYER);
            // What a mark or a dot may paint: the middle of the highest face.
            CellIndex highest = top;
            // Steps down a layer at a time until a stone turns up, for position 35 from 227 to 131
            // to 35. The bottom cell ends the search even when it is empty, and then the scribble
            // goes onto the floor.
            while (highest >= CELLS_PER_LAYER && board[highest] == 0)
                highest = static_cast<CellIndex>(highest - CELLS_PER_LAYER);
            const StonePlace p = stone_place(highest);
            // Rows 3 to 14 and columns 1 to 13 stay clear of columns 14 and 15 and rows 18 and 19,
            // which higher neighbours can cover, and of row 0 and column 0, where neighbours'
            // shadows reach the floor. The whole scribble is therefore in a part that the redraw
            // has to restore.
            for (int y = 3; y < 15; ++y)
                std::memset(pc_frame_buffer() + (p.origin_y + y) * 320 + p.origin_x + 1, 250, 13);
            redraw_column(top);
            // Asserted rather than expected, because the screen is carried on to the next
            // position: one leftover pixel would make all later comparisons fail too.
            ASSERT_EQ(describe_differences(grab_screen(), clean), "")
                << "random board " << seed << " position " << position;
        }
    }
}

// ---- the design's particular cases -------------------------------------------

struct RemovalCase {
    const char* what;
    std::array<const char*, 18> rows;
    // This cell has to hold a stone in rows, since the test removes it and then looks for 0 there.
    CellIndex removed;
};

void PrintTo(const RemovalCase& c, std::ostream* out)
{
    *out << c.what;
}

class RemovalKeepsBoardPicture : public StonesTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemovalKeepsBoardPicture, ScreenEqualsFreshDrawing)
{
    const RemovalCase& c = GetParam();
    Board board = board_from(c.rows);
    draw_board(board, 0, nullptr);
    remove_stone(c.removed);
    // Makes sure the stone has left the board, as a removal that did nothing would also match the
    // reference picture drawn from that board.
    EXPECT_EQ(board[c.removed], 0);
    EXPECT_EQ(describe_differences(grab_screen(), reference_screen(board)), "") << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemovalKeepsBoardPicture,
    ::testing::Values(
        RemovalCase{"stone at column 15 and row 5 with its shadow on the frame",
                    {"................", "................", "................", "................", "................",
                     "..............aa", "................", "................", "................", "................",
                     "................", "...............b", "................", "................", "................",
                     "................", "................", "...............c"},
                    make_cell(2, 5, 15)},
        RemovalCase{"the middle stone of a column at the right edge",
                    {"................", "................", "................", "................", "...............a",
                     "...............a", "................", "................", "................", "................",
                     "................", "...............b", "................", "................", "................",
                     "................", "................", "................"},
                    make_cell(1, 5, 15)},
        RemovalCase{"bottom stone surrounded on the right and below",
                    {"................", "................", "...ab...........", "...c............", "................",
                     "................", "................", "................", "................", "................",
                     "................", "................", "................", "................", "................",
                     "................", "................", "................"},
                    make_cell(0, 2, 3)},
        RemovalCase{"top stone beside a top stone over empty cells",
                    {"................", "................", "................", "................", "................",
                     "................", "................", "................", "................", "................",
                     "................", "................", "................", "...cd...........", "................",
                     "................", "................", "................"},
                    make_cell(2, 1, 4)},
        RemovalCase{"top stone below a top stone over empty cells",
                    {"................", "................", "................", "................", "................",
                     "................", "................", "................", "................", "................",
                     "................", "................", "................", "...c............", "...d............",
                     "................", "................", "................"},
                    make_cell(2, 2, 3)},
        RemovalCase{"top stone right of a middle stone over empty cells",
                    {"................", "................", "................", "................", "................",
                     "................", "................", "...b............", "................", "................",
                     "................", "................", "................", "....d...........", "................",
                     "................", "................", "................"},
                    make_cell(2, 1, 4)},
        RemovalCase{"top stone below a middle stone over empty cells",
                    {"................", "................", "................", "................", "................",
                     "................", "................", "...b............", "................", "................",
                     "................", "................", "................", "................", "...d............",
                     "................", "................", "................"},
                    make_cell(2, 2, 3)}),
    PrintedCaseName{});

// The middle stone over the removed bottom stone casts its 2-pixel shadow.
TEST_F(StonesTest, RemovingTheStoneUnderAMiddleStoneMakesItsShadowAppear)
{
    Board board =
        board_from({"................", "................", "...a............", "................", "................",
                    "................", "................", "................", "...b............", "................",
                    "................", "................", "................", "................", "................",
                    "................", "................", "................"});
    draw_board(board, 0, nullptr);
    const CellIndex middle = make_cell(1, 2, 3);
    ASSERT_EQ(stone_shadow_mask(middle), 0);
    remove_stone(make_cell(0, 2, 3));
    EXPECT_NE(stone_shadow_mask(middle), 0);
    const StonePlace p = stone_place(middle);
    for (int y = 1; y <= 20; ++y)
        for (int x : {15, 16}) {
            const int i = (p.base_y + y) * 320 + p.base_x + x;
            EXPECT_EQ(pc_frame_buffer()[i], fixture().shade[fixture().background[i]]) << x << "," << y;
        }
    EXPECT_EQ(describe_differences(grab_screen(), reference_screen(board)), "");
}

// A stone that is covered completely and casts no visible shadow goes without
// any drawing at all, also when the stone above it now has nothing below.
TEST_F(StonesTest, RemovingACompletelyHiddenStoneDrawsNothing)
{
    const std::array<std::array<const char*, 18>, 2> boards = {{
        {"................", "................", "................", "................", "................",
         "................", "................", "................", "...b............", "................",
         "................", "................", "................", "................", "...cc...........",
         "...cc...........", "................", "................"},
        {"................", "................", "...a............", "................", "................",
         "................", "................", "................", "................", "................",
         "................", "................", "................", "................", "...cc...........",
         "...cc...........", "................", "................"},
    }};
    const CellIndex hidden[] = {make_cell(1, 2, 3), make_cell(0, 2, 3)};
    for (int i = 0; i < 2; ++i) {
        Board board = board_from(boards[i]);
        draw_board(board, 0, nullptr);
        const Screen before = grab_screen();
        remove_stone(hidden[i]);
        EXPECT_EQ(board[hidden[i]], 0);
        EXPECT_EQ(describe_differences(grab_screen(), before), "") << "board " << i;
        EXPECT_EQ(describe_differences(grab_screen(), reference_screen(board)), "") << "board " << i;
    }
}

// The hole of a top stone shows the corner pixel (15, 19) of the stone two
// layers down at row - 1, column - 1 at (1, 1).
TEST_F(StonesTest, TopHoleShowsCornerPixelOfStoneTwoLayersDownDiagonally)
{
    Board board =
        board_from({"................", "..e.............", "................", "................", "................",
                    "................", "................", "................", "................", "................",
                    "................", "................", "................", "................", "...c............",
                    "................", "................", "................"});
    draw_board(board, 0, nullptr);
    const CellIndex top = make_cell(2, 2, 3);
    remove_stone(top);
    const StonePlace p = stone_place(top);
    const uint8_t corner = fixture().stone_set[('e' - 'a') * 320 + 19 * 16 + 15];
    EXPECT_EQ(pc_frame_buffer()[(p.origin_y + 1) * 320 + p.origin_x + 1], tint_colour(corner, 0));
    EXPECT_EQ(describe_differences(grab_screen(), reference_screen(board)), "");
}

// An empty column (an erased path dot) shows the floor with the neighbours'
// shadows; the parts a higher neighbour covers are not touched.
TEST_F(StonesTest, RedrawOfEmptyColumnShowsFloorAndLeavesCoveredPartsAlone)
{
    Board board =
        board_from({"................", "................", "....a...........", "....a...........", "................",
                    "................", "................", "................", "................", "................",
                    "................", "................", "................", "................", "................",
                    "......c.........", "................", "................"});
    draw_board(board, 0, nullptr);
    const Screen clean = grab_screen();
    const CellIndex empty = make_cell(0, 3, 5);
    const StonePlace p = stone_place(empty);
    for (int y = 0; y < 20; ++y)
        std::memset(pc_frame_buffer() + (p.origin_y + y) * 320 + p.origin_x, 250, 16);
    redraw_column(static_cast<CellIndex>(empty + 2 * CELLS_PER_LAYER));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 16; ++x) {
            const int i = (p.origin_y + y) * 320 + p.origin_x + x;
            const bool under_top_stone = x >= 14 && y <= 17;  // the top stone at row 3, column 6 reaches here
            if (under_top_stone)
                EXPECT_EQ(pc_frame_buffer()[i], 250) << x << "," << y;
            else
                EXPECT_EQ(pc_frame_buffer()[i], clean[i]) << x << "," << y;
        }
    // The left neighbour's shadow lies in column 0, rows 1..19 of the floor.
    for (int y = 1; y < 20; ++y) {
        const int i = (p.origin_y + y) * 320 + p.origin_x;
        EXPECT_EQ(pc_frame_buffer()[i], fixture().shade[fixture().background[i]]) << "row " << y;
    }
}

}  // namespace
