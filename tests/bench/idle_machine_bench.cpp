// Headless speed of an idle machine: a menu that waits for a key, with a
// user-tick handler hooked as the game's tick scheduler hooks it, and the
// retrace and the timer waking the machine ~88 times per virtual second.
// Reported as virtual seconds per wall second ("x_real_time"); the goal is
// well over 300.
#include <benchmark/benchmark.h>

#include <chrono>

#include "pc/machine.h"
#include "pc/pc.h"

namespace {

volatile uint32_t user_ticks = 0;
void user_tick()
{
    pc_sti();
    user_ticks = user_ticks + 1;
}

void BM_IdleMenu(benchmark::State& state)
{
    HostOptions options;
    machine_start_for_test(options);
    pc_set_vector(INT_USER_TICK, user_tick);
    pc_set_video_mode(0x13);
    constexpr uint64_t VIRTUAL_US = 60 * US_PER_SECOND;
    double virtual_s = 0.0, wall_s = 0.0;
    for (auto _ : state) {
        const auto wall_start = std::chrono::steady_clock::now();
        const uint64_t end_us = pc_now_us() + VIRTUAL_US;
        while (pc_now_us() < end_us) {
            if (pc_kbhit())
                pc_getch();
            else
                pc_idle();
        }
        wall_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
        virtual_s += VIRTUAL_US / 1e6;
    }
    state.counters["x_real_time"] = virtual_s / wall_s;
    machine_shutdown_for_test();
}
BENCHMARK(BM_IdleMenu)->Unit(benchmark::kMillisecond);

// A fade's worth of retrace waits (84), as the palette code polls them.
void BM_RetraceWaits(benchmark::State& state)
{
    machine_start_for_test(HostOptions{});
    for (auto _ : state) {
        for (int i = 0; i < 84; ++i) {
            while (pc_inb(0x3DA) & 0x08) {
            }
            while (!(pc_inb(0x3DA) & 0x08)) {
            }
        }
    }
    machine_shutdown_for_test();
}
BENCHMARK(BM_RetraceWaits)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
