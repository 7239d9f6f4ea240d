// The anchor between virtual time and a host's wall clock: taken at the
// first wait and again for a new machine, a stall's lost time dropped, and
// what runs ahead held back to its wall moment.
#include <gtest/gtest.h>

#include "pc/wall_clock.h"
#include "tests/support/case_name.h"

namespace {

TEST(WallClock, TheFirstAnchorHoldsUntilVirtualTimeGoesBack)
{
    WallClock clock;
    EXPECT_EQ(wall_clock_wall_moment_us(clock, 5000, 777), 777u) << "not anchored: the wall now";
    wall_clock_anchor_if_needed(clock, 1000, 50000);
    wall_clock_anchor_if_needed(clock, 9000, 90000);  // later: the anchor stays
    EXPECT_EQ(wall_clock_virtual_at(clock, 60000), 11000u);
    EXPECT_EQ(wall_clock_wall_moment_us(clock, 11000, 0), 60000u);
    EXPECT_EQ(wall_clock_wall_moment_us(clock, 500, 42), 42u) << "before the anchor: the wall now";
    wall_clock_anchor_if_needed(clock, 500, 70000);  // a new machine
    EXPECT_EQ(wall_clock_virtual_at(clock, 70000), 500u);
}

TEST(WallClock, AStallBeyondTheLimitIsDroppedAndAShorterOneRunThrough)
{
    WallClock clock;
    wall_clock_anchor(clock, 0, 1000000);
    // The wall has reached exactly the limit past the deadline: kept.
    EXPECT_FALSE(wall_clock_drop_lag(clock, 100000, 1000000 + 100000 + WALL_CLOCK_MAX_LAG_US));
    EXPECT_EQ(wall_clock_virtual_at(clock, 1400000), 400000u);
    // One microsecond more: the deadline becomes the wall's moment now.
    EXPECT_TRUE(wall_clock_drop_lag(clock, 100000, 1000000 + 100000 + WALL_CLOCK_MAX_LAG_US + 1));
    EXPECT_EQ(wall_clock_virtual_at(clock, 1000000 + 100000 + WALL_CLOCK_MAX_LAG_US + 1), 100000u);
}

struct HoldCase {
    const char* name;
    uint64_t virtual_us;
    uint64_t wall_us;
    uint64_t hold_us;
};

class WallClockHoldTest : public ::testing::TestWithParam<HoldCase> {};

TEST_P(WallClockHoldTest, WhatRunsAheadIsHeldBackToItsWallMoment)
{
    WallClock clock;
    wall_clock_anchor(clock, 2000, 50000);
    EXPECT_EQ(wall_clock_hold_back_us(clock, GetParam().virtual_us, GetParam().wall_us), GetParam().hold_us);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, WallClockHoldTest,
    ::testing::Values(HoldCase{"within the slack", 4000, 50000, 0}, HoldCase{"just past the slack", 4001, 50000, 2001},
                      HoldCase{"behind the wall", 3000, 60000, 0}, HoldCase{"before the anchor", 1000, 40000, 0},
                      HoldCase{"a retrace ahead", 16000, 50000, 14000},
                      HoldCase{"one hold is at most the longest", 902000, 50000, WALL_CLOCK_MAX_HOLD_US}),
    NamedCaseName{});

// A replay watched at 8x, paused, then at 1x again: the virtual moment the
// wall has reached never jumps at a change of pace, and the wall moments of
// later instants follow the new pace.
TEST(WallClock, APaceChangesTheWallsSpeedNeverTheVirtualMomentReached)
{
    WallClock clock;
    wall_clock_anchor(clock, 1000, 100000);
    wall_clock_set_pace(clock, 8, 110000);
    EXPECT_EQ(wall_clock_virtual_at(clock, 110000), 11000u);
    EXPECT_EQ(wall_clock_virtual_at(clock, 120000), 91000u);
    EXPECT_EQ(wall_clock_wall_moment_us(clock, 171000, 0), 130000u);
    EXPECT_EQ(wall_clock_hold_back_us(clock, 91000 + 8 * 5000, 120000), 5000u) << "held back in wall time";
    wall_clock_set_pace(clock, 0, 120000);
    EXPECT_EQ(wall_clock_virtual_at(clock, 900000), 91000u) << "paused: time stands";
    EXPECT_EQ(wall_clock_hold_back_us(clock, 95000, 900000), WALL_CLOCK_MAX_HOLD_US);
    wall_clock_set_pace(clock, 1, 900000);
    EXPECT_EQ(wall_clock_virtual_at(clock, 901000), 92000u);
}

TEST(WallClock, APaceSetBeforeTheFirstAnchorHoldsFromIt)
{
    WallClock clock;
    wall_clock_set_pace(clock, 2, 5000);
    wall_clock_anchor_if_needed(clock, 0, 10000);
    EXPECT_EQ(wall_clock_virtual_at(clock, 11000), 2000u);
}

TEST(WallClock, NothingIsHeldBackBeforeTheFirstAnchor)
{
    EXPECT_EQ(wall_clock_hold_back_us(WallClock{}, 900000, 0), 0u);
}

}  // namespace
