// The host's own floor under the window's processor figures: a process that
// does what the window backend must do while a menu waits, and nothing
// else. It keeps a window open on the display and an SDL audio device
// (SDL_AUDIODRIVER picks it) with the backend's buffer, whose callback hands
// it silence and wakes the main thread through an eventfd; the main thread
// waits in the window backend's own wait on the X connection
// (pc/window/display_wait.cpp) until each pull, as the backend does. No machine is emulated, nothing is drawn or rendered.
// What this costs on a machine is the part of the figures that comes from
// waking two threads (ours and SDL's audio thread) at all.
//
//   dorvane_wake_floor SECONDS
#include <SDL2/SDL.h>

#include "pc/window/audio_pace.h"
#include "pc/window/display_wait.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int AUDIO_RATE_HZ = 49716;

int wake_fd = -1;

// A buffer of silence (there is no ring to take it from: nothing is
// rendered), and the main thread woken.
void SDLCALL pull(void*, Uint8* stream, int length)
{
    SDL_memset(stream, 0, static_cast<size_t>(length));
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t sent = ::write(wake_fd, &one, sizeof one);
}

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
    wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    SDL_AudioSpec want{};
    want.freq = AUDIO_RATE_HZ;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = AUDIO_DEVICE_SAMPLES;
    want.callback = pull;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) {
        std::fprintf(stderr, "dorvane_wake_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_PauseAudioDevice(device, 0);
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t start = SDL_GetPerformanceCounter();
    const auto elapsed_us = [&] { return (SDL_GetPerformanceCounter() - start) * 1000000 / frequency; };
    while (elapsed_us() < static_cast<uint64_t>(seconds) * 1000000) {
        // Until the next pull (or news from the display); at most 100 ms.
        pollfd wake{wake_fd, POLLIN, 0};
        if (display_wait_for_input(100, &wake, 1)) {
            SDL_PumpEvents();
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        }
        uint64_t signals = 0;
        [[maybe_unused]] const ssize_t got = ::read(wake_fd, &signals, sizeof signals);
    }
    display_wait_close();
    SDL_CloseAudioDevice(device);
    ::close(wake_fd);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
