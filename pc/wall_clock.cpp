// The anchor between virtual time and a host's wall clock (pc/wall_clock.h).
#include "pc/wall_clock.h"

#include <algorithm>

void wall_clock_anchor(WallClock& clock, uint64_t virtual_us, uint64_t wall_us)
{
    clock.anchored = true;
    clock.anchor_virtual_us = virtual_us;
    clock.anchor_wall_us = wall_us;
}

void wall_clock_anchor_if_needed(WallClock& clock, uint64_t virtual_us, uint64_t wall_us)
{
    if (!clock.anchored || virtual_us < clock.anchor_virtual_us)
        wall_clock_anchor(clock, virtual_us, wall_us);
}

void wall_clock_set_pace(WallClock& clock, uint32_t pace, uint64_t wall_us)
{
    if (clock.anchored)
        wall_clock_anchor(clock, wall_clock_virtual_at(clock, wall_us), wall_us);
    clock.pace = pace;
}

uint64_t wall_clock_virtual_at(const WallClock& clock, uint64_t wall_us)
{
    const uint64_t wall_since_us = wall_us > clock.anchor_wall_us ? wall_us - clock.anchor_wall_us : 0;
    return clock.anchor_virtual_us + wall_since_us * clock.pace;
}

uint64_t wall_clock_wall_moment_us(const WallClock& clock, uint64_t virtual_us, uint64_t wall_now_us)
{
    if (!clock.anchored || virtual_us < clock.anchor_virtual_us)
        return wall_now_us;
    if (clock.pace == 0)
        return UINT64_MAX;  // stopped: never
    return clock.anchor_wall_us + (virtual_us - clock.anchor_virtual_us) / clock.pace;
}

bool wall_clock_drop_lag(WallClock& clock, uint64_t deadline_us, uint64_t wall_us)
{
    if (wall_clock_virtual_at(clock, wall_us) <= deadline_us + WALL_CLOCK_MAX_LAG_US)
        return false;
    wall_clock_anchor(clock, deadline_us, wall_us);
    return true;
}

uint64_t wall_clock_hold_back_us(const WallClock& clock, uint64_t virtual_us, uint64_t wall_us)
{
    if (!clock.anchored || virtual_us < clock.anchor_virtual_us)
        return 0;
    const uint64_t due_us = wall_clock_wall_moment_us(clock, virtual_us, wall_us);
    if (due_us <= wall_us + WALL_CLOCK_HOLD_SLACK_US)
        return 0;
    return std::min(due_us - wall_us, WALL_CLOCK_MAX_HOLD_US);
}
