// The window backend's cheap wait on the X display connection
// (pc/window/display_wait.cpp). Other video drivers use SDL's own event wait.
#pragma once

#include <SDL2/SDL.h>
#include <poll.h>

#include <cstddef>
#include <cstdint>

// Without news from the display, SDL still pumps this often (for what it
// watches besides the display: a controller plugged in, the screen saver).
constexpr uint32_t SDL_PUMP_PERIOD_MS = 250;

// Takes the window's X connection; false when the window is not on X11.
bool display_wait_open(SDL_Window* window);
void display_wait_close();
bool display_wait_active();
// Waits at most timeout_ms (0: only looks) until the display has sent
// something, or until one of the also_count files of also (an input
// device's, a wake-up's) is readable, their revents then set; true when
// SDL_PumpEvents has news from the display to fetch. Without an X
// connection always true (pump every time).
bool display_wait_for_input(int timeout_ms, pollfd* also = nullptr, size_t also_count = 0);
