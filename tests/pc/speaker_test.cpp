// The speaker as heard in the WAV capture: its square wave band-limited (no
// overtone above half the mix's rate folds back as a tone of its own louder
// than 50 dB under the note; averaged over each sample, the wave gave one
// 28 dB under a 4000 Hz note), and its tones starting and stopping without
// a click (no burst of sound between the note's own overtones at either end;
// switched at full level, 26 to 47 dB under the note).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "pc/clock.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/wav_reading.h"

namespace {

constexpr uint64_t TONE_START_US = 100000;
constexpr uint64_t TONE_US = 500000;

uint32_t divisor_for(uint32_t frequency_hz)
{
    return PIT_INPUT_HZ / frequency_hz;
}

// A tone of the speaker from 0.1 s for 0.5 s, then 0.2 s of silence, as the
// WAV capture holds it.
std::vector<int16_t> speaker_tone_heard(uint32_t divisor)
{
    const std::string path =
        std::string(::testing::TempDir()) + "dorvane_speaker_" + std::to_string(::getpid()) + ".wav";
    HostOptions options;
    options.audio_out_path = path.c_str();
    EXPECT_TRUE(machine_start_for_test(options));
    out_word_divisor(0x42, 0xB6, divisor);
    pc_wait_until_us(TONE_START_US);
    pc_outb(0x61, pc_inb(0x61) | 0x03);
    run_for_us(TONE_US);
    pc_outb(0x61, pc_inb(0x61) & ~0x03);
    run_for_us(200000);
    machine_shutdown_for_test();
    std::vector<int16_t> samples = wav_samples(path);
    std::remove(path.c_str());
    return samples;
}

// A stretch of samples under a Hann window, and its power at one frequency
// (Goertzel), in the window's own units: only ratios are compared.
struct Windowed {
    std::vector<double> samples;
    Windowed(const std::vector<int16_t>& all, size_t from, size_t count) : samples(count)
    {
        for (size_t i = 0; i < count; ++i)
            samples[i] = all[from + i] *
                (0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(count)));
    }
    double power_at(double frequency_hz) const
    {
        const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency_hz / AUDIO_RATE_HZ);
        double previous = 0.0, before = 0.0;
        for (double x : samples) {
            const double value = x + coefficient * previous - before;
            before = previous;
            previous = value;
        }
        return previous * previous + before * before - coefficient * previous * before;
    }
};

double db(double power_ratio)
{
    return 10.0 * std::log10(power_ratio);
}

// The loudest image of an overtone above half the mix's rate (up to twice
// the rate), in dB against the note; an image on or within 60 Hz of one of
// the note's own overtones hides under it and is not counted (nor one
// within 60 Hz of 0 Hz, where the note's window has its own skirt).
double strongest_image_db(const Windowed& steady, double note_hz)
{
    const double rate = AUDIO_RATE_HZ, half = rate / 2.0;
    const double note = steady.power_at(note_hz);
    double strongest = 0.0;
    for (int k = 2; k * note_hz < 2.0 * rate; ++k) {
        const double overtone = k * note_hz;
        if (overtone <= half)
            continue;
        double image = std::fmod(overtone, rate);
        if (image > half)
            image = rate - image;
        // The note's own overtones are its odd multiples.
        const double own = (2.0 * std::floor(image / note_hz / 2.0) + 1.0) * note_hz;
        if (std::fabs(image - own) < 60.0 || image < 60.0)
            continue;
        strongest = std::max(strongest, steady.power_at(image));
    }
    return db(strongest / note);
}

struct ToneCase {
    uint32_t frequency_hz;
};
void PrintTo(const ToneCase& c, std::ostream* os)
{
    *os << c.frequency_hz << " Hz";
}
std::string tone_name(const ::testing::TestParamInfo<ToneCase>& info)
{
    return std::to_string(info.param.frequency_hz) + "Hz";
}

class SpeakerImageTest : public ::testing::TestWithParam<ToneCase> {};

TEST_P(SpeakerImageTest, NoOvertoneFoldsBackAsAToneOfItsOwn)
{
    const uint32_t divisor = divisor_for(GetParam().frequency_hz);
    const double note_hz = static_cast<double>(PIT_INPUT_HZ) / divisor;
    const std::vector<int16_t> heard = speaker_tone_heard(divisor);
    const size_t count = 16384;
    const size_t from = static_cast<size_t>((TONE_START_US + 50000) * AUDIO_RATE_HZ / US_PER_SECOND);
    ASSERT_GE(heard.size(), from + count);
    const Windowed steady(heard, from, count);
    const double image_db = strongest_image_db(steady, note_hz);
    EXPECT_LT(image_db, -50.0);
    // The note itself and its third overtone are there.
    EXPECT_GT(db(steady.power_at(3 * note_hz) / steady.power_at(note_hz)), -14.0);
}

INSTANTIATE_TEST_SUITE_P(Notes, SpeakerImageTest,
                         ::testing::Values(ToneCase{100}, ToneCase{250}, ToneCase{1000}, ToneCase{2000},
                                           ToneCase{4000}),
                         tone_name);

// Around each end of the tone, 40 ms of the capture against 40 ms of the
// steady tone: halfway below the note and at twice it, where a steady square
// wave has nothing, a click spreads its sound. (The notes from 1000 Hz up,
// whose overtones lie far enough apart for that to show; a low note's every
// edge is as steep as its first.)
class SpeakerClickTest : public ::testing::TestWithParam<ToneCase> {};

TEST_P(SpeakerClickTest, StartsAndStopsWithoutAClick)
{
    const uint32_t divisor = divisor_for(GetParam().frequency_hz);
    const double note_hz = static_cast<double>(PIT_INPUT_HZ) / divisor;
    const std::vector<int16_t> heard = speaker_tone_heard(divisor);
    const size_t count = AUDIO_RATE_HZ / 25;
    const auto window_at = [&](uint64_t centre_us) {
        return Windowed(heard, static_cast<size_t>(centre_us * AUDIO_RATE_HZ / US_PER_SECOND) - count / 2, count);
    };
    const Windowed steady = window_at(TONE_START_US + TONE_US / 2);
    const double note = steady.power_at(note_hz);
    for (const auto& [end_us, end] : {std::pair{TONE_START_US, "start"}, std::pair{TONE_START_US + TONE_US, "end"}}) {
        const Windowed around = window_at(end_us);
        for (const double probe_hz : {note_hz / 2, 2 * note_hz})
            EXPECT_LT(db(around.power_at(probe_hz) / note), -50.0) << "at the " << end << ", at " << probe_hz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Notes, SpeakerClickTest, ::testing::Values(ToneCase{1000}, ToneCase{2000}, ToneCase{4000}),
                         tone_name);

}  // namespace
