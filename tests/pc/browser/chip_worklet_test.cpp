// The audio worklet's render (pc/browser/chip_worklet.cpp): the log as the
// page hands it over, in records, rendered in whatever pieces the records
// come in, gives the samples of one render of the same log; a pace change
// neither loses what came before it nor renders what was not heard; a new
// `begin` starts a fresh mix. And the records carry every field whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pc/browser/chip_worklet.h"
#include "pc/browser/sound_records.h"
#include "pc/mix_render.h"
#include "pc/opl2.h"
#include "pc/speaker.h"
#include "tests/support/case_name.h"

namespace {

constexpr AudioSources SOURCES{opl2_render, speaker_mix, opl2_hear, speaker_hear};
constexpr uint64_t RETRACE_US = 14268;

SoundRecord chip_write(uint64_t at_us, uint8_t reg, uint32_t value)
{
    return {SoundRecordKind::chip_write, reg, value, at_us};
}

// A tone on channel 0 and the speaker's square wave over each other, each
// switched on and off within the span, with a `complete` every retrace.
std::vector<SoundRecord> song(uint64_t first_us, uint64_t end_us)
{
    std::vector<SoundRecord> changes = {
        chip_write(first_us + 1000, 0x20, 0x01),
        chip_write(first_us + 1000, 0x23, 0x01),
        chip_write(first_us + 1000, 0x40, 0x10),
        chip_write(first_us + 1000, 0x43, 0x00),
        chip_write(first_us + 1000, 0x60, 0xF0),
        chip_write(first_us + 1000, 0x63, 0xF0),
        chip_write(first_us + 1000, 0x80, 0x77),
        chip_write(first_us + 1000, 0x83, 0x77),
        chip_write(first_us + 2000, 0xA0, 0x98),
        chip_write(first_us + 2000, 0xB0, 0x31),
        {SoundRecordKind::speaker_divisor, 0, 2711, first_us + 30000},
        {SoundRecordKind::speaker_gate, 0, PORT61_SPEAKER_ON, first_us + 31000},
        chip_write(first_us + 90000, 0xB0, 0x11),
        {SoundRecordKind::speaker_gate, 0, 0, first_us + 120000},
    };
    std::vector<SoundRecord> records;
    size_t next = 0;
    for (uint64_t t = first_us + RETRACE_US; t <= end_us; t += RETRACE_US) {
        for (; next < changes.size() && changes[next].moment < t; ++next)
            records.push_back(changes[next]);
        records.push_back({SoundRecordKind::complete, 0, 0, t});
    }
    return records;
}

// Hands the records to the worklet's module `piece` at a time, rendering
// after each hand-over what it gives.
std::vector<int16_t> worklet_render(const std::vector<SoundRecord>& records, size_t piece)
{
    std::vector<int16_t> samples;
    size_t at = 0;
    while (at < records.size()) {
        const size_t n = std::min({piece, records.size() - at, CHIP_RECORDS_ROOM});
        for (size_t i = 0; i < n; ++i)
            sound_record_write(chip_records() + i * SOUND_RECORD_WORDS, records[at + i]);
        const size_t taken = chip_take(n);
        for (size_t got = chip_render(); got > 0; got = chip_render())
            samples.insert(samples.end(), chip_out(), chip_out() + got);
        at += taken;
    }
    return samples;
}

// One render of the changes from first_sample to end_us on a fresh chip.
std::vector<int16_t> one_render(const std::vector<SoundRecord>& records, uint64_t first_sample, uint64_t end_us)
{
    EXPECT_TRUE(opl2_sound_reset(OPL2_FMOPL));
    speaker_sound_reset();
    static SoundLog log;
    while (sound_log_peek(log))
        sound_log_pop(log);
    for (const SoundRecord& record : records) {
        if (record.kind <= SoundRecordKind::speaker_divisor) {
            EXPECT_TRUE(sound_log_push(log, sound_event_of(record)));
        }
    }
    MixRender render;
    render.rendered_samples = first_sample;
    std::vector<int16_t> samples(mix_samples_at(end_us) - first_sample);
    size_t done = 0;
    while (done < samples.size()) {
        const size_t got = mix_render_from_log(render, SOURCES, log, mix_samples_at(end_us), samples.data() + done,
                                               samples.size() - done);
        EXPECT_GT(got, 0u);
        done += got;
    }
    return samples;
}

struct PieceCase {
    const char* name;
    size_t piece;
};

class WorkletPiecesTest : public ::testing::TestWithParam<PieceCase> {};

TEST_P(WorkletPiecesTest, GivesTheSamplesOfOneRender)
{
    constexpr uint64_t FIRST_US = 500000;
    constexpr uint64_t END_US = FIRST_US + 200 * RETRACE_US / 10;
    const uint64_t first_sample = mix_samples_at(FIRST_US);
    std::vector<SoundRecord> records{{SoundRecordKind::begin, 0, 0, first_sample}};
    const std::vector<SoundRecord> changes = song(FIRST_US, END_US);
    records.insert(records.end(), changes.begin(), changes.end());
    const uint64_t last_complete_us = records.back().moment;
    const std::vector<int16_t> worklet = worklet_render(records, GetParam().piece);
    const std::vector<int16_t> expected = one_render(changes, first_sample, last_complete_us);
    ASSERT_EQ(worklet.size(), expected.size());
    EXPECT_TRUE(worklet == expected);
    EXPECT_GT(*std::max_element(expected.begin(), expected.end()), 1000);  // the tone and the wave sound
    EXPECT_EQ(chip_lost(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Pieces, WorkletPiecesTest,
                         ::testing::Values(PieceCase{"one record at a time", 1}, PieceCase{"three at a time", 3},
                                           PieceCase{"a retrace s worth", 5},
                                           PieceCase{"all at once", CHIP_RECORDS_ROOM}),
                         NamedCaseName{});

// A replay watched at another pace: what came before `unheard` is rendered
// whole, nothing while unheard, and from `heard` on the render goes on at
// that moment with what changed meanwhile.
TEST(WorkletPaceTest, RendersWhatWasHeardAndNothingElse)
{
    constexpr uint64_t PAUSE_US = 100000;
    constexpr uint64_t AGAIN_US = 200000;
    constexpr uint64_t END_US = 300000;
    std::vector<SoundRecord> records{{SoundRecordKind::begin, 0, 0, 0}};
    const std::vector<SoundRecord> before = song(0, PAUSE_US);
    records.insert(records.end(), before.begin(), before.end());
    records.push_back({SoundRecordKind::complete, 0, 0, PAUSE_US});
    records.push_back({SoundRecordKind::unheard, 0, 0, PAUSE_US});
    // Meanwhile the channel is keyed off and on again (heard at once).
    records.push_back(chip_write(AGAIN_US, 0xB0, 0x11));
    records.push_back(chip_write(AGAIN_US, 0xB0, 0x31));
    records.push_back({SoundRecordKind::heard, 0, 0, AGAIN_US});
    records.push_back({SoundRecordKind::complete, 0, 0, END_US});
    const std::vector<int16_t> samples = worklet_render(records, CHIP_RECORDS_ROOM);
    EXPECT_EQ(samples.size(), mix_samples_at(PAUSE_US) + mix_samples_at(END_US) - mix_samples_at(AGAIN_US));
    const std::vector<int16_t> heard_first = one_render(before, 0, PAUSE_US);
    EXPECT_TRUE(std::equal(heard_first.begin(), heard_first.end(), samples.begin()));
    // The channel sounds again after the pause.
    EXPECT_GT(*std::max_element(samples.end() - 2000, samples.end()), 1000);
}

// A second `begin` (a new machine start) is a fresh mix from its sample,
// whatever came before.
TEST(WorkletBeginTest, StartsAFreshMix)
{
    constexpr uint64_t FIRST_US = 400000;
    constexpr uint64_t END_US = FIRST_US + 100000;
    std::vector<SoundRecord> records{{SoundRecordKind::begin, 0, 0, 0}};
    const std::vector<SoundRecord> earlier = song(0, 150000);
    records.insert(records.end(), earlier.begin(), earlier.end());
    const size_t earlier_samples = worklet_render(records, CHIP_RECORDS_ROOM).size();
    const std::vector<SoundRecord> later = song(FIRST_US, END_US);
    std::vector<SoundRecord> again{{SoundRecordKind::begin, 0, 0, mix_samples_at(FIRST_US)}};
    again.insert(again.end(), later.begin(), later.end());
    const std::vector<int16_t> samples = worklet_render(again, CHIP_RECORDS_ROOM);
    EXPECT_GT(earlier_samples, 0u);
    EXPECT_TRUE(samples == one_render(later, mix_samples_at(FIRST_US), later.back().moment));
}

TEST(SoundRecordTest, CarriesEveryFieldWhole)
{
    const SoundRecord cases[] = {
        {SoundRecordKind::chip_write, 0xBD, 0xFF, 0},
        {SoundRecordKind::speaker_divisor, 0, 0xFFFFFFFF, (uint64_t{1} << 40) + 5},
        {SoundRecordKind::begin, 0, 0, UINT64_MAX},
        {SoundRecordKind::heard, 0, 0, 0x80000000u},
    };
    for (const SoundRecord& record : cases) {
        int32_t words[SOUND_RECORD_WORDS];
        sound_record_write(words, record);
        SoundRecord back;
        ASSERT_TRUE(sound_record_read(words, back));
        EXPECT_EQ(back.kind, record.kind);
        EXPECT_EQ(back.reg, record.reg);
        EXPECT_EQ(back.value, record.value);
        EXPECT_EQ(back.moment, record.moment);
    }
}

TEST(SoundRecordTest, RefusesWordsThatAreNoRecord)
{
    const int32_t cases[][SOUND_RECORD_WORDS] = {{7, 0, 0, 0}, {0xFF, 0, 0, 0}, {0x10000, 0, 0, 0}, {-1, 0, 0, 0}};
    for (const auto& words : cases) {
        SoundRecord record;
        EXPECT_FALSE(sound_record_read(words, record)) << words[0];
    }
}

}  // namespace
