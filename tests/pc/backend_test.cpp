// What the core hands a backend: a frame at every retrace start (black in
// text mode), the mixed audio up to the present, and waits that never reach
// past the next event.
#include <array>
#include <csignal>
#include <functional>
#include <vector>

#include "pc/audio_mix.h"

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

// A replay watched faster than sound can be heard: the backend stops
// listening, gets what was heard up to then, nothing while it does not
// listen, and, listening again, the sound from that moment on.
TEST_F(BackendTest, ABackendThatStopsListeningHearsNothingUntilItListensAgain)
{
    const double per_us = static_cast<double>(AUDIO_RATE_HZ) / 1e6;
    run_for_us(500000);
    audio_set_backend_plays(false);
    const size_t heard = audio_samples.size();
    EXPECT_NEAR(static_cast<double>(heard), static_cast<double>(pc_now_us()) * per_us, 1.0)
        << "what was heard so far goes out first";
    run_for_us(US_PER_SECOND);
    EXPECT_EQ(audio_samples.size(), heard);
    const uint64_t back_us = pc_now_us();
    audio_set_backend_plays(true);
    run_for_us(500000);
    EXPECT_NEAR(static_cast<double>(audio_samples.size() - heard),
                static_cast<double>(presents.back().at_us - back_us) * per_us, 1.0)
        << "the sound goes on from the moment it is listened to again";
}

void opl(uint8_t reg, uint8_t value)
{
    pc_outb(0x388, reg);
    pc_outb(0x389, value);
}

// A chip's note under a speaker tone that stops while the note sounds (its
// settling then overlaps the chip), the note then changed at odd moments;
// `between` runs after each step of 10.007 ms.
void chip_and_speaker(const std::function<void()>& between)
{
    opl(0x20, 0x21);
    opl(0x23, 0x21);
    opl(0x40, 0x10);
    opl(0x43, 0x00);
    opl(0x60, 0xF3);
    opl(0x63, 0xF3);
    opl(0xA0, 0x41);
    opl(0xB0, 0x32);
    pc_outb(0x43, 0xB6);
    pc_outb(0x42, 0x9C);
    pc_outb(0x42, 0x0B);  // 400 Hz
    pc_outb(0x61, 0x03);
    for (int step = 0; step < 40; ++step) {
        if (step == 12)
            pc_outb(0x61, 0x00);
        if (step % 7 == 3)
            opl(0xA0, static_cast<uint8_t>(0x41 + step));
        run_for_us(10007);
        between();
    }
}

void stop_nothing() {}

// The window's device renders the mix on its own thread, in pieces of its
// own, from the log of what is heard: the samples are those the machine's
// thread renders, to the sample.
TEST_F(BackendTest, ADeviceRenderingFromTheLogGetsTheSamplesOfTheMachinesThread)
{
    chip_and_speaker([] {});
    const std::vector<int16_t> on_the_machines_thread = audio_samples;
    machine_shutdown_for_test();

    ASSERT_TRUE(machine_start_for_test());
    audio_render_on_device(stop_nothing);
    machine_set_backend_for_test(&RECORDING);
    audio_samples.clear();
    std::vector<int16_t> on_the_device;
    size_t piece = 1;
    const auto pull = [&] {
        std::array<int16_t, 700> buffer{};
        for (size_t got = 1; got > 0; piece = piece * 7 % 97 + 1) {
            got = audio_device_render(buffer.data(), piece);
            on_the_device.insert(on_the_device.end(), buffer.begin(), buffer.begin() + static_cast<long>(got));
        }
    };
    chip_and_speaker(pull);
    pull();
    audio_render_on_device(nullptr);

    EXPECT_TRUE(audio_samples.empty()) << "nothing reaches the backend's audio";
    ASSERT_GT(on_the_machines_thread.size(), AUDIO_RATE_HZ / 3);
    ASSERT_GE(on_the_device.size(), on_the_machines_thread.size());
    for (size_t i = 0; i < on_the_machines_thread.size(); ++i)
        ASSERT_EQ(on_the_device[i], on_the_machines_thread[i]) << "sample " << i;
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
void count_close()
{
    ++signal_closes;
}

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
