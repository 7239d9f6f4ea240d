// The window's sound against simulated devices, from 5 % slow to 5 % fast
// (SDL's dummy device is a fraction of one off, a sound card's crystal some
// parts in 100 000). Each device pulls its buffers at its own pace; at each
// pull the samples come as the callback takes them (pc/window/audio_out.cpp):
// the steering hears how early the next one is against its latency, and the
// machine's samples are resampled until the buffer is full. After half a
// minute (a device 5 % off takes some seconds to be followed) they stay
// within a millisecond of their latency, and the ratio follows the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/window/audio_pace.h"

namespace {

constexpr uint32_t BUFFER = AUDIO_DEVICE_SAMPLES;

struct Outcome {
    int64_t least_early_us = INT64_MAX;  // after the settling time
    int64_t most_early_us = INT64_MIN;
    double ratio = 1.0;
};

// `seconds` of a device `speed` times as fast as its rate; the wall clock
// is the virtual one.
Outcome simulate(double speed, double seconds)
{
    audio_pace_reset(BUFFER);
    const double period_us = BUFFER * 1e6 / AUDIO_RATE_HZ / speed;
    std::vector<int16_t> step(256), fifo;
    std::vector<int16_t> out(300);
    for (size_t i = 0; i < step.size(); ++i)
        step[i] = static_cast<int16_t>(1000 * std::sin(static_cast<double>(i) / 10.0));
    Outcome outcome;
    uint64_t rendered = 0;
    for (int pull = 1; pull * period_us < seconds * 1e6; ++pull) {
        const double heard_us = pull * period_us - static_cast<double>(AUDIO_LATENCY_US);
        const double next_us = static_cast<double>(rendered) * 1e6 / AUDIO_RATE_HZ -
            static_cast<double>(fifo.size()) * 1e6 / AUDIO_RATE_HZ / audio_pace_ratio();
        const auto early_us = static_cast<int64_t>(next_us - heard_us);
        audio_pace_steer(early_us);
        while (fifo.size() < BUFFER) {
            const size_t n = audio_pace_resample(step.data(), step.size(), out.data(), out.size());
            fifo.insert(fifo.end(), out.begin(), out.begin() + static_cast<long>(n));
            rendered += step.size();
        }
        fifo.erase(fifo.begin(), fifo.begin() + BUFFER);
        if (pull * period_us > 30e6) {
            outcome.least_early_us = std::min(outcome.least_early_us, early_us);
            outcome.most_early_us = std::max(outcome.most_early_us, early_us);
        }
    }
    outcome.ratio = audio_pace_ratio();
    return outcome;
}

struct DeviceCase {
    const char* name;
    double speed;
};
class AudioPaceDeviceTest : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(AudioPaceDeviceTest, TheSamplesKeepTheirLatencyAndTheRatioFollowsTheDevice)
{
    const double speed = GetParam().speed;
    const Outcome outcome = simulate(speed, 120);
    EXPECT_GE(outcome.least_early_us, -1000);
    EXPECT_LE(outcome.most_early_us, 1000);
    EXPECT_NEAR(outcome.ratio, speed, 0.002) << "the ratio follows the device";
}

INSTANTIATE_TEST_SUITE_P(Speeds, AudioPaceDeviceTest,
                         ::testing::Values(DeviceCase{"five_per_cent_slow", 0.95},
                                           DeviceCase{"one_per_cent_slow", 0.99}, DeviceCase{"on_time", 1.0},
                                           DeviceCase{"one_per_cent_fast", 1.01},
                                           DeviceCase{"five_per_cent_fast", 1.05}),
                         [](const auto& info) { return std::string(info.param.name); });

// A device beyond the steering's limit: the ratio stops at 6 %, and the
// samples drift away from their latency (the callback then renders past
// what is late, or waits in silence).
TEST(AudioPace, TheRatioStaysWithinSixPerCent)
{
    const Outcome outcome = simulate(1.2, 40);
    EXPECT_NEAR(outcome.ratio, 1.06, 1e-9);
    EXPECT_GT(outcome.most_early_us, 50000);
}

// The resampler carries its position from one chunk to the next: a ramp cut
// into chunks of any length comes out as one rising ramp, at 1.0 the samples
// themselves (one sample late), and over many chunks as long as the ratio says.
TEST(AudioPace, TheResamplerRunsOnAcrossChunks)
{
    std::vector<int16_t> ramp(3000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<int16_t>(static_cast<int>(i) * 10 - 15000);
    std::vector<int16_t> out(4000);

    audio_pace_reset(BUFFER);
    std::vector<int16_t> whole;
    for (size_t from = 0, length = 1; from < ramp.size(); from += length, length = length * 3 % 701 + 1) {
        const size_t n = std::min(length, ramp.size() - from);
        const size_t written = audio_pace_resample(ramp.data() + from, n, out.data(), out.size());
        whole.insert(whole.end(), out.begin(), out.begin() + static_cast<long>(written));
    }
    ASSERT_EQ(whole.size(), ramp.size());
    EXPECT_EQ(whole[0], 0) << "the sample before the first is silence";
    for (size_t i = 1; i < whole.size(); ++i)
        ASSERT_EQ(whole[i], ramp[i - 1]) << "at 1.0 the samples pass as they are, at " << i;

    // Samples far too early: the ratio goes up, and the output lengthens.
    audio_pace_reset(BUFFER);
    for (int i = 0; i < 400; ++i)
        audio_pace_steer(20000);
    const double ratio = audio_pace_ratio();
    ASSERT_GT(ratio, 1.01);
    // The ramp's first sample alone first: what follows starts on it, not on
    // the silence before.
    size_t written = audio_pace_resample(ramp.data(), 1, out.data(), out.size());
    int16_t last = ramp[0];
    for (size_t from = 1; from + 300 <= ramp.size(); from += 300) {
        const size_t n = audio_pace_resample(ramp.data() + from, 300, out.data(), out.size());
        for (size_t i = 0; i < n; ++i) {
            ASSERT_GE(out[i], last) << "rising across chunks";
            last = out[i];
        }
        written += n;
    }
    EXPECT_NEAR(static_cast<double>(written), static_cast<double>(ramp.size() - 299) * ratio, 2.0);
    // Never more than the room given; the rest of the chunk is dropped.
    EXPECT_EQ(audio_pace_resample(ramp.data(), 700, out.data(), 100), 100u);
}

}  // namespace
