// The geometry of the 320 x 200 play screen: where the board lies, where the
// three number fields stand and the pointer's glide; the mouse's units and
// range come from devices/mouse_range.h. The program only ever runs this one
// screen size, so these are constants.
#pragma once

#include <cstdint>

#include "devices/mouse_range.h"

// Top-left corner of the cell in row 0, column 0, and the size of a cell;
// the board covers x 32..287 and y 36..155.
constexpr int16_t board_x = 32;
constexpr int16_t board_y = 36;
constexpr int16_t cell_w = 16;
constexpr int16_t cell_h = 20;
// Advance from one digit of a number field to the next.
constexpr int16_t digit_step = 8;
// First digits of the time (3 digits), score and highscore (5 digits) fields.
constexpr int16_t time_x = 265;
constexpr int16_t time_y = 6;
constexpr int16_t score_x = 1;
constexpr int16_t score_y = 193;
constexpr int16_t highscore_x = 281;
constexpr int16_t highscore_y = 193;
constexpr int TIME_DIGITS = 3;
constexpr int SCORE_DIGITS = 5;
// Milliseconds between one-pixel steps of the pointer gliding to a cell.
constexpr uint16_t pointer_step_delay = 10;
// Left edge of the headline on the stage-result screens.
constexpr int16_t result_x = 70;
