// The mouse's units against the 320 x 200 screen: the driver's x runs twice
// as fine as the screen's columns, and the range the game gives the driver
// keeps every position on the board. The pointer (pointer_follow) and
// the game's start-up both need it, so it sits here, below both.
#pragma once

#include <cstdint>

// Mouse horizontal units per screen pixel: the driver reports x in 0..639.
constexpr int16_t x_scale = 2;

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
