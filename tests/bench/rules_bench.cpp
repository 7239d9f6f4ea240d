// Board building and the joinable pair search. Goal: the pair search on a
// full stage-1 board without a removable pair stays under 0.5 ms, since it
// runs inside one timer tick.
#include <benchmark/benchmark.h>

#include "rules/board_builder.h"
#include "rules/layouts.h"
#include "rules/pair_search.h"
#include "rules/random.h"
#include "rules/route.h"

namespace {

void BM_GenerateBoard(benchmark::State& state)
{
    const auto stage = static_cast<int16_t>(state.range(0));
    const auto mode = static_cast<uint16_t>(state.range(1));
    Board board{};
    seed_random(1);
    for (auto _ : state) {
        generate_board(board, stage, mode);
        benchmark::DoNotOptimize(board);
    }
}
BENCHMARK(BM_GenerateBoard)->ArgsProduct({{0, 1, 2, 3, 4}, {GAME_A, GAME_B}})->Unit(benchmark::kMicrosecond);

// Stage 1's 108 places, each code twice: every pair has one stone in layer 0
// below a stone of layer 1, so every equal pair is tested and refused.
Board stage_one_without_pairs()
{
    Board board{};
    const Layout& layout = stage_layout(1);
    StoneCode code = 1;
    for (int layer = 0; layer < LAYERS; ++layer)
        for (int p = 0; p < CELLS_PER_LAYER; ++p)
            if (layout.masks[layer][p])
                board[layer * CELLS_PER_LAYER + p] = code++;
    // Give every covered stone of layer 0 a twin among the other stones of
    // layer 0 that are also covered: equal codes, both covered.
    for (int p = 0; p + 1 < CELLS_PER_LAYER; p += 2)
        if (board[p] && board[p + 1] && board[CELLS_PER_LAYER + p] && board[CELLS_PER_LAYER + p + 1])
            board[p + 1] = board[p];
    return board;
}

void BM_FindJoinablePairNoPair(benchmark::State& state)
{
    const Board board = stage_one_without_pairs();
    const auto mode = static_cast<uint16_t>(state.range(0));
    seed_random(1);
    for (auto _ : state) {
        JoinablePair pair = find_joinable_pair(board, mode);
        benchmark::DoNotOptimize(pair);
        if (pair.first != NO_CELL)
            state.SkipWithError("the board was meant to hold no removable pair");
    }
}
BENCHMARK(BM_FindJoinablePairNoPair)->Arg(GAME_A)->Arg(GAME_B)->Unit(benchmark::kMicrosecond);

void BM_FindJoinablePairFreshBoard(benchmark::State& state)
{
    Board board{};
    seed_random(1);
    generate_board(board, 1, GAME_A);
    for (auto _ : state) {
        JoinablePair pair = find_joinable_pair(board, GAME_A);
        benchmark::DoNotOptimize(pair);
    }
}
BENCHMARK(BM_FindJoinablePairFreshBoard)->Unit(benchmark::kMicrosecond);

}  // namespace
