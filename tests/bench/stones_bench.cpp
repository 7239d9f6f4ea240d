// The stone renderer's costs, without the animation delays: drawing a full
// stage-1 board at the start of a stage, and repairing the screen after one
// removed stone (the joker removes a whole kind of them in one pass). On the
// 386-class machine the design targets, a board drawn in well under a frame
// and a removal in a fraction of one keep the play screen smooth; here both
// should stay far below a millisecond.
#include <benchmark/benchmark.h>

#include <vector>

#include "gfx/stones.h"
#include "pc/machine.h"
#include "rules/board_builder.h"
#include "rules/random.h"
#include "rules/route.h"

namespace {

Board stage_one_board()
{
    seed_random(1);
    Board board{};
    generate_board(board, 1, GAME_A);
    return board;
}

void BM_DrawBoardStageOne(benchmark::State& state)
{
    machine_start_for_test(HostOptions{});
    Board board = stage_one_board();
    for (auto _ : state) {
        draw_board(board, 0, nullptr);
        benchmark::ClobberMemory();
    }
    machine_shutdown_for_test();
}
BENCHMARK(BM_DrawBoardStageOne)->Unit(benchmark::kMicrosecond);

// Removes the stones of a stage-1 board in a scattered order, one per
// iteration; a fresh board is drawn, untimed, whenever the last one is gone.
void BM_RemoveStone(benchmark::State& state)
{
    machine_start_for_test(HostOptions{});
    const Board full = stage_one_board();
    std::vector<CellIndex> order;
    for (CellIndex cell = 0; cell < CELLS; ++cell)
        if (full[cell] != 0)
            order.push_back(cell);
    for (size_t i = 0; i < order.size(); ++i)
        std::swap(order[i], order[(i * 37 + 11) % order.size()]);
    Board board = full;
    draw_board(board, 0, nullptr);
    size_t next = 0;
    for (auto _ : state) {
        if (next == order.size()) {
            state.PauseTiming();
            board = full;
            draw_board(board, 0, nullptr);
            next = 0;
            state.ResumeTiming();
        }
        remove_stone(order[next++]);
        benchmark::ClobberMemory();
    }
    machine_shutdown_for_test();
}
BENCHMARK(BM_RemoveStone)->Unit(benchmark::kNanosecond);

}  // namespace
