// The VGA: the DAC ports, video modes, the 70.086 Hz retrace and the polling
// rule that lets a retrace wait sleep instead of spinning.
#include "tests/support/machine_fixture.h"

namespace {

// Adds nothing to the machine fixture. The tests drive the VGA through its ports and time it with
// the machine's own microsecond clock.
class VgaTest : public MachineTest {};

TEST_F(VgaTest, DacWritesAutoIncrementAndReadBackMaskedToSixBits)
{
    pc_outb(0x3C8, 254);
    // Two entries of three components: 254 takes 1, 2, 3 and 255 takes the rest. Only the low six
    // bits survive, so 0xFF reads back as 0x3F and 0x40 as 0.
    const uint8_t values[] = {1, 2, 3, 0xFF, 0x40, 0x3F};
    for (uint8_t v : values)
        pc_outb(0x3C9, v);
    pc_outb(0x3C7, 254);
    const uint8_t expected[] = {1, 2, 3, 0x3F, 0x00, 0x3F};
    for (uint8_t e : expected)
        EXPECT_EQ(pc_inb(0x3C9), e);
    EXPECT_EQ(machine_dac_rgb6()[255 * 3], 0x3F);
}

TEST_F(VgaTest, DacIndexWrapsFrom255To0)
{
    pc_outb(0x3C8, 255);
    // 10 to 12 fill entry 255; 13 to 15 land in entry 0.
    for (int i = 0; i < 6; ++i)
        pc_outb(0x3C9, static_cast<uint8_t>(10 + i));
    EXPECT_EQ(machine_dac_rgb6()[0], 13);
    EXPECT_EQ(machine_dac_rgb6()[2], 15);
}

TEST_F(VgaTest, PowerOnDacIsBlackAndModeThirteenClearsTheFrame)
{
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ(machine_dac_rgb6()[i], 0);
    pc_set_video_mode(0x13);
    pc_frame_buffer()[1234] = 7;
    // Setting the mode already in force must clear the frame too.
    pc_set_video_mode(0x13);
    EXPECT_EQ(pc_frame_buffer()[1234], 0);
    EXPECT_EQ(pc_video_mode(), 0x13);
    pc_set_video_mode(0x03);
    EXPECT_EQ(pc_video_mode(), 0x03);
}

// Waits for the start of the next retrace the way the palette code does.
void wait_retrace_start()
{
    // Lets a retrace already under way finish first; otherwise a call made during one would return
    // at once, not at a start.
    while (pc_inb(0x3DA) & 0x08) {
    }
    while (!(pc_inb(0x3DA) & 0x08)) {
    }
}

TEST_F(VgaTest, RetraceStartsEvery14268MicrosecondsAndLasts1000)
{
    wait_retrace_start();
    const uint64_t first = pc_now_us();
    while (pc_inb(0x3DA) & 0x08) {
    }
    const uint64_t retrace_us = pc_now_us() - first;
    EXPECT_NEAR(static_cast<double>(retrace_us), 1000.0, 2.0);
    for (int i = 0; i < 70; ++i)
        wait_retrace_start();
    // 70 frames at 70.086 Hz
    EXPECT_NEAR(static_cast<double>(pc_now_us() - first), 70 * 1e6 / 70.086, 2.0);
}

TEST_F(VgaTest, StatusShowsRetraceAndBlankingTogetherOnly)
{
    for (int i = 0; i < 2000; ++i) {
        const uint8_t v = pc_inb(0x3DA);
        ASSERT_TRUE(v == 0x00 || v == 0x09) << int(v);
    }
}

// Counts only the reads that keep a loop going, not the one that ends it.
int port_reads = 0;
TEST_F(VgaTest, AFadeOfEightyFourRetraceWaitsTakesAboutASecondAndFewReads)
{
    const uint64_t start = pc_now_us();
    port_reads = 0;
    for (int i = 0; i < 84; ++i) {
        while (pc_inb(0x3DA) & 0x08)
            ++port_reads;
        while (!(pc_inb(0x3DA) & 0x08))
            ++port_reads;
    }
    const double seconds = static_cast<double>(pc_now_us() - start) / 1e6;
    // The first wait begins anywhere in a frame, so the total may fall short of 84 periods by up
    // to one, about 0.0143 s.
    EXPECT_NEAR(seconds, 84 / 70.086, 0.015);
    // Each wait costs a handful of reads, not thousands of spins.
    EXPECT_LT(port_reads, 84 * 8);
}

TEST_F(VgaTest, APollingLoopSeesEveryRetraceStartOnce)
{
    const uint64_t start = pc_now_us();
    int starts = 0;
    uint8_t last = pc_inb(0x3DA);
    while (pc_now_us() - start < 10 * US_PER_SECOND) {
        const uint8_t v = pc_inb(0x3DA);
        // Counts rising edges only, so several reads within one retrace count once. Ten seconds
        // hold 700.86 periods, hence 700 or 701 starts.
        if ((v & 0x08) && !(last & 0x08))
            ++starts;
        last = v;
    }
    EXPECT_NEAR(starts, 701, 1);
}

}  // namespace

namespace {

uint64_t tick_seen_at_us = 0;
void recording_timer()
{
    tick_seen_at_us = pc_now_us();
    // End of interrupt to the interrupt controller, which otherwise holds back further timer
    // interrupts.
    pc_outb(0x20, 0x20);
}

TEST_F(VgaTest, ARetraceWaitWakesForTheTimerAtItsMoment)
{
    pc_set_vector(INT_TIMER, recording_timer);
    // Stops between the first tick and the second, due near 109851 µs, so the recorded time is the
    // first tick's.
    while (pc_now_us() < 60000)
        pc_inb(0x3DA);
    // The first tick is due at 65536 / 1193182 s = 54925.4 µs.
    EXPECT_GE(tick_seen_at_us, 54926u);
    EXPECT_LE(tick_seen_at_us, 54927u);
}

}  // namespace
