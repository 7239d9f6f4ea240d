// The console: the BIOS buffer of 15 keys, extended keys as 0 then the scan
// code, and the typematic repeat of the key held down.
#include <string>
#include <vector>

#include "tests/support/machine_fixture.h"

namespace {

// Feeds key presses in from the host side and reads them back through the console calls a program
// uses. A press puts bytes in the buffer at once, and a key held down adds repeats as virtual time
// passes, which happens in pc_idle, run_for_us or a waiting pc_getch but not in pc_kbhit. Tests
// therefore release their keys when they want a fixed number of bytes.
class ConsoleTest : public MachineTest {};

// Takes only what is waiting now, since polling lets no time pass and so no new repeat comes in.
std::vector<uint8_t> drain()
{
    std::vector<uint8_t> bytes;
    while (pc_kbhit())
        bytes.push_back(pc_getch());
    return bytes;
}

TEST_F(ConsoleTest, BufferHoldsFifteenKeysAndDropsTheRest)
{
    for (int i = 0; i < 20; ++i) {
        host_key_down(static_cast<uint16_t>(i), static_cast<uint8_t>('a' + i), 0);
        // Released at once, so that no repeats mix with the 20 presses. The kept ones are 'a' to
        // 'o'.
        host_key_up(static_cast<uint16_t>(i));
    }
    const auto bytes = drain();
    ASSERT_EQ(bytes.size(), 15u);
    EXPECT_EQ(bytes.front(), 'a');
    EXPECT_EQ(bytes.back(), 'a' + 14);
}

TEST_F(ConsoleTest, ExtendedKeyArrivesAsZeroThenScanCode)
{
    host_key_down(1, 0, 59);  // F1
    host_key_up(1);
    host_key_down(2, 13, 28);  // Enter
    host_key_up(2);
    // Enter has a character code, so its scan code 28 is not delivered.
    EXPECT_EQ(drain(), (std::vector<uint8_t>{0, 59, 13}));
}

TEST_F(ConsoleTest, KbhitNeverLetsTimePass)
{
    const uint64_t t = pc_now_us();
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(pc_kbhit());
    EXPECT_EQ(pc_now_us(), t);
}

TEST_F(ConsoleTest, GetchIdlesUntilARepeatArrives)
{
    host_key_down(1, 'x', 45);
    EXPECT_EQ(pc_getch(), 'x');
    const uint64_t t = pc_now_us();
    EXPECT_EQ(pc_getch(), 'x');  // the first repeat, after the power-on delay of 500 ms
    EXPECT_EQ(pc_now_us() - t, 500000u);
    host_key_up(1);
}

struct TypematicCase {
    uint8_t delay_code;
    uint8_t rate_code;
    uint64_t delay_us;
    double chars_per_second;
};
void PrintTo(const TypematicCase& c, std::ostream* os)
{
    *os << "delay code " << int{c.delay_code} << " rate code " << int{c.rate_code} << ": " << c.delay_us << " us, "
        << c.chars_per_second << " chars/s";
}

// ConsoleTest already is a test class, so only the parameter interface is added; TestWithParam
// would bring in a second test base.
class TypematicTest : public ConsoleTest, public ::testing::WithParamInterface<TypematicCase> {};

TEST_P(TypematicTest, RepeatsAfterTheDelayAtTheRate)
{
    const TypematicCase c = GetParam();
    pc_set_typematic(c.delay_code, c.rate_code);
    const uint64_t pressed = pc_now_us();
    host_key_down(7, 'r', 19);
    std::vector<uint64_t> times;
    // Collects the press itself and 11 repeats. The buffer is emptied before each idle, so every
    // time noted is that of the key's arrival.
    while (times.size() < 12) {
        while (pc_kbhit()) {
            pc_getch();
            times.push_back(pc_now_us() - pressed);
        }
        pc_idle();
    }
    host_key_up(7);
    EXPECT_EQ(times[0], 0u);
    EXPECT_EQ(times[1], c.delay_us);
    // From the first repeat to the eleventh is ten periods, which evens out rounding to whole
    // microseconds.
    const double period_us = static_cast<double>(times[11] - times[1]) / 10.0;
    EXPECT_NEAR(1e6 / period_us, c.chars_per_second, 0.1);
    // Released: no more repeats.
    drain();
    // Longer than the longest delay, 1 s, and the slowest period, 500 ms, so a repeat still
    // running would show.
    run_for_us(2 * US_PER_SECOND);
    EXPECT_FALSE(pc_kbhit());
}

INSTANTIATE_TEST_SUITE_P(Codes, TypematicTest,
                         ::testing::Values(TypematicCase{0, 0, 250000, 30.0}, TypematicCase{2, 6, 750000, 17.1},
                                           TypematicCase{1, 11, 500000, 10.9}, TypematicCase{3, 31, 1000000, 2.0}),
                         [](const ::testing::TestParamInfo<TypematicCase>& info) {
                             return "delay" + std::to_string(info.param.delay_code) + "_rate" +
                                 std::to_string(info.param.rate_code);
                         });

TEST_F(ConsoleTest, ReleasingAnotherKeyKeepsTheHeldOneRepeating)
{
    pc_set_typematic(0, 0);
    host_key_down(1, 'a', 30);
    host_key_down(2, 'b', 48);
    host_key_up(1);
    // Past the 250 ms delay, so the later key 'b' has repeated although 'a' was released
    // meanwhile.
    run_for_us(300000);
    host_key_up(2);
    const auto bytes = drain();
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 'a');
    EXPECT_EQ(bytes.back(), 'b');
}

}  // namespace
