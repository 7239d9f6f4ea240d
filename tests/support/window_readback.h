// The window backend's own window and what it shows, for tests that run it on
// SDL's offscreen driver.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pc/host.h"
#include "pc/window/sdl_backend.h"

// A machine whose backend is the window, on SDL's offscreen video driver
// with its dummy audio.
inline bool start_offscreen_window(HostOptions options = HostOptions{})
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    options.headless = false;
    options.open_backend = sdl_backend_open;
    return host_start(options);
}

// The one window the backend opened (SDL numbers windows from 1).
inline SDL_Window* the_window()
{
    for (uint32_t id = 1; id < 16; ++id)
        if (SDL_Window* window = SDL_GetWindowFromID(id))
            return window;
    return nullptr;
}

// What the window shows, read back from the renderer: the frame through the
// DAC, stretched to 4:3 with nearest-neighbour scaling, black bars beside it.
struct Shown {
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;  // ARGB
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x] & 0xFFFFFFu; }
};

// (Once the wall clock has reached the machine's moment: the machine may
// run ahead of it, and a frame is shown at its own wall moment.)
inline Shown read_window()
{
    sdl_catch_up_with_the_machine();
    Shown shown;
    SDL_Renderer* renderer = SDL_GetRenderer(the_window());
    SDL_GetRendererOutputSize(renderer, &shown.w, &shown.h);
    shown.pixels.resize(static_cast<size_t>(shown.w) * shown.h);
    SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.pixels.data(), shown.w * 4);
    return shown;
}
