// The game itself, headless, with its sound captured by --audio-out: with
// "ADLIB" the menu song plays after the title and Alt-S switches it off (it
// dies away) and on again; without it the OPL2 never sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "pc/backend.h"
#include "tests/support/exe_runner.h"
#include "tests/support/true_peak.h"
#include "tests/support/wav_reading.h"

namespace {

double rms_between(const std::vector<int16_t>& samples, double from_s, double to_s)
{
    const auto first = static_cast<size_t>(from_s * AUDIO_RATE_HZ);
    const auto last = std::min(samples.size(), static_cast<size_t>(to_s * AUDIO_RATE_HZ));
    if (last <= first)
        return -1.0;
    double sum = 0;
    for (size_t i = first; i < last; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(last - first));
}

// Title until 1.5 s; the menu song from about 3 s; Alt-S at 7.5 s and 15.6 s.
const char* const TOGGLE_SCRIPT =
    "wait 1500\n"
    "key Space\n"
    "wait 6000\n"
    "key Alt-S\n"
    "wait 8000\n"
    "key Alt-S\n"
    "wait 3000\n"
    "state s.json\n"
    "quit\n";

TEST(MusicInTheGame, AdlibPlaysTheMenuSongAndAltSLetsItDieAwayThenStartsItAgain)
{
    const auto dir = test_directory();
    const ExeResult r = run_dorvane(dir, "--seed 5 --hsc x.hsc --audio-out music.wav ADLIB", TOGGLE_SCRIPT);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<int16_t> samples = wav_samples(dir / "music.wav");
    ASSERT_GT(samples.size(), static_cast<size_t>(18.5 * AUDIO_RATE_HZ));

    EXPECT_EQ(rms_between(samples, 0.0, 1.4), 0.0) << "the title is silent";
    const double playing = rms_between(samples, 4.0, 7.4);
    EXPECT_GT(playing, 1500.0) << "the menu song plays";
    EXPECT_LT(rms_between(samples, 14.0, 15.5), 0.05 * playing) << "switched off, the notes die away";
    EXPECT_GT(rms_between(samples, 16.5, 18.5), 1500.0) << "switched on again";
    const Headroom headroom = headroom_of(samples);
    EXPECT_EQ(headroom.at_full_scale, 0u);
    EXPECT_LE(headroom.true_peak_dbtp, MOST_TRUE_PEAK_DBTP);
    const std::string state = read_text_file(dir / "s.json");
    EXPECT_NE(state.find("\"fm_available\":1"), std::string::npos) << state;
    EXPECT_NE(state.find("\"music_on\":1"), std::string::npos) << state;
}

TEST(MusicInTheGame, WithoutAdlibTheChipNeverSoundsAndAltSDoesNothing)
{
    const auto dir = test_directory();
    const ExeResult r = run_dorvane(dir, "--seed 5 --hsc x.hsc --audio-out music.wav", TOGGLE_SCRIPT);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<int16_t> samples = wav_samples(dir / "music.wav");
    ASSERT_GT(samples.size(), static_cast<size_t>(18.5 * AUDIO_RATE_HZ));
    EXPECT_EQ(rms_between(samples, 0.0, 18.5), 0.0);
    const std::string state = read_text_file(dir / "s.json");
    EXPECT_NE(state.find("\"fm_available\":0"), std::string::npos) << state;
    EXPECT_NE(state.find("\"music_on\":1"), std::string::npos) << "Alt-S changed nothing: " << state;
}

}  // namespace
