// Inside the window backend: how its subjects meet. Each keeps its state in
// one struct of its own file, reset by one assignment when the window opens:
//   sdl_backend.cpp     the Backend's table: waiting, pump, the wall clock, events
//   video.cpp           the window, the picture and its presentation
//   screenshot_key.cpp  F12: the screen saved as the first free dorvane-NNNN.png
//   keyboard_mouse.cpp  keys, the mouse, the focus, and the queue of input for pump()
//   controller.cpp      the game controller or joystick as joystick A
//   audio_out.cpp       SDL's audio queue and the pacing of its chunks
#pragma once

#include <SDL2/SDL.h>

#include <cstddef>
#include <cstdint>

#include "pc/backend.h"

constexpr int FRAME_W = 320;
constexpr int FRAME_H = 200;
constexpr uint64_t US_PER_MS = 1000;

// ---- the wall clock (sdl_backend.cpp) --------------------------------------------
uint64_t window_wall_us();
// Holds a retrace's audio or frame back to its wall moment (see sdl_backend.cpp).
void window_hold_back();
// How late, against the virtual clock's anchor, the current moment is shown;
// false before the clock is anchored.
bool window_lateness_us(int64_t& lateness_us);

// ---- video and presentation (video.cpp) ----------------------------------------
// Opens the window, its renderer and texture; one line on stderr and false
// when it cannot (the caller closes what was opened).
bool window_video_open(const HostOptions& options);
void window_video_close();
// The first picture, once the rest of the backend is open.
void window_video_first_draw();
void window_present(const uint8_t* frame, const uint8_t* dac_rgb6);
// The whole picture is drawn anew at the next chance (exposed, resized).
void window_redraw_later();
// Draws now what is owed (after window events).
void window_redraw_if_owed();
void window_toggle_fullscreen();
// F12 (screenshot_key.cpp): the first free dorvane-NNNN.png in the current directory.
void window_save_numbered_screenshot();
// The sizes the mouse's motion is scaled by: the window in points, its
// drawable in pixels, and the rectangle the frame is shown in (pixels).
bool window_video_scale(int& window_w, int& window_h, int& out_w, int& out_h, SDL_Rect& frame_rect);
// The video driver lets SDL sleep on the display connection.
bool window_native_event_wait();

// ---- keyboard, mouse and the input queue (keyboard_mouse.cpp) ----------------------
void window_input_reset();
bool window_queue_push(const HostInput& input);
bool window_queue_empty();
// Room for what one SDL event may add (releasing every held key at most).
bool window_queue_has_room();
// Hands the queued input to the core through its door.
void window_queue_deliver();
void window_key_event(const SDL_KeyboardEvent& key);
void window_mouse_motion(int xrel, int yrel);
void window_mouse_button(const SDL_MouseButtonEvent& button);
// Focus, pointer over the window, its size: what the input needs to know.
void window_input_window_event(const SDL_WindowEvent& event);
// Captures the mouse, or lets it go, as the stage and the focus say.
void window_update_capture();
// A stage that lost the focus is paused by typing P (again when it was lost).
void window_pause_if_owed();

// ---- game controller (controller.cpp) ------------------------------------------
void window_controller_reset();
// Takes the controller's and the joystick's events; false for any other.
bool window_controller_event(const SDL_Event& event);
bool window_controller_open();
void window_controller_close();

// ---- audio queue and pacing (audio_out.cpp) -----------------------------------------
void window_audio_open();
void window_audio_close();
bool window_audio_playing();
void window_audio(const int16_t* samples, size_t count);
