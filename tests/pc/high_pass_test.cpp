// The card's output capacitor: an offset goes, to exactly 0; tones pass at
// their level; the opposite peak of a note with an offset stays in range.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pc/backend.h"
#include "pc/high_pass.h"

namespace {

std::vector<int16_t> filtered(std::vector<int16_t> samples)
{
    HighPass capacitor;
    // In odd pieces, as the mix hands them over.
    for (size_t at = 0; at < samples.size(); at += 777)
        capacitor.run(samples.data() + at, std::min<size_t>(777, samples.size() - at));
    return samples;
}

struct OffsetCase {
    int16_t level;
};
class HighPassOffsetTest : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(HighPassOffsetTest, AConstantLevelSettlesAtExactlyZeroAndStaysThere)
{
    const auto out = filtered(std::vector<int16_t>(4 * AUDIO_RATE_HZ, GetParam().level));
    EXPECT_NEAR(out.front(), GetParam().level, 5) << "the first sample passes";
    for (size_t i = 3 * AUDIO_RATE_HZ; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << i;
}

INSTANTIATE_TEST_SUITE_P(Levels, HighPassOffsetTest,
                         ::testing::Values(OffsetCase{1}, OffsetCase{-1}, OffsetCase{900}, OffsetCase{-900},
                                           OffsetCase{32767}, OffsetCase{-32768}),
                         [](const auto& info) {
                             const int v = info.param.level;
                             return (v < 0 ? "minus" : "plus") + std::to_string(std::abs(v));
                         });

TEST(HighPass, SilenceAfterASoundReturnsToExactlyZero)
{
    std::vector<int16_t> in(3 * AUDIO_RATE_HZ, 0);
    for (size_t i = 0; i < AUDIO_RATE_HZ / 2; ++i)
        in[i] = static_cast<int16_t>(3000 + 8000 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / AUDIO_RATE_HZ));
    const auto out = filtered(in);
    for (size_t i = 2 * AUDIO_RATE_HZ; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << i;
}

double rms(const std::vector<int16_t>& s, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < s.size(); ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(s.size() - from));
}

struct ToneCase {
    double frequency_hz;
};
class HighPassToneTest : public ::testing::TestWithParam<ToneCase> {};

// From the lowest note the game plays (24 Hz) up to the top of the band.
TEST_P(HighPassToneTest, PassesATonesLevelAndTakesItsOffsetAway)
{
    const double f = GetParam().frequency_hz;
    std::vector<int16_t> tone(3 * AUDIO_RATE_HZ), with_offset(tone.size());
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] =
            static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * f * static_cast<double>(i) / AUDIO_RATE_HZ)));
        with_offset[i] = static_cast<int16_t>(tone[i] + 2000);
    }
    const auto out = filtered(with_offset);
    const size_t settled = 2 * AUDIO_RATE_HZ;
    EXPECT_NEAR(rms(out, settled) / rms(tone, settled), 1.0, 0.002) << f << " Hz";
    double sum = 0;
    int low = 0;
    for (size_t i = settled; i < out.size(); ++i) {
        sum += out[i];
        low = std::min<int>(low, out[i]);
    }
    // (A second of a 24.2 Hz tone is not whole periods: a few steps of its own.)
    EXPECT_LT(std::fabs(sum / static_cast<double>(out.size() - settled)), 10.0) << f << " Hz";
    EXPECT_NEAR(low, -12000, 120) << f << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Pitches, HighPassToneTest,
                         ::testing::Values(ToneCase{24.2}, ToneCase{110.0}, ToneCase{1000.0}, ToneCase{12000.0}),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(info.param.frequency_hz)) + "Hz";
                         });

}  // namespace
