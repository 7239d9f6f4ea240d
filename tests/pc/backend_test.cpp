// What the core hands a backend: a frame at every retrace start (black in
// text mode), the mixed audio up to the present, and waits that never reach
// past the next event.
#include <csignal>
#include <vector>

#include "tests/support/machine_fixture.h"

namespace {

struct Presented {
    uint64_t at_us;
    uint8_t first_pixel;
    bool dac_is_machines;
};
std::vector<Presented> presents;
std::vector<int16_t> audio_samples;
std::vector<uint64_t> wait_deadlines;

uint64_t recording_wait(uint64_t, uint64_t deadline_us)
{
    wait_deadlines.push_back(deadline_us);
    return deadline_us;
}
void recording_pump() {}
void recording_present(const uint8_t* frame, const uint8_t* dac)
{
    presents.push_back({pc_now_us(), frame[0], dac == machine_dac_rgb6()});
}
void recording_audio(const int16_t* samples, size_t count)
{
    audio_samples.insert(audio_samples.end(), samples, samples + count);
}
void recording_close() {}

constexpr Backend RECORDING{recording_wait, recording_pump, recording_present, recording_audio, recording_close};

class BackendTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        presents.clear();
        audio_samples.clear();
        wait_deadlines.clear();
        machine_set_backend_for_test(&RECORDING);
    }
};

TEST_F(BackendTest, AFrameIsPresentedAtEveryRetraceStart)
{
    pc_set_video_mode(0x13);
    pc_frame_buffer()[0] = 42;
    run_for_us(US_PER_SECOND);
    ASSERT_NEAR(static_cast<double>(presents.size()), 70.086, 1.0);
    for (size_t i = 1; i < presents.size(); ++i) {
        const uint64_t gap = presents[i].at_us - presents[i - 1].at_us;
        ASSERT_TRUE(gap == 14268 || gap == 14269) << gap;
        // Presented when the retrace begins: the status shows it from then on.
        ASSERT_EQ(vga_status_at(presents[i].at_us) & 0x08, 0x08);
        ASSERT_EQ(vga_status_at(presents[i].at_us - 1) & 0x08, 0x00);
    }
    EXPECT_EQ(presents.back().first_pixel, 42);
    EXPECT_TRUE(presents.back().dac_is_machines);
}

TEST_F(BackendTest, TextModeIsPresentedBlack)
{
    pc_set_video_mode(0x13);
    pc_frame_buffer()[0] = 42;
    pc_set_video_mode(0x03);
    run_for_us(100000);
    ASSERT_FALSE(presents.empty());
    EXPECT_EQ(presents.back().first_pixel, 0);
}

TEST_F(BackendTest, AudioIsRenderedUpToTheLastRetrace)
{
    run_for_us(US_PER_SECOND);
    const double expected = presents.back().at_us * static_cast<double>(AUDIO_RATE_HZ) / 1e6;
    EXPECT_NEAR(static_cast<double>(audio_samples.size()), expected, 1.0);
}

TEST_F(BackendTest, IdleWaitsOnlyUntilTheNextEvent)
{
    pc_idle();
    pc_idle();
    ASSERT_EQ(wait_deadlines.size(), 2u);
    // First the retrace start at 13269 µs, then nothing is due before the next frame's.
    EXPECT_EQ(wait_deadlines[0], 13269u);
    EXPECT_EQ(wait_deadlines[1], 27537u);
}

int signal_closes = 0;
void count_close() { ++signal_closes; }

TEST_F(BackendTest, SigtermAsksForTheOrderlyShutdown)
{
    signal_closes = 0;
    pc_set_close_handler(count_close);
    std::raise(SIGTERM);
    EXPECT_EQ(signal_closes, 0);  // only at a poll or wait
    pc_idle();
    EXPECT_EQ(signal_closes, 1);
}

}  // namespace
