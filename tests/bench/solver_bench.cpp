// The deal solver. Goal: a built board of any stage is settled in well under
// the default limit of 10 s (in practice a few milliseconds), and a deadlock
// beside a full board is proven at once rather than by trying every order.
#include <benchmark/benchmark.h>

#include "rules/board_builder.h"
#include "rules/layouts.h"
#include "rules/random.h"
#include "rules/route.h"
#include "rules/solver.h"

namespace {

constexpr double LIMIT_S = 10.0;

void BM_SolveBuiltBoard(benchmark::State& state)
{
    const auto stage = static_cast<int16_t>(state.range(0));
    const auto mode = static_cast<uint16_t>(state.range(1));
    seed_random(1);
    Board board{};
    generate_board(board, stage, mode);
    for (auto _ : state) {
        SolveResult result = solve_board(board, mode, LIMIT_S);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_SolveBuiltBoard)->ArgsProduct({{0, 1, 2, 3}, {GAME_A, GAME_B}})->Unit(benchmark::kMicrosecond);

// Two codes stacked crosswise in the empty columns beside stage 1's board:
// not clearable without jokers, clearable with one.
void BM_SolveDeadlockBesideFullBoard(benchmark::State& state)
{
    seed_random(5);
    Board board{};
    generate_board(board, 1, GAME_B);
    board[make_cell(0, 0, 0)] = 90;
    board[make_cell(1, 0, 0)] = 91;
    board[make_cell(0, 0, 15)] = 91;
    board[make_cell(1, 0, 15)] = 90;
    for (auto _ : state) {
        SolveResult result = solve_board(board, GAME_B, LIMIT_S);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_SolveDeadlockBesideFullBoard)->Unit(benchmark::kMillisecond);

}  // namespace
