// The window backend's doors: its opening, which the program's main hands
// to the core (HostOptions::open_backend), and its own door for tests; the
// game and the core meet the backend only through pc/backend.h.
#pragma once

#include <cstdint>

#include "pc/backend.h"

// The window, its audio and its input; nullptr (after one line on stderr) on failure.
const Backend* sdl_backend_open(const HostOptions& options);

struct SDL_Window;

// The window itself (nullptr while none is open).
SDL_Window* sdl_window();

// ---- for tests only ---------------------------------------------------------
// The sound device is open.
bool sdl_audio_device_open();
// Sleeps until the wall clock reaches the machine's moment (which may run
// ahead of it), showing the frames that were waiting for their moment by then.
void sdl_catch_up_with_the_machine();
// True while the window holds the mouse (relative mode): a stage is played,
// the window has the focus and the pointer is over it.
bool sdl_mouse_captured();
