// The sound effects in their two forms, on the headless machine: the FM notes
// as register writes on channel 6, the speaker tones as port writes and as
// the sound in the WAV capture, and the Alt-S switch.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "sound/effects.h"
#include "tests/support/case_name.h"
#include "tests/support/sound_fixture.h"
#include "tests/support/wav_reading.h"

namespace {

using Effect = void (*)();

struct FmCase {
    const char* name;
    Effect play;
    std::vector<uint16_t> notes;
    std::vector<uint32_t> gaps_ms;  // between one note and the next
};
void PrintTo(const FmCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.notes.size() << " notes)";
}

class FmEffectTest : public SoundTest, public ::testing::WithParamInterface<FmCase> {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        game.fm_available = 1;
        game.music_on = 1;
        start_driver();
        clear_log();
    }
};

// The writes of one FM note: the twelve of the instrument, then the note.
std::vector<std::pair<uint8_t, uint8_t>> note_writes(uint16_t word)
{
    std::vector<std::pair<uint8_t, uint8_t>> out;
    for (const OplRegisterWrite& w : SFX_INSTRUMENT)
        out.emplace_back(w.reg, w.value);
    // The word is split over two registers: the low byte goes to 0xA6, the high byte with the
    // key-on bit 0x20 to 0xB6. For example, 0x02FF gives 0xFF and then 0x22.
    out.emplace_back(0xA6, static_cast<uint8_t>(word & 0xFF));
    out.emplace_back(0xB6, static_cast<uint8_t>((word >> 8) | 0x20));
    return out;
}

bool is_channel_6_register(uint8_t reg)
{
    switch (reg) {
    case 0x30:
    case 0x33:
    case 0x50:
    case 0x53:
    case 0x70:
    case 0x73:
    case 0x90:
    case 0x93:
    case 0xF0:
    case 0xF3:
    case 0xA6:
    case 0xB6:
    case 0xC6:
        return true;
    default:
        return false;
    }
}

TEST_P(FmEffectTest, PlaysItsNotesOnChannelSixWithItsWaits)
{
    const FmCase& c = GetParam();
    // The effects wait inside the call, so the clock read on either side of it measures all their
    // waits.
    const uint64_t started_us = pc_now_us();
    c.play();
    const uint64_t returned_us = pc_now_us();

    const auto writes = opl_writes();
    std::vector<std::pair<uint8_t, uint8_t>> expected;
    for (uint16_t word : c.notes) {
        const auto one = note_writes(word);
        expected.insert(expected.end(), one.begin(), one.end());
    }
    // This has to be an ASSERT: the loop below indexes `expected` by the length of `writes`.
    ASSERT_EQ(writes.size(), expected.size());
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].reg, expected[i].first) << i;
        EXPECT_EQ(writes[i].value, expected[i].second) << i;
        EXPECT_TRUE(is_channel_6_register(writes[i].reg)) << std::hex << int{writes[i].reg};
    }
    // Each note's key-on (its 14th write) follows the previous one by the wait.
    uint32_t total_ms = 0;
    for (size_t n = 1; n < c.notes.size(); ++n) {
        // With 14 writes a note, the key-on of note n is at index 14n + 13. For the second note of
        // the bonus that is writes[27] - writes[13], expected to be 56 ms within 1 ms.
        const uint64_t gap_us = writes[14 * n + 13].time_us - writes[14 * (n - 1) + 13].time_us;
        EXPECT_NEAR(static_cast<double>(gap_us), c.gaps_ms[n - 1] * 1000.0, 1000.0) << "before note " << n;
        total_ms += c.gaps_ms[n - 1];
    }
    // The call lasts as long as the gaps together, 112 ms for the bonus. There is no wait after
    // the last note, so a single-note effect must return within 2 ms.
    EXPECT_NEAR(static_cast<double>(returned_us - started_us), total_ms * 1000.0, 2000.0);
    EXPECT_TRUE(writes_to({0x61, 0x42}).empty()) << "the speaker stays silent";
}

INSTANTIATE_TEST_SUITE_P(Effects, FmEffectTest,
                         ::testing::Values(FmCase{"refused", sfx_refused, {0x02FF, 0x01FF}, {200}},
                                           FmCase{"fast_pair", sfx_fast_pair, {0x15FF}, {}},
                                           FmCase{"good_pair", sfx_good_pair, {0x0FFF}, {}},
                                           FmCase{"joker", sfx_joker, {0x10FF}, {}},
                                           FmCase{"bonus", sfx_bonus, {0x15FF, 0x16FF, 0x17FF}, {56, 56}},
                                           FmCase{"warning", sfx_warning, {0x17FF}, {}}),
                         NamedCaseName{});

class FmSoundTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        game.fm_available = 1;
        game.music_on = 1;
        start_driver();
        clear_log();
    }
};

TEST_F(FmSoundTest, ASecondEffectKeysTheChannelOffAndStartsItsOwnNote)
{
    sfx_fast_pair();
    sfx_good_pair();
    const auto writes = opl_writes();
    ASSERT_EQ(writes.size(), 28u);
    // The second note: the instrument again, channel 6 keyed off, then its note.
    EXPECT_EQ(writes[14 + 11].reg, 0xB6);
    // The key-off is the last of the twelve instrument writes. Without it the key-on bit would
    // stay set from the first note, and the chip starts an envelope only when that bit goes from 0
    // to 1.
    EXPECT_EQ(writes[14 + 11].value, 0x00);
    EXPECT_EQ(writes[14 + 12].reg, 0xA6);
    EXPECT_EQ(writes[14 + 12].value, 0xFF);
    EXPECT_EQ(writes[14 + 13].reg, 0xB6);
    // 0x2F is the high byte of the note 0x0FFF, 0x0F, with the key-on bit 0x20 added.
    EXPECT_EQ(writes[14 + 13].value, 0x2F);
}

TEST_F(FmSoundTest, WithTheMusicSwitchedOffEffectsStillSoundOnTheChip)
{
    music_play(menu_song);
    music_toggle();
    EXPECT_EQ(game.music_on, 0);
    EXPECT_FALSE(music_playing());
    // Cleared after the toggle, so that whatever starting and stopping the song wrote does not
    // enter the count below.
    clear_log();
    sfx_joker();
    sfx_refused();
    // One note for the joker and two for the refusal, 14 writes each, make 42.
    EXPECT_EQ(opl_writes().size(), 3u * 14);
    EXPECT_TRUE(writes_to({0x61, 0x42}).empty());
}

TEST_F(FmSoundTest, EffectsDuringASongNeverTouchTheSongsChannels)
{
    music_play(stage_song);
    // Half a second gets the song well under way before the effects begin.
    run_for_us(500000);
    clear_log();
    // Each bonus waits 112 ms, so more than a second of the song passes between the effects'
    // notes.
    for (int i = 0; i < 10; ++i)
        sfx_bonus();
    // The song's writes (channels 0-4) and the effects' (channel 6) stay apart.
    size_t effect_writes = 0;
    for (const OplWrite& w : opl_writes())
        if (is_channel_6_register(w.reg))
            ++effect_writes;
    // The count is exact, 420, so even one write by the song to a register of channel 6 would make
    // it fail.
    EXPECT_EQ(effect_writes, 10u * 3 * 14);
    EXPECT_GT(opl_writes().size(), effect_writes) << "the song played on";
}

// ---- Alt-S ------------------------------------------------------------------------

// The pairs of the first step of a song's first pattern.
std::vector<std::pair<uint8_t, uint8_t>> first_step(Song song)
{
    std::vector<std::pair<uint8_t, uint8_t>> out;
    // A song opens with a table of 16-bit offsets, low byte first; the first entry leads to the
    // first pattern.
    size_t pos = song[0] | (song[1] << 8);
    EXPECT_EQ(song[pos], 0x01);
    // The end mark 0xFF is looked for only where a register number stands, so a value of 0xFF
    // inside a pair does not end the list.
    for (++pos; song[pos] != 0xFF; pos += 2)
        out.emplace_back(song[pos], song[pos + 1]);
    return out;
}

// The parameter is the value given to `game.stage_running`, which decides the song that has to
// start.
class MusicToggleTest : public FmSoundTest, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(MusicToggleTest, StopsThenStartsTheSongThatFitsFromItsBeginning)
{
    game.stage_running = GetParam();
    const Song expected = GetParam() ? stage_song : menu_song;
    // The other song is started on purpose: if the second toggle merely resumed what was playing,
    // the register writes would not match the expected song.
    music_play(GetParam() ? menu_song : stage_song);
    music_toggle();
    EXPECT_EQ(game.music_on, 0);
    EXPECT_FALSE(music_playing());
    run_for_us(500000);
    clear_log();
    music_toggle();
    EXPECT_EQ(game.music_on, 1);
    EXPECT_TRUE(music_playing());
    // 140 ms is a little more than one step of nine music ticks (123.6 ms), so the first step has
    // been played by then.
    run_for_us(10 * 14000);
    const auto writes = opl_writes();
    const auto step = first_step(expected);
    // More steps may have followed, so only the beginning of the log is compared.
    ASSERT_GE(writes.size(), step.size());
    for (size_t i = 0; i < step.size(); ++i) {
        EXPECT_EQ(writes[i].reg, step[i].first) << i;
        EXPECT_EQ(writes[i].value, step[i].second) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, MusicToggleTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "in_a_stage" : "outside_stages"; });

// ---- without FM -------------------------------------------------------------------

class NoFmTest : public SoundTest {};

TEST_F(NoFmTest, NoEffectNorTheSwitchTouchesTheChipOrTheMusicTimer)
{
    game.fm_available = 0;
    game.music_on = 1;
    // `start_driver` is not called in this test, so a write to the chip or to PIT channel 0 could
    // come only from the effects or the switch.
    for (Effect effect : {sfx_refused, sfx_fast_pair, sfx_good_pair, sfx_joker, sfx_bonus, sfx_warning})
        effect();
    music_toggle();
    music_toggle();
    EXPECT_EQ(game.music_on, 1) << "Alt-S does nothing";
    EXPECT_TRUE(writes_to({OPL_ADDRESS_PORT, OPL_DATA_PORT, 0x40}).empty());
    // The top two bits of a PIT control word select the channel. The speaker's 0xB6 has 10 there,
    // channel 2, and is allowed; 00 would reprogram the system timer.
    for (const PortWrite& w : writes_to({0x43}))
        EXPECT_NE(w.value & 0xC0, 0x00) << "PIT channel 0 was programmed";
    EXPECT_EQ(pc_get_vector(INT_TIMER) == music_interrupt, false);
}

TEST_F(NoFmTest, TheWarningIsSilent)
{
    game.fm_available = 0;
    // An unchanged clock shows that the effect does not wait either, besides leaving the ports
    // alone.
    const uint64_t before_us = pc_now_us();
    sfx_warning();
    EXPECT_TRUE(port_log_entries().empty());
    EXPECT_EQ(pc_now_us(), before_us);
}

TEST_F(NoFmTest, SpeakerOnProgramsChannelTwoAndAtEighteenHertzDoesNothing)
{
    // 1193181 / 18 is 66287, too large for the 16-bit divisor. 19 Hz is the lowest whole frequency
    // that fits, with 62799 (0xF54F).
    speaker_on(18);
    EXPECT_TRUE(port_log_entries().empty());
    speaker_on(19);
    auto writes = writes_to({0x42, 0x43, 0x61});
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0].port, 0x43);
    // 0xB6 selects channel 2, low byte then high byte, as a square wave; the two data writes must
    // follow in that order.
    EXPECT_EQ(writes[0].value, 0xB6);
    const uint32_t divisor = writes[1].value | (writes[2].value << 8);
    EXPECT_EQ(divisor, 1193181u / 19);
    EXPECT_EQ(writes[3].port, 0x61);
    // Bit 0 of port 0x61 opens the gate of PIT channel 2 and bit 1 lets its output through to the
    // speaker, so both are needed for a tone.
    EXPECT_EQ(writes[3].value & 0x03, 0x03);
    clear_log();
    speaker_off();
    writes = writes_to({0x61});
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].value & 0x03, 0x00);
}

// ---- the speaker forms, heard in the WAV ---------------------------------------------

struct Tone {
    uint32_t hz;
    uint32_t ms;
};
struct SpeakerCase {
    const char* name;
    Effect play;
    std::vector<Tone> tones;
};
void PrintTo(const SpeakerCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.tones.size() << " tones)";
}

std::string wav_path()
{
    // The process id keeps test processes that run at the same time from writing to the same file.
    return std::string(::testing::TempDir()) + "dorvane_sfx_" + std::to_string(::getpid()) + ".wav";
}

// This fixture does not build on SoundTest: each test starts the machine itself, with a capture
// path of its own in the options.
class SpeakerEffectTest : public ::testing::TestWithParam<SpeakerCase> {};

TEST_P(SpeakerEffectTest, SoundsItsTonesForTheirDurationsThenStops)
{
    const SpeakerCase& c = GetParam();
    const std::string path = wav_path();
    HostOptions options;
    // `path` must outlive `options`, which holds only a pointer into it.
    options.audio_out_path = path.c_str();
    ASSERT_TRUE(machine_start_for_test(options));
    game = GameState{};
    // This lead-in has to cover the 2000 samples checked for silence before the effect; a shorter
    // one would make that index wrap below zero.
    run_for_us(100000);
    const uint64_t start_us = pc_now_us();
    c.play();
    const uint64_t end_us = pc_now_us();
    run_for_us(100000);
    // The machine is shut down before the capture is read back.
    machine_shutdown_for_test();
    const std::vector<int16_t> samples = wav_samples(path);
    std::remove(path.c_str());

    uint32_t total_ms = 0;
    for (const Tone& t : c.tones)
        total_ms += t.ms;
    EXPECT_NEAR(static_cast<double>(end_us - start_us), total_ms * 1000.0, 500.0);

    // Turns machine time into a sample index. It multiplies before it divides, as dividing first
    // would lose the fraction of a second.
    const auto sample_at = [](uint64_t t_us) { return static_cast<size_t>(t_us * AUDIO_RATE_HZ / US_PER_SECOND); };
    // Silence before and after.
    for (size_t i = sample_at(start_us) - 2000; i < sample_at(start_us); ++i)
        ASSERT_EQ(samples.at(i), 0) << i;
    // The output gets 500 samples to settle after the effect; from then on it may be off zero by 1
    // at most.
    for (size_t i = sample_at(end_us) + 500; i < samples.size(); ++i)
        ASSERT_LT(std::abs(samples[i]), 2) << i;
    // Each tone at its frequency, loud all through (no gap between two tones).
    uint64_t tone_start_us = start_us;
    for (const Tone& t : c.tones) {
        // 50 samples are left out at each end, so that the change from one tone to the next does
        // not disturb the measurement.
        const size_t first = sample_at(tone_start_us) + 50, last = sample_at(tone_start_us + t.ms * 1000) - 50;
        int crossings = 0;
        int peak = 0;
        size_t quiet_run = 0, longest_quiet = 0;
        for (size_t i = first + 1; i < last; ++i) {
            // A tone changes sign twice a cycle: 250 Hz over 0.3 s gives about 150 changes, and
            // 150 / 2 / 0.3 is 250 again.
            if ((samples[i - 1] < 0) != (samples[i] < 0))
                ++crossings;
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
            // Counts neighbouring samples near zero. A real tone only passes through that range,
            // while a pause makes a run of eight or more.
            quiet_run = std::abs(samples[i]) < 200 ? quiet_run + 1 : 0;
            longest_quiet = std::max(longest_quiet, quiet_run);
        }
        const double seconds = static_cast<double>(last - first) / AUDIO_RATE_HZ;
        // The margin is 2 % plus 5 Hz: 10 Hz at 250 Hz, 85 Hz at 4000 Hz.
        EXPECT_NEAR(crossings / 2.0 / seconds, t.hz, t.hz * 0.02 + 5.0) << t.hz << " Hz";
        EXPECT_GT(peak, 4000) << t.hz << " Hz";
        EXPECT_LT(longest_quiet, 8u) << t.hz << " Hz";
        tone_start_us += t.ms * 1000;
    }
}

INSTANTIATE_TEST_SUITE_P(Effects, SpeakerEffectTest,
                         ::testing::Values(SpeakerCase{"refused", sfx_refused, {{250, 300}}},
                                           SpeakerCase{"fast_pair", sfx_fast_pair, {{4000, 50}}},
                                           SpeakerCase{"good_pair", sfx_good_pair, {{2000, 50}}},
                                           SpeakerCase{"joker", sfx_joker, {{100, 300}}},
                                           SpeakerCase{"bonus", sfx_bonus, {{2000, 50}, {4000, 50}}}),
                         NamedCaseName{});

}  // namespace

namespace {

// Channel 6 is the bass drum's in rhythm mode (which the reset turns on); the
// effects key it directly and must still be heard.
TEST(FmEffectSound, EveryFmEffectIsHeardFromTheChip)
{
    const std::string path = wav_path();
    HostOptions options;
    options.audio_out_path = path.c_str();
    ASSERT_TRUE(machine_start_for_test(options));
    game = GameState{};
    game.fm_available = 1;
    music_init();
    std::vector<uint64_t> starts_us;
    for (Effect effect : {sfx_refused, sfx_fast_pair, sfx_good_pair, sfx_joker, sfx_bonus, sfx_warning}) {
        // The pause sets the effects apart, so that each 100 ms window below ends before the next
        // effect starts.
        run_for_us(400000);
        starts_us.push_back(pc_now_us());
        effect();
    }
    // Leaves enough sound after the last effect for its window to lie within the capture.
    run_for_us(400000);
    music_shutdown();
    machine_shutdown_for_test();
    const std::vector<int16_t> samples = wav_samples(path);
    std::remove(path.c_str());
    for (size_t e = 0; e < starts_us.size(); ++e) {
        const auto first = static_cast<size_t>(starts_us[e] * AUDIO_RATE_HZ / US_PER_SECOND);
        const size_t count = AUDIO_RATE_HZ / 10;
        ASSERT_LE(first + count, samples.size());
        int peak = 0;
        for (size_t i = first; i < first + count; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        // Only loudness is asked for here; FmEffectTest checks the notes themselves.
        EXPECT_GT(peak, 2000) << "effect " << e;
    }
}

}  // namespace
