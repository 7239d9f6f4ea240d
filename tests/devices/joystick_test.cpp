// The joystick module on the real headless game port: axis readings timed
// against PIT channel 0, the calibration, the dead zones and the cursor keys,
// and a stick pulled out during play.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "devices/joystick.h"
#include "devices/keyboard.h"
#include "pc/host.h"
#include "rules/game_state.h"
#include "tests/support/machine_fixture.h"

namespace {

// Fixture for tests that drive a simulated stick through the host_joystick calls and read it back
// through the joystick module. The calibration lives in the global game state, so that state is
// reset for each test, and no centre, dead zone or presence flag carries over from an earlier one.
class JoystickTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        game = GameState{};
    }
    HostOptions options() override
    {
        HostOptions o;
        o.joystick = true;
        return o;
    }
};

// The stick position (permille, scanned from left to right) at which the
// horizontal axis reads `target` on every one of several readings.
std::optional<int> stick_x_for_reading(uint16_t target)
{
    // Tries the positions one permille at a time and stops at the first steady one. Near the
    // border between two units the reading can differ by one from call to call, so a single match
    // is not enough. The stick is left at the position found, which the caller relies on, with the
    // other axis centred. If nothing matches, it ends at the far right.
    for (int permille = -1000; permille <= 1000; ++permille) {
        host_joystick_stick(permille, 0);
        bool steady = true;
        for (int i = 0; i < 5 && steady; ++i)
            steady = joy_x() == target;
        if (steady)
            return permille;
    }
    return std::nullopt;
}

std::optional<int> stick_y_for_reading(uint16_t target)
{
    // The same search from top to bottom, with the horizontal axis held at the centre.
    for (int permille = -1000; permille <= 1000; ++permille) {
        host_joystick_stick(0, permille);
        bool steady = true;
        for (int i = 0; i < 5 && steady; ++i)
            steady = joy_y() == target;
        if (steady)
            return permille;
    }
    return std::nullopt;
}

// The game port's one-shots last 20 µs to 1132 µs; in units of 16 PIT counts
// (6.7 µs) that is about 3 to 169, with a centred stick near 86, far below
// the 1279 reads after which an axis counts as not answering.
struct ReadingCase {
    // The position is used for both axes, and both bounds are inclusive.
    int permille;
    uint16_t low;
    uint16_t high;
};
void PrintTo(const ReadingCase& c, std::ostream* os)
{
    *os << c.permille << " permille reads " << c.low << " to " << c.high;
}

class AxisReadingTest : public JoystickTest, public ::testing::WithParamInterface<ReadingCase> {};

TEST_P(AxisReadingTest, ReadsInUnitsOfSixteenTimerCountsOnBothAxes)
{
    const ReadingCase c = GetParam();
    host_joystick_stick(c.permille, c.permille);
    const uint16_t x = joy_x();
    const uint16_t y = joy_y();
    EXPECT_GE(x, c.low);
    EXPECT_LE(x, c.high);
    EXPECT_GE(y, c.low);
    EXPECT_LE(y, c.high);
}

TEST_P(AxisReadingTest, ReadsTheSameWhileTheMusicRunsTheTimerFourTimesFaster)
{
    const ReadingCase c = GetParam();
    host_joystick_stick(c.permille, c.permille);
    const uint16_t normal = joy_x();
    // A divisor of 0x4000 is a quarter of the counter's full 0x10000 range, so the counter reloads
    // four times as often. The length of a count does not change, and so the reading must not
    // either.
    out_word_divisor(0x40, 0x36, 0x4000);
    // Many readings, so that some of them straddle the counter's wrap.
    for (int i = 0; i < 200; ++i) {
        const uint16_t fast = joy_x();
        // One unit of play either way allows for where the one-shot begins within a unit: a normal
        // reading of 86 accepts 85 to 87. A wrap handled wrongly would miss by far more.
        ASSERT_GE(fast + 1, normal);
        ASSERT_LE(fast, normal + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, AxisReadingTest,
                         ::testing::Values(ReadingCase{-1000, 2, 4}, ReadingCase{0, 85, 87},
                                           ReadingCase{1000, 167, 170}),
                         [](const ::testing::TestParamInfo<ReadingCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // sign is spelled out: -1000 becomes minus1000 and 0 becomes plus0.
                             const int p = info.param.permille;
                             return (p < 0 ? "minus" : "plus") + std::to_string(p < 0 ? -p : p);
                         });

TEST_F(JoystickTest, AnAxisReadingStopsAtTheFirstPortReadThatShowsTheOneShotEnded)
{
    // At the far end the horizontal one-shot lasts its full 1132 µs, and the vertical one lasts no
    // longer, so waiting for the others adds almost nothing. The 20 µs on top are all that the
    // remaining port accesses may cost.
    host_joystick_stick(1000, 1000);
    const uint64_t t0 = pc_now_us();
    joy_x();
    // Latch and two count reads, the firing write, ~1132 polls, the latch
    // again, and the rest wait that finds every one-shot already ended.
    EXPECT_LT(pc_now_us() - t0, 1132u + 20u);
}

TEST_F(JoystickTest, WithoutAStickAReadingGivesUpAfterTwiceTheReadLimit)
{
    host_joystick_connect(false);
    const uint64_t t0 = pc_now_us();
    EXPECT_EQ(joy_x(), JOY_NO_ANSWER);
    EXPECT_EQ(joy_y(), JOY_NO_ANSWER);
    // Two readings were timed, one per axis, hence the division. A reading without an answer uses
    // up the read limit twice, and fewer than 10 µs are left for everything else.
    const uint64_t per_reading_us = (pc_now_us() - t0) / 2;
    EXPECT_GE(per_reading_us, 2u * JOY_MAX_POLLS);
    EXPECT_LT(per_reading_us, 2u * JOY_MAX_POLLS + 10u);
    EXPECT_EQ(joy_buttons(), 0) << "the buttons of a missing port read as released";
}

TEST_F(JoystickTest, InterruptsAreOnAgainAfterAReading)
{
    // Interrupts are off beforehand, so this shows that a reading switches them on rather than
    // restoring the earlier state. A caller cannot keep them off across joy_x().
    pc_cli();
    joy_x();
    EXPECT_TRUE(pc_interrupts_enabled());
}

TEST_F(JoystickTest, ButtonsAreBitZeroAndBitOne)
{
    EXPECT_EQ(joy_buttons(), 0);
    // The host numbers the buttons from 1, the result's bits from 0. The steps also show that
    // pressing or releasing one button leaves the other's bit alone.
    host_joystick_button(1, true);
    EXPECT_EQ(joy_buttons(), JOY_BUTTON_1);
    host_joystick_button(2, true);
    EXPECT_EQ(joy_buttons(), JOY_BUTTON_1 | JOY_BUTTON_2);
    host_joystick_button(1, false);
    EXPECT_EQ(joy_buttons(), JOY_BUTTON_2);
}

TEST_F(JoystickTest, CalibrationTakesTheRestingPositionAsCentreWithADeadZoneOfAThird)
{
    // A resting position off the centre, and different on each axis, would expose a fixed centre
    // or swapped axes.
    host_joystick_stick(-400, 300);
    const int16_t rest_x = static_cast<int16_t>(joy_x());
    const int16_t rest_y = static_cast<int16_t>(joy_y());
    joy_calibrate();
    EXPECT_EQ(game.joy_present, 1);
    // The calibration takes its own readings, which may differ by one unit from those above.
    EXPECT_NEAR(game.joy_centre_x, rest_x, 1);
    EXPECT_NEAR(game.joy_centre_y, rest_y, 1);
    // The dead zone follows from the stored centre by integer division, so a centre of 86 gives
    // 28.
    EXPECT_EQ(game.joy_dead_x, game.joy_centre_x / 3);
    EXPECT_EQ(game.joy_dead_y, game.joy_centre_y / 3);
    const JoyCursorKeys keys = joy_cursor_keys();
    EXPECT_EQ(keys.horizontal, 0);
    EXPECT_EQ(keys.vertical, 0);
}

TEST_F(JoystickTest, ACalibrationWithoutAnswerClearsPresenceAndKeepsTheOldCentre)
{
    // The first calibration has to succeed, or there would be no old centre to keep.
    joy_calibrate();
    ASSERT_EQ(game.joy_present, 1);
    const GameState before = game;
    host_joystick_connect(false);
    joy_calibrate();
    EXPECT_EQ(game.joy_present, 0);
    EXPECT_EQ(game.joy_centre_x, before.joy_centre_x);
    EXPECT_EQ(game.joy_centre_y, before.joy_centre_y);
    EXPECT_EQ(game.joy_dead_x, before.joy_dead_x);
    EXPECT_EQ(game.joy_dead_y, before.joy_dead_y);
}

// Readings relative to the calibrated centre: the edge of the dead zone is
// still rest, one unit beyond it is a key.
struct EdgeCase {
    // With a centre of 86 and a dead zone of 28, the right edge reads 114 and one unit beyond it
    // 115; on the left they are 58 and 57.
    const char* name;
    bool horizontal;
    int dead_zones;  // -1 below the centre, +1 above
    int units_beyond;
    KeyCode expected;
};
void PrintTo(const EdgeCase& c, std::ostream* os)
{
    *os << c.name << " gives key " << c.expected;
}

class DeadZoneEdgeTest : public JoystickTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(DeadZoneEdgeTest, TheEdgeIsRestAndOneUnitBeyondIsAKey)
{
    const EdgeCase c = GetParam();
    // Calibrate while the stick still rests: the target is computed from this centre and dead
    // zone, and the search below moves the stick.
    joy_calibrate();
    const int centre = c.horizontal ? game.joy_centre_x : game.joy_centre_y;
    const int dead = c.horizontal ? game.joy_dead_x : game.joy_dead_y;
    const auto target = static_cast<uint16_t>(centre + c.dead_zones * (dead + c.units_beyond));
    const std::optional<int> permille = c.horizontal ? stick_x_for_reading(target) : stick_y_for_reading(target);
    ASSERT_TRUE(permille.has_value()) << "no stick position reads " << target;
    // The search left the stick on the target reading, so this call judges exactly that position.
    const JoyCursorKeys keys = joy_cursor_keys();
    EXPECT_EQ(c.horizontal ? keys.horizontal : keys.vertical, c.expected);
    // The other axis still stands at its centre and must not give a key of its own.
    EXPECT_EQ(c.horizontal ? keys.vertical : keys.horizontal, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, DeadZoneEdgeTest,
    ::testing::Values(EdgeCase{"RightEdge", true, 1, 0, 0}, EdgeCase{"RightBeyond", true, 1, 1, KEY_RIGHT},
                      EdgeCase{"LeftEdge", true, -1, 0, 0}, EdgeCase{"LeftBeyond", true, -1, 1, KEY_LEFT},
                      EdgeCase{"DownEdge", false, 1, 0, 0}, EdgeCase{"DownBeyond", false, 1, 1, KEY_DOWN},
                      EdgeCase{"UpEdge", false, -1, 0, 0}, EdgeCase{"UpBeyond", false, -1, 1, KEY_UP}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

TEST_F(JoystickTest, UpAndRightTogetherGiveBothKeysHorizontalFirst)
{
    joy_calibrate();
    // Negative vertical positions are up, just as negative horizontal ones are left.
    host_joystick_stick(1000, -1000);
    const JoyCursorKeys keys = joy_cursor_keys();
    // The plain numbers pin the key codes themselves: a changed KEY_RIGHT or KEY_UP fails here,
    // while the edge cases, which compare by name, would still pass.
    EXPECT_EQ(keys.horizontal, 333);
    EXPECT_EQ(keys.vertical, 328);
    EXPECT_EQ(game.joy_present, 1);
}

TEST_F(JoystickTest, AStickPulledOutGivesNoKeyAndCountsAsAbsentUntilCalibratedAgain)
{
    joy_calibrate();
    ASSERT_EQ(game.joy_present, 1);
    host_joystick_connect(false);
    // JOY_NO_ANSWER has to be recognised before it is compared with the dead zone. This call also
    // clears the presence flag by itself, without a new calibration.
    const JoyCursorKeys keys = joy_cursor_keys();
    EXPECT_EQ(keys.horizontal, 0) << "no answer is not a push to the left";
    EXPECT_EQ(keys.vertical, 0) << "no answer is not a push upwards";
    EXPECT_EQ(game.joy_present, 0);
    host_joystick_connect(true);
    // Calibrate before moving the stick. At -1000 the resting reading would be about 3, the far
    // left would become the centre, and the push below would give no key.
    joy_calibrate();
    EXPECT_EQ(game.joy_present, 1);
    host_joystick_stick(-1000, 0);
    EXPECT_EQ(joy_cursor_keys().horizontal, KEY_LEFT);
}

}  // namespace
