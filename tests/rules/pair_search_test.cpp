// The joinable pair search: what it finds, in which order it draws, and
// that it follows the layer rule of the game being played.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "rules/board.h"
#include "rules/layouts.h"
#include "rules/pair_search.h"
#include "rules/random.h"
#include "rules/route.h"

namespace {

bool operator==(JoinablePair x, JoinablePair y)
{
    return x.first == y.first && x.second == y.second;
}

// The generator after `draws` draws from `seed`.
uint32_t state_after(uint16_t seed, int draws)
{
    seed_random(seed);
    for (int i = 0; i < draws; ++i)
        game_random();
    return random_state();
}

TEST(FindJoinablePair, EmptyBoardFindsNothingAndDrawsNothing)
{
    seed_random(5);
    const Board board{};
    const JoinablePair pair = find_joinable_pair(board, GAME_A);
    EXPECT_EQ(pair.first, NO_CELL);
    EXPECT_EQ(pair.second, NO_CELL);
    EXPECT_EQ(random_state(), 5u);
}

TEST(FindJoinablePair, BoardWithoutPairsTriesEveryStoneOnceWithOneDrawEach)
{
    // Ten stones of ten codes, a pair whose one stone is walled in, and a
    // pair whose one stone is covered.
    Board board{};
    for (int i = 0; i < 10; ++i)
        board[make_cell(0, 0, i)] = static_cast<StoneCode>(30 + i);
    board[make_cell(0, 3, 0)] = 50;
    board[make_cell(0, 3, 10)] = 50;
    board[make_cell(0, 2, 0)] = 51;
    board[make_cell(0, 4, 0)] = 52;
    board[make_cell(0, 3, 1)] = 53;
    board[make_cell(0, 5, 12)] = 56;
    board[make_cell(0, 5, 14)] = 56;
    board[make_cell(1, 5, 12)] = 57;
    for (uint16_t mode : {GAME_A, GAME_B}) {
        const uint32_t expected = state_after(17, count_stones(board));
        seed_random(17);
        const JoinablePair pair = find_joinable_pair(board, mode);
        EXPECT_TRUE((pair == JoinablePair{NO_CELL, NO_CELL}));
        EXPECT_EQ(random_state(), expected);
    }
}

TEST(FindJoinablePair, TheOnlyPairIsFoundWithTheStoneDrawnFirstFirst)
{
    Board board{};
    const CellIndex left = make_cell(0, 2, 7);
    const CellIndex right = make_cell(0, 2, 8);
    board[left] = board[right] = 44;
    for (int i = 0; i < 12; ++i)
        board[make_cell(i % 2 ? 1 : 0, 5, i)] = static_cast<StoneCode>(60 + i);

    for (uint16_t seed = 0; seed < 50; ++seed) {
        // Replay the draws on the list of stones to see which of the pair
        // comes up first.
        std::vector<CellIndex> list;
        for (int c = 0; c < CELLS; ++c)
            if (board[c])
                list.push_back(static_cast<CellIndex>(c));
        seed_random(seed);
        CellIndex drawn = NO_CELL;
        int draws = 0;
        while (drawn != left && drawn != right) {
            const int j = game_random() % static_cast<int>(list.size());
            drawn = list[j];
            list.erase(list.begin() + j);
            ++draws;
        }
        const uint32_t expected_state = random_state();

        seed_random(seed);
        const JoinablePair pair = find_joinable_pair(board, GAME_A);
        EXPECT_EQ(pair.first, drawn) << "seed " << seed;
        EXPECT_EQ(pair.second, drawn == left ? right : left) << "seed " << seed;
        EXPECT_EQ(random_state(), expected_state) << "one draw per stone tried";
    }
}

TEST(FindJoinablePair, AcrossLayersOnlyInGameB)
{
    Board board{};
    const CellIndex lower = make_cell(0, 1, 2);
    const CellIndex upper = make_cell(1, 1, 9);
    board[lower] = board[upper] = 70;
    seed_random(2);
    EXPECT_TRUE((find_joinable_pair(board, GAME_A) == JoinablePair{NO_CELL, NO_CELL}));
    seed_random(2);
    const JoinablePair pair = find_joinable_pair(board, GAME_B);
    EXPECT_TRUE((pair == JoinablePair{lower, upper} || pair == JoinablePair{upper, lower}));
}

TEST(FindJoinablePair, PartnerIsTheLowestRemovableCellAmongTheRest)
{
    // Stone X at (2,5) layer 0 with three partners of its code; the draw
    // that picks X first must name the lowest CellIndex among them that is
    // removable (the one at (0,5) is covered).
    Board board{};
    const CellIndex x = make_cell(0, 2, 5);
    const CellIndex covered = make_cell(0, 0, 5);
    const CellIndex reachable = make_cell(0, 4, 5);
    const CellIndex also = make_cell(0, 4, 9);
    board[x] = board[covered] = board[reachable] = board[also] = 31;
    board[make_cell(2, 0, 5)] = 90;
    // Seeds whose first draw (index mod 5) picks x: x is entry 1 of the list
    // (0,5) (2,5) (4,5) (4,9) then (0,5)+192.
    int checked = 0;
    for (uint16_t seed = 0; seed < 200 && checked < 5; ++seed) {
        seed_random(seed);
        if (game_random() % 5 != 1)
            continue;
        seed_random(seed);
        const JoinablePair pair = find_joinable_pair(board, GAME_A);
        EXPECT_EQ(pair.first, x);
        EXPECT_EQ(pair.second, reachable);
        ++checked;
    }
    EXPECT_EQ(checked, 5);
}

}  // namespace
