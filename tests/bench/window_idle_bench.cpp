// Processor time of the window backend while the game idles in a menu: the
// machine sleeps in SDL's event wait between retraces, ticks and audio
// chunks. Reported as the percentage of one core used ("cpu_percent"); the
// goal is well under 2. Runs on SDL's offscreen video and dummy audio
// drivers unless the environment names others.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/window/sdl_backend.h"

namespace {

double process_cpu_s()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

volatile uint32_t user_ticks = 0;
void user_tick()
{
    pc_sti();
    user_ticks = user_ticks + 1;
}

void BM_WindowIdleMenu(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    HostOptions options;
    options.headless = false;
    options.open_backend = sdl_backend_open;
    if (!host_start(options)) {
        state.SkipWithError("the window backend did not open");
        return;
    }
    pc_set_close_handler([] {});
    pc_set_vector(INT_USER_TICK, user_tick);
    pc_set_video_mode(0x13);
    // The first present compiles the renderer's shaders: not the idle cost.
    pc_wait_until_us(pc_now_us() + US_PER_SECOND / 2);
    constexpr uint64_t VIRTUAL_US = 2 * US_PER_SECOND;
    double cpu_s = 0.0, virtual_s = 0.0;
    for (auto _ : state) {
        const double cpu_start = process_cpu_s();
        const uint64_t end_us = pc_now_us() + VIRTUAL_US;
        while (pc_now_us() < end_us) {
            if (pc_kbhit())
                pc_getch();
            else
                pc_idle();
        }
        cpu_s += process_cpu_s() - cpu_start;
        virtual_s += static_cast<double>(VIRTUAL_US) / 1e6;
    }
    state.counters["cpu_percent"] = 100.0 * cpu_s / virtual_s;
    machine_shutdown_for_test();
}
BENCHMARK(BM_WindowIdleMenu)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
