// The game port: one-shot durations that follow the stick, and the buttons.
#include <string>

#include "tests/support/game_port_timing.h"
#include "tests/support/machine_fixture.h"

namespace {

// Reads the game port at 0x201 with a stick connected through the options. A write to the port
// starts the axis one-shots, whose bits in the low half stay set for a time that depends on the
// stick; the high half shows the buttons, inverted. The last test starts its own machine, because
// it needs the port without a stick.
class GamePortTest : public MachineTest {
protected:
    HostOptions options() override
    {
        HostOptions o;
        o.joystick = true;
        return o;
    }
};

struct StickCase {
    int permille;
    uint64_t expected_us;
};
void PrintTo(const StickCase& c, std::ostream* os)
{
    *os << c.permille << " permille lasts " << c.expected_us << " us";
}

class StickTimingTest : public GamePortTest, public ::testing::WithParamInterface<StickCase> {};

TEST_P(StickTimingTest, AxisOneShotLastsAsTheStickSays)
{
    const StickCase c = GetParam();
    // The axes get opposite values, so reading the wrong one fails except at the centre.
    host_joystick_stick(c.permille, -c.permille);
    EXPECT_NEAR(static_cast<double>(one_shot_us(0x01)), static_cast<double>(c.expected_us), 1.0);
    host_joystick_stick(-c.permille, c.permille);
    EXPECT_NEAR(static_cast<double>(one_shot_us(0x02)), static_cast<double>(c.expected_us), 1.0);
}

// Each permille adds 0.556 µs to the 576 of the centre: 500 gives 576 + 278 = 854. A position of
// 5000 is held to the end of the range, 1132.
INSTANTIATE_TEST_SUITE_P(Positions, StickTimingTest,
                         ::testing::Values(StickCase{0, 576}, StickCase{-1000, 20}, StickCase{1000, 1132},
                                           StickCase{500, 854}, StickCase{5000, 1132}),
                         [](const ::testing::TestParamInfo<StickCase>& info) {
                             const int p = info.param.permille;
                             // A minus sign is not allowed in a test name, so the sign is spelled
                             // out.
                             return (p < 0 ? "minus" : "plus") + std::to_string(p < 0 ? -p : p);
                         });

TEST_F(GamePortTest, ButtonsReadZeroWhilePressedAndStickBIsAbsent)
{
    EXPECT_EQ(pc_inb(0x201), 0xF0);
    host_joystick_button(1, true);
    EXPECT_EQ(pc_inb(0x201), 0xE0);
    host_joystick_button(2, true);
    EXPECT_EQ(pc_inb(0x201), 0xC0);
    host_joystick_button(1, false);
    // Bit 4 is set again for the released button 1, while bit 5 stays clear for button 2.
    EXPECT_EQ(pc_inb(0x201) & 0x30, 0x10);
    pc_outb(0x201, 0);
    EXPECT_EQ(pc_inb(0x201) & 0x0F, 0x03);  // B's axes never answer
}

TEST(GamePortAbsent, NothingConnectedReadsAllOnes)
{
    ASSERT_TRUE(machine_start_for_test());
    pc_outb(0x201, 0);
    EXPECT_EQ(pc_inb(0x201), 0xFF);
    host_joystick_connect(true);
    EXPECT_EQ(pc_inb(0x201) & 0xF0, 0xF0);
    machine_shutdown_for_test();
}

}  // namespace
