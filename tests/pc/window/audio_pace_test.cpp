// The window's audio pacing against simulated sound devices, from 5 % slow
// to 5 % fast (SDL's dummy device is a fraction of one off, a sound card's
// crystal some parts in 100 000). Each device pulls its buffers at its own
// pace; after each pull the backend fills the ring as the window does
// (audio_pace_samples_to_fill, then the resampled mix) and steers with the
// machine's lead over the wall clock. After half a minute (a device 5 % off
// takes some 8 s to be followed) no pull finds
// less than a buffer, the ring never holds more than its fill, and the lead
// stays near its target: virtual time keeps to the wall clock.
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
    int short_pulls = 0;       // after the settling time
    uint64_t most_depth = 0;   // after the settling time
    int64_t least_lead_us = INT64_MAX;
    int64_t most_lead_us = INT64_MIN;
    double ratio = 1.0;
};

// The fills of `seconds` of a device `speed` times as fast as its rate.
Outcome simulate(double speed, double seconds)
{
    audio_pace_reset(BUFFER);
    const double period_us = BUFFER * 1e6 / AUDIO_RATE_HZ / speed;
    std::vector<int16_t> mix(4096), out(4400);
    for (size_t i = 0; i < mix.size(); ++i)
        mix[i] = static_cast<int16_t>(1000 * std::sin(static_cast<double>(i) / 10.0));
    Outcome outcome;
    uint64_t depth = 0;
    // The machine starts a target's lead ahead, as the backend anchors it.
    auto rendered = static_cast<uint64_t>(audio_pace_lead_target_us() * AUDIO_RATE_HZ / 1000000);
    for (int pull = 1; pull * period_us < seconds * 1e6; ++pull) {
        const double wall_us = pull * period_us;
        const bool settled = wall_us > 30e6;
        if (settled && depth < BUFFER)
            ++outcome.short_pulls;
        depth -= std::min<uint64_t>(depth, BUFFER);
        for (uint32_t need = audio_pace_samples_to_fill(static_cast<uint32_t>(depth)); need > 0;) {
            const auto n = std::min<uint32_t>(need, static_cast<uint32_t>(mix.size()));
            depth += audio_pace_resample(mix.data(), n, out.data(), out.size());
            rendered += n;
            need -= n;
        }
        const auto horizon_us = static_cast<int64_t>(static_cast<double>(rendered) * 1e6 / AUDIO_RATE_HZ);
        const int64_t lead_us = horizon_us - static_cast<int64_t>(wall_us);
        audio_pace_steer(lead_us);
        if (settled) {
            outcome.most_depth = std::max(outcome.most_depth, depth);
            outcome.least_lead_us = std::min(outcome.least_lead_us, lead_us);
            outcome.most_lead_us = std::max(outcome.most_lead_us, lead_us);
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

TEST_P(AudioPaceDeviceTest, EveryPullFindsABufferAndTheMachineKeepsToTheWallClock)
{
    const double speed = GetParam().speed;
    const Outcome outcome = simulate(speed, 120);
    EXPECT_EQ(outcome.short_pulls, 0);
    EXPECT_LE(outcome.most_depth, audio_pace_fill_samples() + 1) << "never more than the fill";
    // The lead after each fill: within a millisecond of the target, so the
    // machine is never behind the wall clock before the next pull.
    EXPECT_GE(outcome.least_lead_us, audio_pace_lead_target_us() - 1000);
    EXPECT_LE(outcome.most_lead_us, audio_pace_lead_target_us() + 1000);
    EXPECT_NEAR(outcome.ratio, speed, 0.002) << "the ratio follows the device";
}

INSTANTIATE_TEST_SUITE_P(Speeds, AudioPaceDeviceTest,
                         ::testing::Values(DeviceCase{"five_per_cent_slow", 0.95}, DeviceCase{"one_per_cent_slow", 0.99},
                                           DeviceCase{"on_time", 1.0}, DeviceCase{"one_per_cent_fast", 1.01},
                                           DeviceCase{"five_per_cent_fast", 1.05}),
                         [](const auto& info) { return std::string(info.param.name); });

// A device beyond the steering's limit: the ratio stops at 6 %, and the
// machine then runs away from the wall clock (the backend moves its wall
// anchor when the lead is twice the target).
TEST(AudioPace, TheRatioStaysWithinSixPerCent)
{
    const Outcome outcome = simulate(1.2, 40);
    EXPECT_NEAR(outcome.ratio, 1.06, 1e-9);
    EXPECT_GT(outcome.most_lead_us, 2 * audio_pace_lead_target_us());
}

TEST(AudioPace, TheFillIsABufferAndAMarginAndTheLeadTargetABufferAndALittle)
{
    audio_pace_reset(2048);
    EXPECT_EQ(audio_pace_fill_samples(), 2048u + AUDIO_FILL_MARGIN_SAMPLES);
    EXPECT_EQ(audio_pace_samples_to_fill(audio_pace_fill_samples()), 0u);
    EXPECT_EQ(audio_pace_samples_to_fill(audio_pace_fill_samples() + 500), 0u) << "deeper than the fill";
    EXPECT_EQ(audio_pace_samples_to_fill(136), 2048u);
    EXPECT_GT(audio_pace_lead_target_us(), int64_t{2048} * 1000000 / 49716);
    EXPECT_LT(audio_pace_lead_target_us(), int64_t{2184} * 1000000 / 49716);
    audio_pace_reset(1024);
    EXPECT_EQ(audio_pace_fill_samples(), 1024u + AUDIO_FILL_MARGIN_SAMPLES);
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

    // A lead far above the target: the ratio goes up, and the output lengthens.
    audio_pace_reset(BUFFER);
    for (int i = 0; i < 400; ++i)
        audio_pace_steer(audio_pace_lead_target_us() + 20000);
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
