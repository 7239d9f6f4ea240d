// The highscore screen (the table best first, with each score's rank), the
// name entry for a new score, and the save key: on this screen S saves the
// table to its file, and the table is never saved otherwise.
#pragma once

#include <cstdint>

#include "scores/highscore_table.h"

// Display line i shows table row 9 - i at y = 44 + 11 i: the name at x 32,
// the score at 168, the rank at 224.
constexpr int16_t HIGHSCORE_TOP_Y = 44;
constexpr int16_t HIGHSCORE_LINE_STEP = 11;
constexpr int16_t HIGHSCORE_NAME_X = 32;
constexpr int16_t HIGHSCORE_SCORE_X = 168;
constexpr int16_t HIGHSCORE_RANK_X = 224;
constexpr int16_t SAVE_HINT_X = 69;
constexpr int16_t SAVE_HINT_Y = 157;
constexpr int16_t CONTINUE_HINT_X = 103;
constexpr int16_t CONTINUE_HINT_Y = 167;
constexpr const char* SAVE_HINT_TEXT = "Press S to save Highscores";
constexpr const char* CONTINUE_HINT_TEXT = "Click to continue";

// The name entry: one fixed 8-pixel cell per character.
constexpr int16_t NAME_CELL_STEP = 8;

constexpr int16_t highscore_line_y(int row)
{
    return static_cast<int16_t>(HIGHSCORE_TOP_Y + HIGHSCORE_LINE_STEP * (HIGHSCORE_ROWS - 1 - row));
}

// fade_out, the highscore picture, the ten lines and the two hints, fade_in.
void draw_highscore_table();
// The table, then the save loop, then fade_out.
void show_highscores();
// The game's score goes into the table; the player types its name on the
// new row; then the save loop and fade_out.
void enter_highscore();
// The row the last score entered this run took (9 the best), -1 for none.
int16_t highscore_last_entry_row();
// Fifteen dots at (x + 8 p, y), replaced by what the player types: letters
// (upper-cased), digits, blank, "'", "-", "!"; Backspace takes the last one
// back; Enter ends. Returns the name, 0..15 characters, NUL-terminated, in a
// static area that the next call overwrites.
const char* edit_name(int16_t x, int16_t y);
