// CPU cost of the music: one virtual second of the stage song, played by the
// player on the headless machine, with the emulated OPL2 rendering every
// sample into a WAV capture. Reported as the share of one core that real
// time playback would take ("core_percent"); the goal is under 2.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "pc/machine.h"
#include "pc/pc.h"
#include "rules/game_state.h"
#include "sound/opl_player.h"

namespace {

void BM_OneSecondOfStageSong(benchmark::State& state)
{
    const std::string path = "/tmp/dorvane_music_bench_" + std::to_string(::getpid()) + ".wav";
    HostOptions options;
    options.audio_out_path = path.c_str();
    machine_start_for_test(options);
    game.fm_available = 1;
    music_init();
    music_play(stage_song);
    double wall_s = 0.0;
    int seconds = 0;
    for (auto _ : state) {
        const auto wall_start = std::chrono::steady_clock::now();
        pc_wait_until_us(pc_now_us() + US_PER_SECOND);
        wall_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
        ++seconds;
    }
    state.counters["core_percent"] = 100.0 * wall_s / seconds;
    music_shutdown();
    machine_shutdown_for_test();
    std::remove(path.c_str());
}
BENCHMARK(BM_OneSecondOfStageSong)->Unit(benchmark::kMillisecond);

}  // namespace
