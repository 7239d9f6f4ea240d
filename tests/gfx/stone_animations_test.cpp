// The animations: the pair removal leaves the board picture exactly as a
// fresh drawing would show it, sweeps down row by row on the way, and takes
// its 21 frames of 12 ms; the turn-overs end on exactly the tinted face or
// back after 17 frames of 20 ms.
#include <gtest/gtest.h>

#include "gfx/pointer.h"
#include "gfx/stone_parts.h"
#include "rules/board_builder.h"
#include "rules/random.h"
#include "rules/route.h"
#include "tests/support/case_name.h"
#include "tests/support/stones_fixture.h"

using namespace stones_test;

namespace {

std::vector<CellIndex> uncovered_stones(const Board& board)
{
    std::vector<CellIndex> cells;
    for (CellIndex cell = 0; cell < CELLS; ++cell)
        if (board[cell] != 0 && !is_covered(board, cell))
            cells.push_back(cell);
    return cells;
}

// A pair of uncovered stones: one of equal code when there is one (as the
// game removes them), else any two; now and then two side by side.
std::pair<CellIndex, CellIndex> pick_pair(const Board& board, Dice& dice)
{
    const std::vector<CellIndex> cells = uncovered_stones(board);
    const CellIndex a = cells[dice.below(static_cast<uint32_t>(cells.size()))];
    std::vector<CellIndex> partners;
    const uint32_t kind = dice.below(3);
    for (CellIndex b : cells) {
        if (b == a)
            continue;
        const int dr = cell_row(b) - cell_row(a), dc = cell_column(b) - cell_column(a);
        const bool neighbour = dr >= -1 && dr <= 1 && dc >= -1 && dc <= 1;
        if ((kind == 0 && board[b] == board[a]) || (kind == 1 && neighbour) || kind == 2)
            partners.push_back(b);
    }
    if (partners.empty())
        for (CellIndex b : cells)
            if (b != a)
                partners.push_back(b);
    if (partners.empty())
        return {a, a};
    return {a, partners[dice.below(static_cast<uint32_t>(partners.size()))]};
}

// Plays a board down to nothing with remove_pair (and now and then a joker's
// remove_stone), the pointer standing on the board, and compares the screen
// with a fresh drawing after every step.
std::string clear_with_pairs(Board& board, Dice& dice, uint16_t faces_hidden)
{
    draw_board(board, faces_hidden, nullptr);
    pointer_show_at(static_cast<int16_t>(40 + dice.below(240)), static_cast<int16_t>(40 + dice.below(100)));
    while (count_stones(board) > 0) {
        const Board before = board;
        std::string step;
        if (faces_hidden == 0 && dice.below(6) == 0) {
            std::vector<CellIndex> cells;
            for (CellIndex cell = 0; cell < CELLS; ++cell)
                if (board[cell] != 0)
                    cells.push_back(cell);
            const CellIndex cell = cells[dice.below(static_cast<uint32_t>(cells.size()))];
            pointer_hide();
            remove_stone(cell);
            pointer_show();
            step = "remove_stone(" + std::to_string(cell) + ")";
        } else {
            const auto [a, b] = pick_pair(board, dice);
            if (faces_hidden == 1) {
                reveal_stone(a);
                reveal_stone(b);
            }
            remove_pair(a, b);
            if (board[a] != 0 || board[b] != 0)
                return "remove_pair left a stone";
            step = "remove_pair(" + std::to_string(a) + ", " + std::to_string(b) + ")";
        }
        pointer_hide();
        const std::string diff = describe_differences(grab_screen(), reference_screen(board, faces_hidden));
        if (!diff.empty())
            return "after " + step + ":" + diff + "\nboard before:\n" + board_text(before);
        pointer_show();
    }
    pointer_hide();
    return {};
}

TEST_F(StonesTest, RemovingPairsFromGameBoardsLeavesWhatDrawBoardDraws)
{
    for (uint16_t seed = 1; seed <= 3; ++seed)
        for (uint16_t mode : {GAME_A, GAME_B})
            for (int16_t stage = 0; stage < 5; ++stage) {
                seed_random(seed);
                Board board{};
                generate_board(board, stage, mode);
                Dice dice{seed * 131u + stage * 7u + mode};
                const uint16_t hidden = stage == 4 ? 1 : 0;  // the memory stage lies face down
                EXPECT_EQ(clear_with_pairs(board, dice, hidden), "")
                    << "seed " << seed << " stage " << stage << " mode " << mode;
            }
}

TEST_F(StonesTest, RemovingPairsFromAnyBoardLeavesWhatDrawBoardDraws)
{
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        Dice dice{seed + 1000};
        Board board{};
        for (CellIndex cell = 0; cell < CELLS; ++cell)
            if (dice.below(100) < 70u - 15u * static_cast<uint32_t>(cell_layer(cell)))
                board[cell] = static_cast<StoneCode>(29 + dice.below(54));
        EXPECT_EQ(clear_with_pairs(board, dice, 0), "") << "random board " << seed;
    }
}

// Plays stages as the game does: mark a stone, pick a partner that
// try_connect accepts, flash the bonus stone and take the look away, draw
// the route's dots, remove the pair, erase the dots; with no pair left, a
// joker removes every stone of one kind. The screen must equal a fresh
// drawing after every pick.
std::string play_like_the_game(Board& board, Dice& dice, uint16_t mode, int& routed_pairs)
{
    draw_board(board, 0, nullptr);
    pointer_show_at(159, 99);
    PathList path{};
    while (count_stones(board) > 0) {
        const Board before = board;
        std::string step;
        CellIndex a = NO_CELL, b = NO_CELL;
        int16_t cost = -1;
        std::vector<CellIndex> cells = uncovered_stones(board);
        for (size_t tries = 0; tries < 4 * cells.size() && cost < 0; ++tries) {
            a = cells[dice.below(static_cast<uint32_t>(cells.size()))];
            b = cells[dice.below(static_cast<uint32_t>(cells.size()))];
            cost = try_connect(board, a, b, path, mode);
        }
        const CellIndex flashing = cells[dice.below(static_cast<uint32_t>(cells.size()))];
        pointer_hide();
        draw_stone_flash(flashing);
        redraw_column(flashing);
        pointer_show();
        if (cost >= 0) {
            pointer_hide();
            mark_stone(a);
            for (int i = 0; i < cost; ++i)
                draw_path_dot(path[i]);
            pointer_show();
            remove_pair(a, b);
            pointer_hide();
            for (int i = 0; i < cost; ++i)
                erase_path_dot(path[i]);
            pointer_show();
            routed_pairs += cost > 0;
            step = "pair " + std::to_string(a) + ", " + std::to_string(b) + " over " + std::to_string(cost) + " cells";
        } else {
            const StoneCode kind = board[cells[dice.below(static_cast<uint32_t>(cells.size()))]];
            pointer_hide();
            for (CellIndex cell = 0; cell < CELLS; ++cell)
                if (board[cell] == kind)
                    remove_stone(cell);
            pointer_show();
            step = "joker on kind " + std::to_string(kind);
        }
        pointer_hide();
        const std::string diff = describe_differences(grab_screen(), reference_screen(board));
        if (!diff.empty())
            return "after " + step + ":" + diff + "\nboard before:\n" + board_text(before);
        pointer_show();
    }
    pointer_hide();
    return {};
}

TEST_F(StonesTest, PlayingStagesWithRoutesMarksAndJokersLeavesWhatDrawBoardDraws)
{
    int routed_pairs = 0;
    for (uint16_t seed = 1; seed <= 3; ++seed)
        for (uint16_t mode : {GAME_A, GAME_B})
            for (int16_t stage = 0; stage < 4; ++stage) {
                seed_random(seed);
                Board board{};
                generate_board(board, stage, mode);
                Dice dice{seed * 313u + stage * 17u + mode};
                EXPECT_EQ(play_like_the_game(board, dice, mode, routed_pairs), "")
                    << "seed " << seed << " stage " << stage << " mode " << mode;
            }
    EXPECT_GT(routed_pairs, 100);
}

struct PairCase {
    const char* what;
    std::array<const char*, 18> rows;
    CellIndex a, b;
};
void PrintTo(const PairCase& c, std::ostream* out)
{
    *out << c.what;
}

class NeighbouringPair : public StonesTest, public ::testing::WithParamInterface<PairCase> {};

// Each hole is repaired with the other stone already gone.
TEST_P(NeighbouringPair, RepairsBothHoles)
{
    const PairCase& c = GetParam();
    Board board = board_from(c.rows);
    draw_board(board, 0, nullptr);
    remove_pair(c.a, c.b);
    pointer_hide();
    EXPECT_EQ(board[c.a], 0);
    EXPECT_EQ(board[c.b], 0);
    EXPECT_EQ(describe_differences(grab_screen(), reference_screen(board)), "") << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NeighbouringPair,
    ::testing::Values(
        PairCase{"side by side in the bottom layer",
                 {"................", "................", "....aa..........", "................", "................",
                  "................", "................", "................", "................", "................",
                  "................", "................", "................", "................", "................",
                  "................", "................", "................"},
                 make_cell(0, 2, 4),
                 make_cell(0, 2, 5)},
        PairCase{"one above the other in the top layer",
                 {"................", "................", "................", "................", "................",
                  "................", "................", "................", "................", "................",
                  "................", "................", "................", "................", "....c...........",
                  "....c...........", "................", "................"},
                 make_cell(2, 3, 4),
                 make_cell(2, 2, 4)},
        PairCase{"a middle stone covering the right column of a bottom stone",
                 {"................", "................", "....a...........", "................", "................",
                  "................", "................", "................", ".....a..........", "................",
                  "................", "................", "................", "................", "................",
                  "................", "................", "................"},
                 make_cell(0, 2, 4),
                 make_cell(1, 2, 5)},
        PairCase{"a top stone covering the corner of a bottom stone, at the board's corner",
                 {"................", "................", "................", "................", "..............a.",
                  "................", "................", "................", "................", "................",
                  "................", "................", "................", "................", "................",
                  "................", "................", "...............a"},
                 make_cell(0, 4, 14),
                 make_cell(2, 5, 15)}),
    PrintedCaseName{});

TEST_F(StonesTest, RemovePairWithAnEmptyColumnDrawsAndClearsNothing)
{
    Board board{};
    board[make_cell(0, 2, 2)] = 40;
    draw_board(board, 0, nullptr);
    const Screen clean = grab_screen();
    const uint64_t start_us = pc_now_us();
    remove_pair(make_cell(2, 2, 2), make_cell(2, 4, 4));
    remove_pair(make_cell(1, 4, 4), make_cell(0, 2, 2));
    EXPECT_EQ(board[make_cell(0, 2, 2)], 40);
    EXPECT_EQ(describe_differences(grab_screen(), clean), "");
    EXPECT_LT(pc_now_us() - start_us, 1000u);
}

// ---- watching the frames -------------------------------------------------------

// The user tick (every 54.9 ms) looks at the screen in the middle of an
// animation, between two frames.
std::vector<Screen> watched;
void watch_screen()
{
    if (watched.size() < 16)
        watched.push_back(grab_screen());
}

class WatchedAnimation : public StonesTest {
protected:
    void SetUp() override
    {
        StonesTest::SetUp();
        watched.clear();
        pc_set_vector(INT_USER_TICK, watch_screen);
        pc_sti();
    }
    void TearDown() override
    {
        pc_cli();
        pointer_hide();
        StonesTest::TearDown();
    }
};

// Between frames the stone shows floor above the sweeping line, the line,
// and its face below; the right-hand shadow strip has faded as far down.
TEST_F(WatchedAnimation, PairRemovalSweepsDownRowByRowIn21FramesOf12Ms)
{
    Board board{};
    const CellIndex a = make_cell(2, 1, 3), b = make_cell(0, 4, 10);
    board[a] = 50;
    board[b] = 50;
    draw_board(board, 0, nullptr);
    const Screen before = grab_screen();
    pointer_show_at(0, 0);  // off the board, out of the way
    const uint64_t start_us = pc_now_us();
    remove_pair(a, b);
    const uint64_t spent_us = pc_now_us() - start_us;
    EXPECT_GE(spent_us, 21u * 12000u);
    EXPECT_LT(spent_us, 21u * 12000u + 5000u);
    pc_cli();
    pointer_hide();
    const Screen after = grab_screen();
    ASSERT_GE(watched.size(), 3u);

    for (const Screen& frame : watched)
        for (CellIndex cell : {a, b}) {
            const StonePlace p = stone_place(cell);
            int wipe_row = -1;
            for (int y = 0; y < 20; ++y) {
                bool all_wipe = true;
                for (int x = 0; x < 16; ++x)
                    all_wipe = all_wipe && frame[(p.origin_y + y) * 320 + p.origin_x + x] == WIPE_COLOUR;
                if (all_wipe)
                    wipe_row = y;
            }
            if (wipe_row < 0) {
                // After the last frame: the whole floor is back.
                for (int y = 0; y < 20; ++y)
                    for (int x = 0; x < 16; ++x) {
                        const int i = (p.origin_y + y) * 320 + p.origin_x + x;
                        ASSERT_EQ(frame[i], after[i]) << "floor row " << y;
                    }
                continue;
            }
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 16; ++x) {
                    const int i = (p.origin_y + y) * 320 + p.origin_x + x;
                    if (y < wipe_row) {
                        ASSERT_EQ(frame[i], after[i]) << "floor row " << y;
                    } else if (y > wipe_row) {
                        ASSERT_EQ(frame[i], before[i]) << "face row " << y;
                    }
                }
            // The shadow column right of a bottom stone: restored down to row
            // wipe_row + 1 of the strip, still dark below (when the row exists).
            const int x = p.base_x + 16;
            for (int row = 0; row < 17; ++row) {
                const int i = (p.base_y + 1 + row) * 320 + x;
                if (row <= wipe_row) {
                    ASSERT_EQ(frame[i], after[i]) << "strip row " << row;
                } else {
                    ASSERT_EQ(frame[i], before[i]) << "strip row " << row;
                }
            }
        }
    EXPECT_EQ(describe_differences(after, reference_screen(board)), "");
}

// The memory stage: a face-down stone turned up shows exactly its tinted
// face, and turned down again exactly the tinted back, 17 frames of 20 ms each.
TEST_F(WatchedAnimation, TurnOversEndOnExactlyTheTintedFaceAndBack)
{
    seed_random(5);
    Board board{};
    generate_board(board, 4, GAME_A);
    draw_board(board, 1, nullptr);
    const Screen face_down = grab_screen();
    pointer_show_at(0, 0);
    const CellIndex a = make_cell(1, 1, 4), b = make_cell(1, 0, 0);
    ASSERT_NE(board[a], 0);
    ASSERT_NE(board[b], 0);

    for (CellIndex cell : {a, b}) {
        const uint64_t start_us = pc_now_us();
        reveal_stone(cell);
        const uint64_t spent_us = pc_now_us() - start_us;
        EXPECT_GE(spent_us, 17u * 20000u);
        EXPECT_LT(spent_us, 17u * 20000u + 5000u);
    }
    pointer_hide();
    Screen expected = face_down;
    for (CellIndex cell : {a, b}) {
        const StonePlace p = stone_place(cell);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 16; ++x)
                expected[(p.origin_y + y) * 320 + p.origin_x + x] =
                    tint_colour(fixture().stone_set[(board[cell] - 1) * 320 + y * 16 + x], 1);
    }
    EXPECT_EQ(describe_differences(grab_screen(), expected), "");

    watched.clear();
    const uint64_t start_us = pc_now_us();
    hide_pair(a, b);
    const uint64_t spent_us = pc_now_us() - start_us;
    EXPECT_GE(spent_us, 17u * 20000u);
    EXPECT_LT(spent_us, 17u * 20000u + 5000u);
    pointer_hide();
    EXPECT_EQ(describe_differences(grab_screen(), face_down), "");
    // Half way, the stone shows part back, part face: neither picture alone.
    ASSERT_FALSE(watched.empty());
    EXPECT_NE(describe_differences(watched[watched.size() / 2], expected), "");
    EXPECT_NE(describe_differences(watched[watched.size() / 2], face_down), "");
}

}  // namespace
