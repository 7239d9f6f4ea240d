// The geometry of the 320 x 200 play screen: where the board lies, where the
// three number fields stand, the pointer's glide and the mouse range. The
// program only ever runs this one screen size, so these are constants.
#pragma once

#include <cstdint>

// Mouse horizontal units per screen pixel: the driver reports x in 0..639.
constexpr int16_t x_scale = 2;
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
constexpr uint32_t work_buffer_size = 16;

// The mouse range, derived from the screen size in 32 bits and truncated:
// x from max_x * (x_scale * 40) / 320 to max_x * (x_scale * 280) / 320,
// y from max_y * 45 / 200 to max_y * 143 / 200. For 319 x 199 this is
// x 79..558 (screen columns 39..279) and y 44..142: a cell computed from the
// mouse position is always on the board.
constexpr int32_t MOUSE_RANGE_LEFT_PIXELS = 40;
constexpr int32_t MOUSE_RANGE_RIGHT_PIXELS = 280;
constexpr int32_t MOUSE_RANGE_WIDTH_PIXELS = 320;
constexpr int32_t MOUSE_RANGE_TOP_ROWS = 45;
constexpr int32_t MOUSE_RANGE_BOTTOM_ROWS = 143;
constexpr int32_t MOUSE_RANGE_HEIGHT_ROWS = 200;

constexpr int16_t mouse_range_x_min(int16_t max_x)
{
    return static_cast<int16_t>(int32_t{max_x} * (x_scale * MOUSE_RANGE_LEFT_PIXELS) / MOUSE_RANGE_WIDTH_PIXELS);
}
constexpr int16_t mouse_range_x_max(int16_t max_x)
{
    return static_cast<int16_t>(int32_t{max_x} * (x_scale * MOUSE_RANGE_RIGHT_PIXELS) / MOUSE_RANGE_WIDTH_PIXELS);
}
constexpr int16_t mouse_range_y_min(int16_t max_y)
{
    return static_cast<int16_t>(int32_t{max_y} * MOUSE_RANGE_TOP_ROWS / MOUSE_RANGE_HEIGHT_ROWS);
}
constexpr int16_t mouse_range_y_max(int16_t max_y)
{
    return static_cast<int16_t>(int32_t{max_y} * MOUSE_RANGE_BOTTOM_ROWS / MOUSE_RANGE_HEIGHT_ROWS);
}
static_assert(mouse_range_x_min(319) == 79 && mouse_range_x_max(319) == 558);
static_assert(mouse_range_y_min(199) == 44 && mouse_range_y_max(199) == 142);
