// The scoring rules of an ordinary stage, as plain functions: the speed
// points of a removed pair, the score cap, and what a second pick does.
#pragma once

#include <cstdint>

constexpr int32_t SCORE_CAP = 99999;
constexpr int32_t FAST_PAIR_POINTS = 24;
constexpr int32_t GOOD_PAIR_POINTS = 11;
constexpr uint32_t FAST_PAIR_MAX_MS = 1500;
constexpr uint32_t GOOD_PAIR_MAX_MS = 3000;
// Ticks of the 18.2 Hz system clock, converted as ticks * 10000 / 182.
constexpr uint32_t MS_PER_TICK_NUMERATOR = 10000;
constexpr uint32_t MS_PER_TICK_DENOMINATOR = 182;

// Milliseconds between two readings of the system tick count: the distance
// |now - last| taken in full 32 bits (a wrap of the count costs nothing),
// times 10000 / 182, truncated. Saturates rather than wrapping for gaps of
// hours, so an idle player never earns speed points by overflow.
uint32_t elapsed_ms(uint32_t now_tick, uint32_t last_tick);

// 24, 11 or 0 points for a pair removed `ms` after the previous one.
int32_t speed_points(uint32_t ms);

// The score as the game keeps it: never more than 99999.
int32_t cap_score(int32_t score);

// What a second pick does, from the result of try_connect.
enum class PickOutcome : uint8_t {
    move_mark,  // -2: not a pair; the mark moves to the picked stone
    refused,    // -1: covered or no route; "No Way  !"
    removed,    // >= 0: the pair goes, its route has that many cells
};
PickOutcome classify_pick(int16_t connect_result);

// ---- for tests only ---------------------------------------------------------
// Speed points straight from the two tick counts.
int32_t speed_points_for_ticks(uint32_t now_tick, uint32_t last_tick);
