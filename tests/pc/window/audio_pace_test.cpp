// The window's audio pacing against simulated sound devices: one that plays
// about 3 % fast (as SDL's dummy device does), one 3 % slow and one exactly
// on time. Each takes the backend's device buffers at its own pace; the
// backend's chunks come at every retrace, with the priming and the 40 ms
// limit of the window backend. After a settling second the queue neither runs dry nor
// goes past 40 ms; on time, most chunks pass untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/window/audio_pace.h"

namespace {

constexpr double RETRACE_US = 1e6 / 70.086;
constexpr uint32_t DEVICE_BUFFER = AUDIO_DEVICE_SAMPLES;
constexpr uint32_t PRIMING_SAMPLES = AUDIO_RATE_HZ * 20 / 1000;
constexpr uint32_t LIMIT_SAMPLES = AUDIO_RATE_HZ * 40 / 1000;

struct Outcome {
    uint32_t least_before = UINT32_MAX;  // after the settling time
    uint32_t most_after = 0;
    int empty = 0;
    int dropped = 0;
    int resampled = 0;
};

Outcome simulate(double device_speed, double seconds)
{
    audio_pace_reset();
    const double device_period_us = DEVICE_BUFFER * 1e6 / AUDIO_RATE_HZ / device_speed;
    std::vector<int16_t> chunk(800), out(900);
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<int16_t>(1000 * std::sin(static_cast<double>(i) / 10.0));
    Outcome outcome;
    uint64_t queued = 0, produced = 0;
    double next_pull_us = device_period_us;
    for (int k = 1; k * RETRACE_US < seconds * 1e6; ++k) {
        const double now_us = k * RETRACE_US;
        while (next_pull_us <= now_us) {
            queued -= std::min<uint64_t>(queued, DEVICE_BUFFER);
            next_pull_us += device_period_us;
        }
        const auto due = static_cast<uint64_t>(now_us * AUDIO_RATE_HZ / 1e6);
        const size_t count = static_cast<size_t>(due - produced);
        produced = due;
        const bool settled = now_us > 1.5e6;
        uint64_t before = queued;
        if (settled) {
            outcome.least_before = std::min<uint32_t>(outcome.least_before, static_cast<uint32_t>(before));
            outcome.empty += before == 0;
        }
        if (queued == 0)
            queued += PRIMING_SAMPLES;
        if (before > LIMIT_SAMPLES) {
            ++outcome.dropped;
            continue;
        }
        const size_t written =
            audio_pace_stretch(chunk.data(), count, static_cast<uint32_t>(queued), out.data(), out.size());
        if (written != count || !std::equal(chunk.begin(), chunk.begin() + static_cast<long>(count), out.begin()))
            ++outcome.resampled;
        queued += written;
        if (settled)
            outcome.most_after = std::max<uint32_t>(outcome.most_after, static_cast<uint32_t>(queued));
    }
    return outcome;
}

TEST(AudioPace, AFastDeviceNeverRunsDryAndTheQueueStaysUnderFortyMilliseconds)
{
    const Outcome outcome = simulate(1.03, 60);
    EXPECT_EQ(outcome.empty, 0);
    EXPECT_GT(outcome.least_before, 0u);
    EXPECT_LE(outcome.most_after, LIMIT_SAMPLES);
    EXPECT_EQ(outcome.dropped, 0);
}

TEST(AudioPace, ASlowDeviceDropsNothingAndTheQueueStaysUnderFortyMilliseconds)
{
    const Outcome outcome = simulate(0.97, 60);
    EXPECT_EQ(outcome.empty, 0);
    EXPECT_LE(outcome.most_after, LIMIT_SAMPLES);
    EXPECT_EQ(outcome.dropped, 0);
}

TEST(AudioPace, ADeviceOnTimeKeepsAFullQueueAndMostChunksUntouched)
{
    const Outcome outcome = simulate(1.0, 60);
    EXPECT_LT(outcome.resampled, 60 * 70 / 5) << "the jitter of the device's pulls alone is no reason to resample";
    EXPECT_EQ(outcome.empty, 0);
    EXPECT_LE(outcome.most_after, LIMIT_SAMPLES);
    EXPECT_EQ(outcome.dropped, 0);
}

struct DeviceCase {
    const char* name;
    double speed;
};
class AudioPaceDeviceTest : public ::testing::TestWithParam<DeviceCase> {};

// Two minutes of devices further off than any sound card, both ways.
TEST_P(AudioPaceDeviceTest, TheQueueHoldsTheNextBufferAndStaysUnderFortyMilliseconds)
{
    const Outcome outcome = simulate(GetParam().speed, 120);
    EXPECT_EQ(outcome.empty, 0);
    EXPECT_GE(outcome.least_before, AUDIO_RATE_HZ * 2 / 1000) << "some 2 ms in hand at the least";
    EXPECT_LE(outcome.most_after, LIMIT_SAMPLES);
    EXPECT_EQ(outcome.dropped, 0);
}

INSTANTIATE_TEST_SUITE_P(Speeds, AudioPaceDeviceTest,
                         ::testing::Values(DeviceCase{"five_per_cent_slow", 0.95}, DeviceCase{"one_per_cent_slow", 0.99},
                                           DeviceCase{"one_per_cent_fast", 1.01}, DeviceCase{"five_per_cent_fast", 1.05}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AudioPace, AChunkKeepsItsEndsAndStaysWithinTheStretchLimit)
{
    audio_pace_reset();
    std::vector<int16_t> chunk(709), out(800);
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<int16_t>(i * 40 - 14000);
    // An empty queue: the chunk is lengthened, by at most 6 %.
    const size_t written = audio_pace_stretch(chunk.data(), chunk.size(), 0, out.data(), out.size());
    EXPECT_GT(written, chunk.size());
    EXPECT_LE(written, chunk.size() + chunk.size() * 6 / 100 + 1);
    EXPECT_EQ(out[0], chunk.front());
    EXPECT_EQ(out[written - 1], chunk.back());
    for (size_t i = 1; i < written; ++i)
        EXPECT_GE(out[i], out[i - 1]) << "a rising ramp stays rising at " << i;
    // Never more than the room given.
    EXPECT_EQ(audio_pace_stretch(chunk.data(), chunk.size(), 0, out.data(), 100), 100u);
}

// A long busy span (the music's start polls the OPL's status some 330 ms of
// virtual time in a tight loop, reaching each retrace in a twentieth of its
// wall time): the window backend holds each retrace back to its wall moment
// before its chunk is queued, so the chunks keep arriving at their own
// moments and the queue neither runs dry at the span's end nor piles up.
// The wall clock moves in whole milliseconds of sleep, as SDL_Delay's does.
TEST(AudioPace, ALongBusySpanIsHeldBackSoTheQueueNeverRunsDryAfterIt)
{
    audio_pace_reset();
    constexpr double BUSY_FROM_US = 2.0e6;
    constexpr double BUSY_TO_US = 2.34e6;
    constexpr double BUSY_SPEEDUP = 20.0;
    const double device_period_us = DEVICE_BUFFER * 1e6 / AUDIO_RATE_HZ;
    std::vector<int16_t> chunk(800, 100), out(900);
    const uint64_t anchor_virtual_us = 5000;
    const uint64_t anchor_wall_us = 1000000;
    double wall_us = anchor_wall_us;
    double next_pull_us = anchor_wall_us + device_period_us;
    uint64_t queued = 0;
    auto produced = static_cast<uint64_t>(anchor_virtual_us * AUDIO_RATE_HZ / 1e6);
    int empty = 0, held = 0;
    uint64_t most_after = 0;
    double latest_us = 0, previous_virtual_us = anchor_virtual_us;
    for (int k = 1; k * RETRACE_US < 4e6; ++k) {
        const double virtual_us = anchor_virtual_us + k * RETRACE_US;
        const bool busy = virtual_us > BUSY_FROM_US && virtual_us < BUSY_TO_US;
        if (busy)
            wall_us += (virtual_us - previous_virtual_us) / BUSY_SPEEDUP;
        else
            wall_us = std::max(wall_us, anchor_wall_us + (virtual_us - anchor_virtual_us));  // the idle wait
        previous_virtual_us = virtual_us;
        const uint64_t hold_us = audio_pace_hold_back_us(static_cast<uint64_t>(virtual_us), anchor_virtual_us,
                                                         anchor_wall_us, static_cast<uint64_t>(wall_us));
        held += hold_us > 0;
        wall_us += static_cast<double>(hold_us / 1000 * 1000);
        latest_us = std::max(latest_us, anchor_wall_us + (virtual_us - anchor_virtual_us) - wall_us);
        while (next_pull_us <= wall_us) {
            queued -= std::min<uint64_t>(queued, DEVICE_BUFFER);
            next_pull_us += device_period_us;
        }
        const auto due = static_cast<uint64_t>(virtual_us * AUDIO_RATE_HZ / 1e6);
        const size_t count = static_cast<size_t>(due - produced);
        produced = due;
        ASSERT_LE(count, chunk.size());
        const bool settled = virtual_us > 1.5e6;
        if (settled)
            empty += queued == 0;
        if (queued == 0)
            queued += PRIMING_SAMPLES;
        if (queued > LIMIT_SAMPLES)
            continue;
        queued += audio_pace_stretch(chunk.data(), count, static_cast<uint32_t>(queued), out.data(), out.size());
        if (settled)
            most_after = std::max(most_after, queued);
    }
    EXPECT_GT(held, 15) << "the busy span's retraces were held back";
    EXPECT_LE(latest_us, 3000.0) << "no chunk reached the queue much before its moment";
    EXPECT_EQ(empty, 0);
    EXPECT_LE(most_after, LIMIT_SAMPLES);
}

TEST(AudioPace, NothingIsHeldBackWithinTheSlackOrBehindTheWallClock)
{
    EXPECT_EQ(audio_pace_hold_back_us(1000, 0, 50000, 50000), 0u) << "1 ms ahead";
    EXPECT_EQ(audio_pace_hold_back_us(1000, 0, 50000, 60000), 0u) << "behind";
    EXPECT_EQ(audio_pace_hold_back_us(1000, 2000, 50000, 50000), 0u) << "before the anchor";
    EXPECT_EQ(audio_pace_hold_back_us(14000, 0, 50000, 50000), 14000u);
    EXPECT_EQ(audio_pace_hold_back_us(900000, 0, 50000, 50000), 100000u) << "one hold is at most 100 ms";
}

}  // namespace
