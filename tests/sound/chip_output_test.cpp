// The OPL2's output as a player hears it: sample for sample what libadplug's
// emulator computes for the same writes at the chip's own rate, through the
// card's output capacitor (pc/high_pass.h) and the mix's gain; and in a whole
// game with the music, the effects and the low-time warning, no offset, no
// clipping and a true peak under -1 dB of full scale.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

extern "C" {
#include <adplug/fmopl.h>
}

#include "pc/audio_mix.h"
#include "pc/high_pass.h"
#include "sound/effects.h"
#include "tests/support/exe_runner.h"
#include "tests/support/sound_fixture.h"
#include "tests/support/tone_levels.h"
#include "tests/support/true_peak.h"

namespace {

std::vector<int16_t> samples_of_wav(const std::string& bytes)
{
    std::vector<int16_t> samples;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        samples.push_back(
            static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    return samples;
}

std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t sample_at(uint64_t t_us)
{
    return static_cast<size_t>(t_us * AUDIO_RATE_HZ / US_PER_SECOND);
}

// A second emulator, created as the machine creates its chip, given the same
// data writes at the same sample positions, rendered to `length` samples.
std::vector<int16_t> reference_render(const std::vector<OplWrite>& writes, size_t length)
{
    FM_OPL* chip = OPLCreate(OPL_TYPE_YM3812, 3579545, static_cast<int>(AUDIO_RATE_HZ));
    EXPECT_NE(chip, nullptr);
    std::vector<int16_t> out(length, 0);
    if (!chip)
        return out;
    size_t rendered = 0;
    bool written = false;
    const auto render_to = [&](size_t target) {
        target = std::min(target, length);
        if (target > rendered && written)
            YM3812UpdateOne(chip, out.data() + rendered, static_cast<int>(target - rendered));
        rendered = std::max(rendered, target);
    };
    for (const OplWrite& w : writes) {
        render_to(sample_at(w.time_us));
        OPLWrite(chip, 0, w.reg);
        OPLWrite(chip, 1, w.value);
        written = true;
    }
    render_to(length);
    OPLDestroy(chip);
    HighPass capacitor;
    capacitor.run(out.data(), out.size());
    for (int16_t& sample : out)
        sample = audio_chip_gain(sample);
    return out;
}

struct ChipCase {
    const char* name;
    void (*play)();
};

class ChipOutputTest : public SoundTest, public ::testing::WithParamInterface<ChipCase> {
protected:
    HostOptions options() override
    {
        HostOptions o;
        o.audio_out_path = wav_path.c_str();
        return o;
    }
    void SetUp() override
    {
        SoundTest::SetUp();
        game.fm_available = 1;  // the effects on the chip, not on the speaker
    }
    void TearDown() override
    {
        SoundTest::TearDown();
        std::remove(wav_path.c_str());
    }
    std::string wav_path = std::string(::testing::TempDir()) + "dorvane_chip_" + std::to_string(::getpid()) + ".wav";
};

void menu_song_for_three_seconds()
{
    music_play(menu_song);
    run_for_us(3 * US_PER_SECOND);
}

// Every effect, some overlapping the stage song, the warning's high note last.
void effects_over_the_stage_song()
{
    music_play(stage_song);
    run_for_us(700000);
    for (void (*effect)() : {sfx_refused, sfx_fast_pair, sfx_good_pair, sfx_joker, sfx_bonus, sfx_warning}) {
        effect();
        run_for_us(150000);
    }
    music_stop();
    sfx_warning();
    run_for_us(600000);
}

// The chip's status and timers keep working while notes sound; register
// writes come at odd moments, some a sample apart.
void notes_between_timer_polls()
{
    for (int note = 0; note < 12; ++note) {
        opl_write(0x02, static_cast<uint8_t>(0xF0 + note));
        opl_write(0x04, 0x01);
        sfx_fm_note(static_cast<uint16_t>(0x1100 + note * 0x0111));
        run_for_us(23000 + note * 997);
        opl_write(0x04, 0x80);
    }
    run_for_us(300000);
}

TEST_P(ChipOutputTest, EqualsTheEmulatorAtTheChipsRateSampleForSample)
{
    start_driver();
    GetParam().play();
    const uint64_t end_us = pc_now_us();
    const std::vector<OplWrite> writes = opl_writes();
    music_shutdown();
    driver_started = false;
    const std::vector<OplWrite> shutdown_writes = opl_writes();
    machine_shutdown_for_test();
    const std::vector<int16_t> heard = samples_of_wav(read_bytes(wav_path));
    ASSERT_TRUE(machine_start_for_test(HostOptions{}));  // for the fixture's TearDown

    ASSERT_GE(heard.size(), sample_at(end_us));
    ASSERT_GT(writes.size(), 50u);
    const std::vector<int16_t> expected = reference_render(shutdown_writes, heard.size());
    size_t loud = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
        ASSERT_EQ(heard[i], expected[i]) << "sample " << i << " of " << heard.size();
        loud += std::abs(heard[i]) > 1000;
    }
    EXPECT_GT(loud, heard.size() / 10) << "the case sounds";
    const Headroom headroom = headroom_of(heard);
    EXPECT_EQ(headroom.at_full_scale, 0u);
    EXPECT_LE(headroom.true_peak_dbtp, MOST_TRUE_PEAK_DBTP);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChipOutputTest,
                         ::testing::Values(ChipCase{"menu_song", menu_song_for_three_seconds},
                                           ChipCase{"effects_over_the_stage_song", effects_over_the_stage_song},
                                           ChipCase{"notes_between_timer_polls", notes_between_timer_polls}),
                         [](const auto& info) { return std::string(info.param.name); });

// The warning's note (0x17FF: 1552 Hz, carrier at twice that, modulator at
// six times) has strong overtones up to the rate's half; a chip rendered at
// half the rate folds them back into the audible band (its 3104 + 2 x 9312 Hz
// line came out at 24858 - 21728 = 3130 Hz, beating against the note, 21 dB
// below it; 2 x 9312 - 3104 at 9338 Hz). At the chip's own rate no such
// image is there.
TEST_F(ChipOutputTest, TheWarningsOvertonesFoldNoImageIntoItsSpectrum)
{
    start_driver();
    run_for_us(100000);
    const size_t first = sample_at(pc_now_us());
    sfx_warning();
    run_for_us(400000);
    machine_shutdown_for_test();
    const std::vector<int16_t> heard = samples_of_wav(read_bytes(wav_path));
    ASSERT_TRUE(machine_start_for_test(HostOptions{}));
    driver_started = false;

    const double note_hz = 0x3FF * static_cast<double>(AUDIO_RATE_HZ) / (1 << 15);
    const double carrier_hz = 2 * note_hz, modulator_hz = 6 * note_hz;
    const size_t count = AUDIO_RATE_HZ / 4;
    ASSERT_LE(first + count, heard.size());
    const double carrier = power_at(heard, first, count, carrier_hz);
    struct Image {
        double at_hz;
        const char* what;
    };
    const double half_rate = AUDIO_RATE_HZ / 2.0;
    for (const Image image : {Image{half_rate - (carrier_hz + 2 * modulator_hz), "3130 Hz"},
                              Image{half_rate - (2 * modulator_hz - carrier_hz), "9338 Hz"}}) {
        const double below_db = 10.0 * std::log10(carrier / power_at(heard, first, count, image.at_hz));
        EXPECT_GT(below_db, 45.0) << image.what;
    }
}

// The game itself, headless: Game A's first stage played until its time
// runs out, with picks (refusals, marks), a joker, and picks all through the
// low-time warning, the stage song under it all.
TEST(ChipOutputInTheGame, AStageWithWarningEffectsAndMusicHasNoOffsetAndKeepsHeadroom)
{
    std::string script = "wait 1500\nkey Space\nwait 4000\nkey F1\nwait 3000\n";
    for (int i = 0; i < 85; ++i) {
        script += "key Right\nkey Space\n";
        if (i % 20 == 10)
            script += "key Backspace\n";
        script += "wait 2000\n";
    }
    for (int i = 0; i < 61; ++i)
        script += "key Down\nkey Space\nwait 260\n";
    script += "wait 3000\nstate s.json\nquit\n";
    const auto dir = test_directory();
    const ExeResult r = run_dorvane(dir, "--seed 3 --hsc x.hsc --audio-out game.wav ADLIB", script);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string state = read_text_file(dir / "s.json");
    EXPECT_NE(state.find("\"screen\":\"out_of_time\""), std::string::npos) << state;
    const std::vector<int16_t> samples = samples_of_wav(read_text_file(dir / "game.wav"));
    ASSERT_GT(samples.size(), static_cast<size_t>(205 * AUDIO_RATE_HZ));

    double sum = 0.0;
    int peak = 0;
    for (int16_t s : samples) {
        sum += s;
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    EXPECT_LT(std::fabs(sum / static_cast<double>(samples.size())), 0.001 * 32768) << "the offset";
    const Headroom headroom = headroom_of(samples);
    EXPECT_EQ(headroom.at_full_scale, 0u);
    EXPECT_LE(headroom.true_peak_dbtp, MOST_TRUE_PEAK_DBTP);
    EXPECT_GT(peak, 20000) << "loud passages are there";
    // The warning's second at its end: offset-free too.
    const size_t last_second = samples.size() - 4 * AUDIO_RATE_HZ;
    double tail = 0.0;
    for (size_t i = last_second; i < last_second + AUDIO_RATE_HZ; ++i)
        tail += samples[i];
    EXPECT_LT(std::fabs(tail / AUDIO_RATE_HZ), 0.001 * 32768 * 10);
}

}  // namespace
