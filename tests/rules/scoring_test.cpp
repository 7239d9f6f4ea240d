// The scoring rules: speed points by the tick distance, the score cap, and
// the three outcomes of a second pick.
#include <gtest/gtest.h>

#include "rules/route.h"
#include "rules/scoring.h"

namespace {

TEST(SpeedPoints, ByTicksSinceThePreviousPair)
{
    struct Case {
        uint32_t last_tick;
        uint32_t now_tick;
        uint32_t ms;
        int32_t points;
    };
    const Case cases[] = {
        {1000, 1000, 0, 24},
        {1000, 1027, 1483, 24},                // 27 ticks, the last of 24 points
        {1000, 1028, 1538, 11},                // 28 ticks
        {1000, 1054, 2967, 11},                // 54 ticks, the last of 11 points
        {1000, 1055, 3021, 0},                 // 55 ticks
        {1000, 1000 + 728, 40000, 0},          // a 40 s gap
        {0, 65536 + 10, 3601428, 0},           // not compared in 16 bits
        {0xFFFFFFF0u, 0x0000000Au, 1428, 24},  // the 32-bit count wraps: 26 ticks
        {1020, 1000, 1098, 24},                // taken as a distance either way
        {0, 0x7FFFFFFFu, 4294967295u, 0},      // hours: saturates, never wraps to points
    };
    for (const Case& c : cases) {
        EXPECT_EQ(elapsed_ms(c.now_tick, c.last_tick), c.ms) << c.last_tick << " -> " << c.now_tick;
        EXPECT_EQ(speed_points_for_ticks(c.now_tick, c.last_tick), c.points) << c.last_tick << " -> " << c.now_tick;
    }
}

TEST(SpeedPoints, StageStartGivesNothingForTheFirstPair)
{
    // At stage start the last pair is set 100 ticks back.
    const uint32_t start = 5000;
    EXPECT_EQ(speed_points_for_ticks(start, start - 100), 0);
}

TEST(SpeedPoints, MillisecondBoundaries)
{
    EXPECT_EQ(speed_points(1500), 24);
    EXPECT_EQ(speed_points(1501), 11);
    EXPECT_EQ(speed_points(3000), 11);
    EXPECT_EQ(speed_points(3001), 0);
}

TEST(Score, IsCappedAt99999)
{
    EXPECT_EQ(cap_score(99990 + 24), 99999);
    EXPECT_EQ(cap_score(99999), 99999);
    EXPECT_EQ(cap_score(12345), 12345);
    EXPECT_EQ(cap_score(0), 0);
}

TEST(SecondPick, OutcomeFollowsTheConnectionResult)
{
    EXPECT_EQ(classify_pick(ROUTE_NOT_PAIR), PickOutcome::move_mark);
    EXPECT_EQ(classify_pick(ROUTE_NONE), PickOutcome::refused);
    EXPECT_EQ(classify_pick(0), PickOutcome::removed);
    EXPECT_EQ(classify_pick(MAX_ROUTE_CELLS), PickOutcome::removed);
}

}  // namespace
