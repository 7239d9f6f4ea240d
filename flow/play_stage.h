// A stage as it is played: the board built, the play screen with its three
// number fields and its message line, and the two input loops (the four
// ordinary stages, and the face-down memory stage).
#pragma once

#include <cstdint>

#include "devices/keyboard.h"
#include "rules/game_state.h"

// Message line positions and texts.
constexpr int16_t MESSAGE_X = 133;
constexpr int16_t POINTS_MESSAGE_X = 120;
constexpr int16_t MESSAGE_Y = 183;
constexpr int32_t MESSAGE_MS = 1500;
constexpr const char* NO_JOKER_TEXT = "No Joker";
constexpr const char* NO_WAY_TEXT = "No Way  !";
constexpr const char* FAST_PAIR_TEXT = "24  Points";
constexpr const char* GOOD_PAIR_TEXT = "11  Points";

// The cell cursor of a play loop: column 0..15, row 0..5.
struct CellCursor {
    int16_t column;
    int16_t row;
};
constexpr CellCursor CURSOR_START{7, 3};

// Builds the board of game.stage and plays it to its end.
void play_stage();
void play_loop();
void memory_loop();
// The play screen (faded in) and the stage clock; also the pause's rebuild.
void draw_stage_screen();
// time_left = seconds; the previous pair lies 100 ticks back, so the first
// pair after a start or a pause earns no speed points; warning off.
void start_stage_clock(int16_t seconds);
// Redraws, digit by digit, only what changed against the cache ('?' =
// nothing drawn there). digits is 3 (the time) or 5.
void update_number_field(DigitCache& cache, int32_t value, int16_t x, int16_t y, int16_t digits);
// A text on the message line, removed 1500 ms later (or by the next one).
void show_message(int16_t x, int16_t y, const char* text);
// The TickCallback that erases the message line.
void clear_message();
// "Level I" to "Level V".
void show_stage_title();
// Moves the cursor one cell per key (k1 then k2; 0 or any other code does
// nothing) and glides the pointer there, 10 ms a pixel.
void move_cursor(KeyCode k1, KeyCode k2, CellCursor& cursor);
