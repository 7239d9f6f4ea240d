// The window backend's own door for tests; the game and the core meet the
// backend only through pc/backend.h.
#pragma once

#include <cstdint>

struct SDL_Window;

// Milliseconds of audio waiting in SDL's queue (0 without an audio device).
uint32_t sdl_audio_queued_ms();
// True while the window holds the mouse (relative mode): a stage is played,
// the window has the focus and the pointer is over it.
bool sdl_mouse_captured();
// The window itself (nullptr while none is open).
SDL_Window* sdl_window();
