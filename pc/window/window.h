// Inside the window backend: how its subjects meet. Each keeps its state in
// one struct of its own file, reset by one assignment when the window opens:
//   sdl_backend.cpp     the Backend's table: waiting, pump, the wall clock, events
//   video.cpp           the window, the picture and its presentation
//   scale_map.cpp       the scaling of the picture's rows and columns
//   screenshot_key.cpp  F12: the screen saved as the first free dorvane-NNNN.png
//   keyboard_mouse.cpp  keys, the mouse and the focus, into the host input policy
//   controller.cpp      the game controller or joystick as joystick A
//   audio_out.cpp       the mix rendered on the sound device's thread
//   resume_race.cpp     --resume: the recording run at full speed to the hand-over
#pragma once

#include <SDL2/SDL.h>

#include <cstddef>
#include <cstdint>

#include "pc/backend.h"

constexpr int FRAME_W = 320;
constexpr int FRAME_H = 200;
constexpr uint64_t US_PER_MS = 1000;

// ---- the wall clock (sdl_backend.cpp) --------------------------------------------
// The window was closed: nothing more is shown or waited for.
bool window_closing();
uint64_t window_wall_us();
// Holds a retrace's frame back to its wall moment (see sdl_backend.cpp).
void window_hold_back();
// The wall moment of the current virtual moment, on the clock's anchor
// (the wall clock now before it is anchored).
uint64_t window_wall_moment_now_us();

// ---- video and presentation (video.cpp) ----------------------------------------
// Opens the window, its renderer and texture; one line on stderr and false
// when it cannot (the caller closes what was opened).
bool window_video_open(const HostOptions& options);
void window_video_close();
// The window goes from the screen at once (it was closed).
void window_video_hide();
// The window's title says text (after the game's name) until the wall
// clock reaches until_wall_us; window_video_title_due puts the name back then.
void window_video_say(const char* text, uint64_t until_wall_us);
void window_video_title_due(uint64_t wall_us);
// The first picture, once the rest of the backend is open.
void window_video_first_draw();
void window_present(const uint8_t* frame, const uint8_t* dac_rgb6);
// Shows a frame with its DAC now; due_wall_us is the wall moment of its
// retrace (for the trace).
void window_show_frame(const uint8_t* frame, const uint8_t* dac_rgb6, uint64_t due_wall_us);
// The whole picture is drawn anew at the next chance (exposed, resized).
void window_redraw_later();
// Draws now what is owed (after window events).
void window_redraw_if_owed();
void window_toggle_fullscreen();
// F12 (screenshot_key.cpp): the first free dorvane-NNNN.png in the current
// directory, and dorvane-NNNN-4x3.png beside it.
void window_save_numbered_screenshot();
// The sizes a pointer's place is measured by: the window in points, its
// drawable in pixels, and the rectangle the frame is shown in (pixels).
bool window_video_scale(int& window_w, int& window_h, int& out_w, int& out_h, SDL_Rect& frame_rect);
// The video driver lets SDL sleep on the display connection.
bool window_native_event_wait();

// ---- keyboard and mouse (keyboard_mouse.cpp) ----------------------------------------
// What SDL reports becomes the host's input policy's (pc/input_policy.h).
void window_input_reset();
void window_key_event(const SDL_KeyboardEvent& key);
// The host's pointer is at this point of the window: the game's pointer goes
// to the frame pixel shown there (the nearest one on the letterbox).
void window_mouse_at(int x_points, int y_points);
void window_mouse_button(const SDL_MouseButtonEvent& button);
// A touch screen's finger (tap, long press, drag: the input policy's rules).
void window_touch_event(const SDL_TouchFingerEvent& finger);
// Focus, pointer over the window, its size: what the input needs to know.
void window_input_window_event(const SDL_WindowEvent& event);
// Catches the mouse, or lets it go, as the stage and the focus say; while
// caught, puts the host's pointer where the game moved its own.
void window_update_capture();

// ---- game controller (controller.cpp) ------------------------------------------
void window_controller_reset();
// Takes the controller's and the joystick's events; false for any other.
bool window_controller_event(const SDL_Event& event);
bool window_controller_open();
void window_controller_close();

// ---- audio: the mix rendered on the device's thread (audio_out.cpp) -----------------
void window_audio_open();
void window_audio_close();
bool window_audio_playing();

// ---- --resume: the race to the hand-over (resume_race.cpp) -----------------------------
// Where the race is, asked at each wait: none (no race, or long over),
// running (the wait ends at once), or ended (just now: the wall clock is to
// be anchored anew where the machine is).
enum class WindowRace : uint8_t { none, running, ended };
void window_race_reset(bool resume);
WindowRace window_race_step();
// While the race runs, a retrace's frame is only noted (true), to be shown
// when it ends.
bool window_race_holds_frame(const uint8_t* frame, const uint8_t* dac_rgb6);
// The Backend's audio: unused (the device's thread renders the mix).
void window_audio(const int16_t* samples, size_t count);
// Virtual time minus wall time (window_wall_us) at the wall clock's anchor.
void window_audio_anchor(int64_t virtual_minus_wall_us);
// Hands the device's figures to the trace (when it is on).
void window_audio_trace();
