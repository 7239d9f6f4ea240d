#include "rules/scoring.h"

#include <cstdint>
#include <limits>

#include "rules/route.h"

uint32_t elapsed_ms(uint32_t now_tick, uint32_t last_tick)
{
    // The signed 32-bit difference measures a short step across a wrap as
    // short, and a step back (the midnight reset) as long.
    const int32_t difference = static_cast<int32_t>(now_tick - last_tick);
    const uint32_t ticks = difference < 0 ? 0u - static_cast<uint32_t>(difference) : static_cast<uint32_t>(difference);
    const uint64_t ms = uint64_t{ticks} * MS_PER_TICK_NUMERATOR / MS_PER_TICK_DENOMINATOR;
    return ms > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(ms);
}

int32_t speed_points(uint32_t ms)
{
    if (ms <= FAST_PAIR_MAX_MS)
        return FAST_PAIR_POINTS;
    if (ms <= GOOD_PAIR_MAX_MS)
        return GOOD_PAIR_POINTS;
    return 0;
}

int32_t speed_points_for_ticks(uint32_t now_tick, uint32_t last_tick)
{
    return speed_points(elapsed_ms(now_tick, last_tick));
}

int32_t cap_score(int32_t score)
{
    return score > SCORE_CAP ? SCORE_CAP : score;
}

PickOutcome classify_pick(int16_t connect_result)
{
    if (connect_result >= 0)
        return PickOutcome::removed;
    if (connect_result == ROUTE_NONE)
        return PickOutcome::refused;
    return PickOutcome::move_mark;
}
