// The route search: the worked examples, its tie-breaking, its path lists,
// and the game's rules on top of it (pairs, covering, layers).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <initializer_list>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "rules/board.h"
#include "rules/route.h"
#include "tests/support/case_name.h"

namespace {

// Tests the search at two levels. The first half marks cells in a flat one-layer RouteGrid and
// calls find_route, comparing it with a table of hand-worked routes and then with a simple
// breadth-first search on random grids. The second half puts stones on a layered Board and calls
// try_connect, which adds the pair, covering and layer rules. In both, a result of zero or more is
// the number of free cells between the stones, and that many path entries are valid, listed from
// the first stone towards the second.
struct RowColumn {
    int row;
    int column;
};

int16_t position(RowColumn rc)
{
    return static_cast<int16_t>(rc.row * COLUMNS + rc.column);
}

// One worked example: the two stones to join, the other occupied cells, and the result. The path
// leaves out both stones, so its length equals the cost; a cost of -1 goes with an empty path.
struct RouteCase {
    const char* name;
    RowColumn a;
    RowColumn b;
    std::vector<RowColumn> others;
    int expected_cost;
    std::vector<RowColumn> expected_path;
};

void PrintTo(const RouteCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<RouteCase> route_cases()
{
    return {
        {"row route wins a tie with the column route",
         {0, 0},
         {3, 5},
         {},
         7,
         {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 5}, {2, 5}}},
        {"blocked row detours by the topmost cheapest row",
         {2, 2},
         {2, 9},
         {{2, 5}},
         8,
         {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}}},
        {"neighbours cost nothing", {2, 5}, {2, 6}, {}, 0, {}},
        {"one bend goes over the upper right corner", {0, 0}, {1, 1}, {}, 1, {{0, 1}}},
        {"same column lists the cells between", {1, 3}, {4, 3}, {}, 2, {{2, 3}, {3, 3}}},
        {"three free cells in one column, in order", {0, 7}, {4, 7}, {}, 3, {{1, 7}, {2, 7}, {3, 7}}},
        {"same column listed from a towards b upwards", {4, 3}, {1, 3}, {}, 2, {{3, 3}, {2, 3}}},
        {"without row routes the leftmost cheapest column wins",
         {1, 2},
         {4, 6},
         {{0, 2}, {2, 2}, {3, 6}, {5, 6}},
         6,
         {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {4, 4}, {4, 5}}},
        {"a valid row route beats a cheaper column route",
         {1, 4},
         {0, 14},
         {{0, 8}, {1, 10}, {3, 8}},
         12,
         {{2, 4}, {2, 5}, {2, 6}, {2, 7}, {2, 8}, {2, 9}, {2, 10}, {2, 11}, {2, 12}, {2, 13}, {2, 14}, {1, 14}}},
        {"a walled-in stone has no route", {2, 5}, {4, 10}, {{1, 5}, {3, 5}, {2, 4}, {2, 6}}, -1, {}},
        {"no route leaves the grid", {0, 2}, {0, 6}, {{0, 4}, {1, 2}, {1, 6}}, -1, {}},
        {"corners of the grid join along the edge",
         {0, 0},
         {5, 15},
         {},
         19,
         {{0, 1},
          {0, 2},
          {0, 3},
          {0, 4},
          {0, 5},
          {0, 6},
          {0, 7},
          {0, 8},
          {0, 9},
          {0, 10},
          {0, 11},
          {0, 12},
          {0, 13},
          {0, 14},
          {0, 15},
          {1, 15},
          {2, 15},
          {3, 15},
          {4, 15}}},
    };
}

class RouteExamples : public testing::TestWithParam<RouteCase> {};

TEST_P(RouteExamples, FindsTheDesignedRouteAndPath)
{
    const RouteCase& c = GetParam();
    RouteGrid grid{};
    // Both end stones are marked occupied, as they are in play, so the search has to accept them
    // as ends although their cells are not free.
    grid[position(c.a)] = 1;
    grid[position(c.b)] = 1;
    for (RowColumn rc : c.others)
        grid[position(rc)] = 1;

    PathList path;
    // -7 is no valid cell, so any entry the search writes can be told from one it left alone.
    path.fill(-7);
    const int16_t cost = find_route(grid, position(c.a), position(c.b), path);
    ASSERT_EQ(cost, c.expected_cost);
    if (cost < 0) {
        EXPECT_TRUE(std::all_of(path.begin(), path.end(), [](CellIndex p) { return p == -7; }))
            << "a failed search leaves the path list untouched";
        return;
    }
    // The sizes must match before the loop, which reads expected_path up to cost; a fatal
    // assertion stops the test before it could read past the end.
    ASSERT_EQ(c.expected_path.size(), static_cast<size_t>(cost));
    for (int i = 0; i < cost; ++i)
        EXPECT_EQ(path[i], position(c.expected_path[i])) << "entry " << i;
    EXPECT_EQ(path[cost], -7) << "nothing is written beyond the cost entries";
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, RouteExamples, testing::ValuesIn(route_cases()), NamedCaseName{});

// Independent of the search's runs: is there any route of at most three
// segments from a to b through free cells inside the grid? A breadth-first
// search over (cell, direction) with the number of bends.
bool route_exists_by_bends(const RouteGrid& grid, int a, int b)
{
    // Entry d of both arrays together is one step: up, down, left, right.
    constexpr int dr[4] = {-1, 1, 0, 0};
    constexpr int dc[4] = {0, 0, -1, 1};
    std::array<std::array<int, 4>, CELLS_PER_LAYER> bends;
    // 99 stands for not reached yet; it is above the limit of 2 bends, so the first arrival within
    // the limit replaces it.
    for (auto& b4 : bends)
        b4.fill(99);
    std::deque<std::pair<int, int>> queue;
    // The first segment costs no bend whichever way it leaves a, so all four directions start at
    // 0.
    for (int d = 0; d < 4; ++d) {
        bends[a][d] = 0;
        queue.push_back({a, d});
    }
    while (!queue.empty()) {
        // An entry means standing on cell and about to step in direction d; the bend into d is
        // already counted.
        const auto [cell, d] = queue.front();
        queue.pop_front();
        const int row = cell / COLUMNS + dr[d];
        const int column = cell % COLUMNS + dc[d];
        // The edge test has to use row and column separately: stepping right from column 15 would
        // otherwise give the index of column 0 in the next row.
        if (row < 0 || row >= ROWS || column < 0 || column >= COLUMNS)
            continue;
        const int next = row * COLUMNS + column;
        // b is itself occupied, so this test must come before the one for free cells, or b could
        // not be reached.
        if (next == b)
            return true;
        if (grid[next] != 0)
            continue;
        for (int nd = 0; nd < 4; ++nd) {
            const int cost = bends[cell][d] + (nd != d);
            // Two bends make three segments. Queueing only on a strictly lower count also ends the
            // search, since each cell and direction can improve only a few times.
            if (cost <= 2 && cost < bends[next][nd]) {
                bends[next][nd] = cost;
                queue.push_back({next, nd});
            }
        }
    }
    return false;
}

// Counts the straight runs in the walk a, cells, b by comparing index steps, which are 1 or 16
// either way. From 0 over 1 to 17 the steps are 1 and 16, so two segments. It does not check that
// the steps are legal; the caller does that first.
int segments_of(int a, std::span<const CellIndex> cells, int b)
{
    std::vector<int> walk{a};
    walk.insert(walk.end(), cells.begin(), cells.end());
    walk.push_back(b);
    int segments = 0;
    // No real step is 0, so the first step opens a segment.
    int last_step = 0;
    for (size_t i = 1; i < walk.size(); ++i) {
        const int step = walk[i] - walk[i - 1];
        if (step != last_step)
            ++segments;
        last_step = step;
    }
    return segments;
}

TEST(RouteSearch, AgreesWithABendCountingSearchAndListsAValidPath)
{
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 4000; ++trial) {
        RouteGrid grid{};
        const int density = static_cast<int>(rng() % 70);
        for (uint8_t& cell : grid)
            cell = static_cast<int>(rng() % 100) < density;
        const int a = static_cast<int>(rng() % CELLS_PER_LAYER);
        int b = static_cast<int>(rng() % CELLS_PER_LAYER);
        if (a == b)
            b = (b + 1) % CELLS_PER_LAYER;
        grid[a] = grid[b] = 1;

        PathList path{};
        const int16_t cost = find_route(grid, static_cast<int16_t>(a), static_cast<int16_t>(b), path);
        ASSERT_EQ(cost >= 0, route_exists_by_bends(grid, a, b)) << "trial " << trial;
        if (cost < 0)
            continue;
        ASSERT_LE(cost, MAX_ROUTE_CELLS);
        std::vector<CellIndex> cells(path.begin(), path.begin() + cost);
        int previous = a;
        for (CellIndex cell : cells) {
            ASSERT_GE(cell, 0);
            ASSERT_LT(cell, CELLS_PER_LAYER);
            EXPECT_EQ(grid[cell], 0) << "route cells are free";
            const int distance =
                std::abs(cell / COLUMNS - previous / COLUMNS) + std::abs(cell % COLUMNS - previous % COLUMNS);
            EXPECT_EQ(distance, 1) << "consecutive cells share a side";
            previous = cell;
        }
        EXPECT_EQ(std::abs(b / COLUMNS - previous / COLUMNS) + std::abs(b % COLUMNS - previous % COLUMNS), 1);
        std::vector<CellIndex> sorted = cells;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "each cell once";
        EXPECT_LE(segments_of(a, cells, b), 3);
    }
}

TEST(RouteSearch, LongestRouteFitsThePathList)
{
    // Both stones at the left edge, rows 1 to 4 blocked in every column but
    // the last: the only route runs through column 15, 34 cells long.
    RouteGrid grid{};
    const RowColumn a{5, 0};
    const RowColumn b{0, 0};
    for (int row = 1; row < 5; ++row)
        for (int column = 0; column < COLUMNS - 1; ++column)
            grid[position({row, column})] = 1;
    grid[position(a)] = grid[position(b)] = 1;
    PathList path;
    path.fill(-7);
    ASSERT_EQ(find_route(grid, position(a), position(b), path), MAX_ROUTE_CELLS);
    EXPECT_EQ(path[0], position({5, 1}));
    EXPECT_EQ(path[14], position({5, 15}));
    EXPECT_EQ(path[19], position({0, 15}));
    EXPECT_EQ(path[33], position({0, 1}));
    // The list has room for at least one entry more than the longest route, and that entry stays
    // unwritten.
    EXPECT_EQ(path[34], -7);
}

// ---- try_connect: the game's rules on the board --------------------------------

CellIndex cell(int layer, RowColumn rc)
{
    return make_cell(layer, rc.row, rc.column);
}

// ROUTE_NOT_PAIR and ROUTE_NONE must stay distinct, because classify_pick answers the first by
// moving the mark and the second by refusing the pick.
TEST(TryConnect, RefusesWhatIsNotAPair)
{
    Board board{};
    const CellIndex a = cell(0, {2, 2});
    const CellIndex b = cell(0, {2, 6});
    const CellIndex other = cell(0, {4, 2});
    board[a] = board[b] = 40;
    board[other] = 41;
    PathList path{};
    EXPECT_EQ(try_connect(board, a, a, path, GAME_A), ROUTE_NOT_PAIR) << "the same stone twice";
    EXPECT_EQ(try_connect(board, a, other, path, GAME_A), ROUTE_NOT_PAIR) << "different codes";
    EXPECT_EQ(try_connect(board, a, other, path, GAME_B), ROUTE_NOT_PAIR) << "different codes";
    // The same board does connect a and b over columns 3, 4 and 5, so the refusals above come from
    // the choice of stones.
    EXPECT_EQ(try_connect(board, a, b, path, GAME_A), 3);
}

TEST(TryConnect, LayersPairOnlyInGameB)
{
    Board board{};
    const CellIndex lower = cell(0, {2, 2});
    const CellIndex upper = cell(1, {2, 6});
    board[lower] = board[upper] = 50;
    PathList path{};
    EXPECT_EQ(try_connect(board, lower, upper, path, GAME_A), ROUTE_NOT_PAIR);
    EXPECT_EQ(try_connect(board, upper, lower, path, GAME_A), ROUTE_NOT_PAIR);
    // The row between the stones is clear, so the mode alone decides between this result and the
    // refusals above.
    ASSERT_EQ(try_connect(board, lower, upper, path, GAME_B), 3);
    // The route is reported in the higher layer, from a towards b.
    EXPECT_EQ(path[0], cell(1, {2, 3}));
    EXPECT_EQ(path[1], cell(1, {2, 4}));
    EXPECT_EQ(path[2], cell(1, {2, 5}));
}

TEST(TryConnect, CoveredStonesAreRefused)
{
    struct Case {
        const char* what;
        int cover_layer;  // where the covering stone lies, above a's position
    };
    for (Case c : {Case{"a stone directly above", 1}, Case{"a stone two layers up, gap between", 2}}) {
        Board board{};
        const CellIndex a = cell(0, {2, 2});
        // Neighbours would join at cost 0, so only the covering stone can cause the refusal.
        // Trying both orders checks the rule for either argument.
        const CellIndex b = cell(0, {2, 3});
        board[a] = board[b] = 33;
        board[cell(c.cover_layer, {2, 2})] = 70;
        PathList path{};
        EXPECT_EQ(try_connect(board, a, b, path, GAME_A), ROUTE_NONE) << c.what;
        EXPECT_EQ(try_connect(board, b, a, path, GAME_A), ROUTE_NONE) << c.what;
    }
}

TEST(TryConnect, StonesOfHigherLayersBlockARouteBelow)
{
    // Layer 0 pair; the straight line between them is empty in layer 0 but
    // one cell of it holds a stone in layer 1 or in layer 2.
    for (int layer : {1, 2}) {
        Board board{};
        const CellIndex a = cell(0, {0, 2});
        const CellIndex b = cell(0, {0, 6});
        board[a] = board[b] = 44;
        board[cell(layer, {0, 4})] = 45;
        // These two stones close the way down from a and b. With row 0 as the top edge, only the
        // straight line is left, and the upper stone at column 4 cuts it.
        board[cell(0, {1, 2})] = 46;
        board[cell(0, {1, 6})] = 47;
        PathList path{};
        EXPECT_EQ(try_connect(board, a, b, path, GAME_A), ROUTE_NONE) << "layer " << layer;
    }
}

TEST(TryConnect, RoutesPassOverLowerLayers)
{
    // Game B: a in layer 2, b in layer 0 and uncovered; layers 0 and 1 are
    // full of other stones between them, but only layer 2 counts.
    Board board{};
    const CellIndex a = cell(2, {2, 4});
    const CellIndex b = cell(0, {2, 8});
    for (int column = 5; column < 8; ++column) {
        board[cell(0, {2, column})] = 60;
        board[cell(1, {2, column})] = 61;
    }
    board[a] = board[b] = 77;
    PathList path{};
    // Both orders must give the same cells, reversed: columns 5, 6, 7 from a and 7, 6, 5 from b,
    // always in layer 2.
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
        ASSERT_EQ(try_connect(board, from, to, path, GAME_B), 3);
        const int step = from == a ? 1 : -1;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(path[i], cell(2, {2, (from == a ? 4 : 8) + step * (i + 1)}));
    }

    // In the same column, the lower stone's own position does not stop the
    // upper one: the route is the cells between them, in the upper layer.
    Board column_board{};
    const CellIndex top = cell(2, {1, 3});
    const CellIndex bottom = cell(0, {4, 3});
    column_board[top] = column_board[bottom] = 78;
    // This stone lies right under the first route cell, two layers down, and must not block it.
    column_board[cell(0, {2, 3})] = 62;
    ASSERT_EQ(try_connect(column_board, top, bottom, path, GAME_B), 2);
    EXPECT_EQ(path[0], cell(2, {2, 3}));
    EXPECT_EQ(path[1], cell(2, {3, 3}));
}

}  // namespace
