// The host's own floor under the window's processor figures: a process that
// does what the window backend must do while a menu waits, and nothing
// else. It keeps a window open on the display, wakes at each retrace
// (70.086 a second) in the window backend's own wait on the X connection
// (pc/window/display_wait.cpp), and hands an SDL audio
// device (SDL_AUDIODRIVER picks it) a retrace's worth of silence each time,
// keeping the queue under 40 ms. No machine is emulated, nothing is drawn
// or rendered. What this costs on a machine is the part of the figures that
// comes from waking two threads (ours and SDL's audio thread) at all.
//
//   dorvane_wake_floor SECONDS
#include <SDL2/SDL.h>

#include "pc/window/audio_pace.h"
#include "pc/window/display_wait.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double RETRACE_HZ = 70.086;
constexpr int AUDIO_RATE_HZ = 49716;
constexpr uint32_t MAX_QUEUE_BYTES = AUDIO_RATE_HZ * 40 / 1000 * 2;
constexpr int CHUNK_SAMPLES = static_cast<int>(AUDIO_RATE_HZ / RETRACE_HZ);

}  // namespace

int main(int argc, char** argv)
{
    const long seconds = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (seconds <= 0 || seconds > 3600) {
        std::fprintf(stderr, "usage: dorvane_wake_floor SECONDS (1 to 3600)\n");
        return 2;
    }
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "dorvane_wake_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("wake floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!renderer || !display_wait_open(window)) {
        std::fprintf(stderr, "dorvane_wake_floor: needs a window on X11\n");
        return 1;
    }
    SDL_RenderPresent(renderer);
    SDL_AudioSpec want{};
    want.freq = AUDIO_RATE_HZ;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = AUDIO_DEVICE_SAMPLES;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) {
        std::fprintf(stderr, "dorvane_wake_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_PauseAudioDevice(device, 0);
    static std::array<int16_t, CHUNK_SAMPLES> silence{};
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t start = SDL_GetPerformanceCounter();
    const auto elapsed_us = [&] { return (SDL_GetPerformanceCounter() - start) * 1000000 / frequency; };
    for (uint64_t retrace = 1; elapsed_us() < static_cast<uint64_t>(seconds) * 1000000; ++retrace) {
        const auto due_us = static_cast<uint64_t>(static_cast<double>(retrace) * 1e6 / RETRACE_HZ);
        for (uint64_t now_us = elapsed_us(); now_us < due_us; now_us = elapsed_us()) {
            if (display_wait_for_input(static_cast<int>((due_us - now_us + 999) / 1000))) {
                SDL_PumpEvents();
                SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            }
        }
        if (SDL_GetQueuedAudioSize(device) <= MAX_QUEUE_BYTES)
            SDL_QueueAudio(device, silence.data(), sizeof silence);
    }
    display_wait_close();
    SDL_CloseAudioDevice(device);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
