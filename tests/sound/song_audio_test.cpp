// The two songs as a player hears them: played by the real player on the
// headless machine, the emulated chip's output captured to a WAV file, and
// measured: audible all through, never clipping, and looping without a click.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "tests/support/case_name.h"
#include "tests/support/sound_fixture.h"
#include "tests/support/true_peak.h"

namespace {

// Steps of one pass through the song, up to its jump back to pattern 0.
int steps_before_repeat(Song song)
{
    int steps = 0;
    for (size_t entry = 0; entry < 128; ++entry) {
        size_t pos = song[2 * entry] | (song[2 * entry + 1] << 8);
        if (song[pos] == 0x06)
            return steps;
        for (;;) {
            ++pos;  // the 0x01 of the step
            while (song[pos] != 0xFF)
                pos += 2;
            ++steps;
            pos += 2;
            if (song[pos - 1] == 0xFE)
                break;
        }
    }
    return steps;
}

struct Rendered {
    std::vector<int16_t> samples;
    size_t loop_sample = 0;  // where the second pass begins
};

Rendered render(Song song, double after_loop_s)
{
    const std::string path = std::string(::testing::TempDir()) + "dorvane_song_" + std::to_string(::getpid()) + ".wav";
    HostOptions options;
    options.audio_out_path = path.c_str();
    EXPECT_TRUE(machine_start_for_test(options));
    game = GameState{};
    game.fm_available = 1;
    music_init();
    // Start on a step boundary: the first step comes 1 to 9 ticks after music_play.
    const uint64_t started_us = pc_now_us();
    music_play(song);
    const double pass_us = steps_before_repeat(song) * 9 * MUSIC_TICK_US;
    run_for_us(static_cast<uint64_t>(pass_us + after_loop_s * 1e6));
    music_shutdown();
    machine_shutdown_for_test();

    Rendered out;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        out.samples.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    // The first step lands within 9 ticks of music_play; take the end of that window.
    out.loop_sample = static_cast<size_t>((started_us + 9 * MUSIC_TICK_US + pass_us) * AUDIO_RATE_HZ / 1e6);
    return out;
}

double rms(const std::vector<int16_t>& s, size_t first, size_t last)
{
    double sum = 0;
    for (size_t i = first; i < last; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(last - first));
}

int largest_step(const std::vector<int16_t>& s, size_t first, size_t last)
{
    int most = 0;
    for (size_t i = first + 1; i < last; ++i)
        most = std::max(most, std::abs(s[i] - s[i - 1]));
    return most;
}

struct SongCase {
    const char* name;
    const Song* song;
};
void PrintTo(const SongCase& c, std::ostream* os)
{
    *os << c.name;
}

class SongAudioTest : public ::testing::TestWithParam<SongCase> {};

TEST_P(SongAudioTest, IsAudibleAllThroughNeverClipsAndLoopsWithoutAClick)
{
    const Rendered r = render(*GetParam().song, 4.0);
    ASSERT_GT(r.samples.size(), r.loop_sample + 3 * AUDIO_RATE_HZ);
    const size_t second = AUDIO_RATE_HZ;

    // Audible: well above silence on average, and no dead second anywhere.
    const double whole = rms(r.samples, second, r.samples.size());
    EXPECT_GT(whole, 1500.0) << "RMS over the song";
    for (size_t at = second; at + second <= r.samples.size(); at += second)
        EXPECT_GT(rms(r.samples, at, at + second), 200.0) << "second " << at / second;

    // Never clipping: the mix keeps clear of full scale, between the samples too.
    const Headroom headroom = headroom_of(r.samples);
    EXPECT_EQ(headroom.at_full_scale, 0u);
    EXPECT_LE(headroom.true_peak_dbtp, MOST_TRUE_PEAK_DBTP);

    // The loop: no jump in the wave around it larger than the song makes
    // anyway, and the music goes straight on.
    const size_t around = AUDIO_RATE_HZ / 5;
    const int loop_step = largest_step(r.samples, r.loop_sample - around, r.loop_sample + around);
    const int song_step = largest_step(r.samples, second, r.loop_sample - around);
    EXPECT_LE(loop_step, song_step);
    EXPECT_GT(rms(r.samples, r.loop_sample, r.loop_sample + second), 0.3 * whole);
}

INSTANTIATE_TEST_SUITE_P(Songs, SongAudioTest,
                         ::testing::Values(SongCase{"menu_song", &menu_song}, SongCase{"stage_song", &stage_song}),
                         NamedCaseName{});

}  // namespace
