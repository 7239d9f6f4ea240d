// The OPL2's status register and timers as a program sees them through
// ports 388h/389h: an AdLib card's detection, each timer's interval to the
// microsecond, the reload after expiry, the masks and the IRQ reset.
#include <ostream>

#include "tests/support/machine_fixture.h"

namespace {

constexpr uint16_t ADDRESS_PORT = 0x388;
constexpr uint16_t DATA_PORT = 0x389;
constexpr uint8_t TIMER_CONTROL = 0x04;
constexpr uint8_t IRQ_RESET = 0x80;

// The data write's moment.
uint64_t write_register(uint8_t reg, uint8_t value)
{
    pc_outb(ADDRESS_PORT, reg);
    pc_outb(DATA_PORT, value);
    return pc_now_us();
}

uint8_t status()
{
    return pc_inb(ADDRESS_PORT);
}

// The status as a read at exactly moment_us sees it (a read takes 1 µs).
uint8_t status_at(uint64_t moment_us)
{
    pc_wait_until_us(moment_us - 1);
    const uint8_t value = status();
    EXPECT_EQ(pc_now_us(), moment_us);
    return value;
}

// The interrupts stay off so that no handler's port access moves the clock
// between the moments a test reads at.
class Opl2Test : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        pc_cli();
    }
};

// The usual test for a card: both timers masked and the flags reset, the
// status 0; Timer 1 started at its shortest interval, then after 100 µs its
// flag and the IRQ; everything reset again, 0. Run on a chip whose flags
// are set from an earlier use, which the masks and the reset must clear.
TEST_F(Opl2Test, AnAdlibCardsDetectionFindsTheChip)
{
    write_register(0x02, 0xFF);
    write_register(0x03, 0xFF);
    write_register(TIMER_CONTROL, 0x03);
    run_for_us(1000);
    ASSERT_EQ(status(), 0xE0) << "both timers expired before the detection";

    write_register(TIMER_CONTROL, 0x60);
    write_register(TIMER_CONTROL, IRQ_RESET);
    EXPECT_EQ(status() & 0xE0, 0x00);
    write_register(0x02, 0xFF);
    write_register(TIMER_CONTROL, 0x21);
    run_for_us(100);
    EXPECT_EQ(status() & 0xE0, 0xC0);
    write_register(TIMER_CONTROL, 0x60);
    write_register(TIMER_CONTROL, IRQ_RESET);
    EXPECT_EQ(status(), 0x00);
}

struct IntervalCase {
    const char* name;
    uint8_t preset_register;
    uint8_t preset;
    uint8_t control;  // start bit, the other timer masked
    uint64_t interval_us;
    uint8_t expired_status;
};
void PrintTo(const IntervalCase& c, std::ostream* os)
{
    *os << c.name;
}

class TimerIntervalTest : public Opl2Test, public ::testing::WithParamInterface<IntervalCase> {};

// 80.457 µs (Timer 1) and 321.83 µs (Timer 2) a step, from the preset up to
// 256, rounded to the µs: the flag is not there a microsecond before.
TEST_P(TimerIntervalTest, TheFlagRisesOneIntervalAfterTheStart)
{
    const IntervalCase& c = GetParam();
    write_register(TIMER_CONTROL, IRQ_RESET);
    write_register(c.preset_register, c.preset);
    const uint64_t start_us = write_register(TIMER_CONTROL, c.control);
    EXPECT_EQ(status_at(start_us + c.interval_us - 1), 0x00);
    EXPECT_EQ(status_at(start_us + c.interval_us), c.expired_status);
    EXPECT_EQ(status_at(start_us + c.interval_us + 5000), c.expired_status) << "the flag stays until a reset";
}

INSTANTIATE_TEST_SUITE_P(Timers, TimerIntervalTest,
                         ::testing::Values(IntervalCase{"timer1_one_step", 0x02, 0xFF, 0x21, 80, 0xC0},
                                           IntervalCase{"timer1_calibration_preset", 0x02, 0x80, 0x21, 10299, 0xC0},
                                           IntervalCase{"timer1_256_steps", 0x02, 0x00, 0x21, 20597, 0xC0},
                                           IntervalCase{"timer2_one_step", 0x03, 0xFF, 0x42, 322, 0xA0},
                                           IntervalCase{"timer2_256_steps", 0x03, 0x00, 0x42, 82388, 0xA0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A timer that expires starts again from its preset at once: after an IRQ
// reset its flag comes back one interval after the expiry, not after the
// reset, for as long as it runs; stopped, it sets nothing more.
TEST_F(Opl2Test, AnExpiredTimerRunsOnUntilStopped)
{
    write_register(0x02, 0xFF);
    const uint64_t start_us = write_register(TIMER_CONTROL, 0x01);
    ASSERT_EQ(status_at(start_us + 80), 0xC0);
    pc_wait_until_us(start_us + 130);
    write_register(TIMER_CONTROL, IRQ_RESET);
    EXPECT_EQ(status(), 0x00);
    EXPECT_EQ(status_at(start_us + 159), 0x00);
    EXPECT_EQ(status_at(start_us + 160), 0xC0);

    write_register(TIMER_CONTROL, IRQ_RESET);
    write_register(TIMER_CONTROL, 0x00);
    EXPECT_EQ(status_at(start_us + 1000), 0x00);
}

// A masked timer's expiry neither shows nor raises the IRQ; the other
// timer's still does, and the IRQ reset clears whatever is set.
TEST_F(Opl2Test, AMaskedTimerStaysHiddenWhileTheOtherShows)
{
    write_register(0x02, 0xFF);
    write_register(0x03, 0xFF);
    const uint64_t start_us = write_register(TIMER_CONTROL, 0x43);  // Timer 1 masked
    EXPECT_EQ(status_at(start_us + 321), 0x00) << "Timer 1 expired, masked";
    EXPECT_EQ(status_at(start_us + 322), 0xA0);
    write_register(TIMER_CONTROL, IRQ_RESET);
    EXPECT_EQ(status(), 0x00);

    write_register(TIMER_CONTROL, 0x63);  // both masked, both running
    run_for_us(1000);
    EXPECT_EQ(status(), 0x00);
}

// Only the status port reads; the data port is not connected for reading.
TEST_F(Opl2Test, TheDataPortReadsTheOpenBus)
{
    write_register(0x02, 0xFF);
    write_register(TIMER_CONTROL, 0x01);
    run_for_us(200);
    EXPECT_EQ(pc_inb(DATA_PORT), 0xFF);
    EXPECT_EQ(status(), 0xC0);
}

}  // namespace
