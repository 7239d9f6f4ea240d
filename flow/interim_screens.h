// TEMPORARY: declarations of operations that other parts of the game are
// still building. Each is called by its final name; whoever lands the real
// one deletes its line here and its stand-in in flow/interim_screens.cpp.
#pragma once

// Pictures.
void show_title_picture();
void show_menu_picture();
// Message and highscore screens.
void show_instructions();
void show_highscores();
void show_out_of_time();
void show_stage_completed();
void show_end_of_game();
// The stage itself.
void play_stage();

// TEMPORARY until the mouse module lands (devices/mouse.h): same names and
// signatures; the stand-ins behave as "no mouse driver answered".
#include <cstdint>
#include <span>
constexpr uint16_t BUTTON_EVENTS = 0x1E;
constexpr uint16_t ALL_EVENTS = 0x1F;
using MouseCallback = void (*)();
uint16_t mouse_reset();
void mouse_set_range(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max);
void mouse_set_position(int16_t x, int16_t y);
int16_t mouse_x();
int16_t mouse_y();
void mouse_set_handler(uint16_t event_mask, MouseCallback callback);
uint16_t mouse_click_pending();
uint16_t mouse_take_click();

