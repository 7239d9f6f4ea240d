// Processor time of drawing the whole picture into the window (after a
// palette change, as in every step of a fade) at 3 x (960 x 720) and in a
// 1920 x 1080 fullscreen (1440 x 1080), through each scaler. Runs on SDL's
// offscreen video driver unless the environment names another.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/window/sdl_backend.h"
#include "pc/window/window.h"

namespace {

void BM_WindowWholePicture(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    HostOptions options;
    options.headless = false;
    options.open_backend = sdl_backend_open;
    options.scaler = state.range(0) == 0 ? Scaler::sharp : Scaler::nearest;
    if (!host_start(options)) {
        state.SkipWithError("the window backend did not open");
        return;
    }
    pc_set_close_handler([] {});
    SDL_SetWindowSize(sdl_window(), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    std::vector<uint8_t> frame(FRAME_W * FRAME_H), dac(768);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(i * 7 + i / FRAME_W);
    for (size_t i = 0; i < dac.size(); ++i)
        dac[i] = static_cast<uint8_t>(i % 64);
    window_show_frame(frame.data(), dac.data(), 0);
    for (auto _ : state) {
        dac[0] = static_cast<uint8_t>((dac[0] + 1) % 64);  // a new palette: every row drawn again
        window_show_frame(frame.data(), dac.data(), 0);
    }
    machine_shutdown_for_test();
}
BENCHMARK(BM_WindowWholePicture)
    ->ArgNames({"scaler", "w", "h"})  // scaler 0 sharp, 1 nearest
    ->Args({0, 960, 720})
    ->Args({1, 960, 720})
    ->Args({0, 1920, 1080})
    ->Args({1, 1920, 1080})
    ->Unit(benchmark::kMillisecond);

}  // namespace
