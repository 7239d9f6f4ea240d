// The audio worklet's own small module (chip_worklet.wasm): the mix rendered
// where it is heard, from the machine's log as the page hands it over
// (sound_records.h), with the mix's own code (pc/mix_render.h, the OPL2's
// and the speaker's sound sides, libadplug's YM3812 from third_party/). The
// page's main thread only runs the machine; the samples are those a render
// there would give, to the sample, from `begin`'s sample on.
//
// audio_worklet.js puts records into chip_records(), hands them over with
// chip_take() (which takes them up to a `begin` or `unheard` while samples
// before it are still to be rendered), and takes samples with chip_render()
// until it gives none, then hands over what chip_take() left.
// Plain C++ (no emscripten header): tested natively as well.
#include "pc/browser/chip_worklet.h"

#include "pc/browser/sound_records.h"
#include "pc/mix_render.h"
#include "pc/opl2.h"
#include "pc/speaker.h"

#include <algorithm>
#include <array>

namespace {

constexpr AudioSources SOURCES{opl2_render, speaker_mix, opl2_hear, speaker_hear};

struct ChipWorklet {
    SoundLog log;
    MixRender render;
    uint64_t complete_us = 0;  // every change before this moment has come
    bool begun = false;
    bool heard = true;
    bool chip_made = false;
    std::array<int32_t, CHIP_RECORDS_ROOM * SOUND_RECORD_WORDS> records{};
    std::array<int16_t, CHIP_RENDER_SAMPLES> out{};
    uint32_t lost = 0;  // changes the log had no room for, or words that were no record
};
ChipWorklet chip;

bool renderable()
{
    return chip.begun && chip.heard && chip.chip_made &&
        chip.render.rendered_samples < mix_samples_at(chip.complete_us);
}

void hear_logged_now()
{
    for (const SoundEvent* event = sound_log_peek(chip.log); event; event = sound_log_peek(chip.log)) {
        mix_hear(SOURCES, *event);
        sound_log_pop(chip.log);
    }
}

void begin(uint64_t first_sample)
{
    while (sound_log_peek(chip.log))
        sound_log_pop(chip.log);
    chip.chip_made = opl2_sound_reset(OPL2_FMOPL);
    speaker_sound_reset();
    chip.render = MixRender{};
    chip.render.rendered_samples = first_sample;
    chip.complete_us = 0;
    chip.heard = true;
    chip.begun = true;
}

void change(const SoundEvent& event)
{
    if (!chip.heard || !sound_log_push(chip.log, event)) {
        if (chip.heard)
            ++chip.lost;
        mix_hear(SOURCES, event);
    }
}

}  // namespace

int32_t* chip_records()
{
    return chip.records.data();
}

size_t chip_take(size_t count)
{
    count = std::min(count, CHIP_RECORDS_ROOM);
    for (size_t i = 0; i < count; ++i) {
        SoundRecord record;
        if (!sound_record_read(chip.records.data() + i * SOUND_RECORD_WORDS, record)) {
            ++chip.lost;
            continue;
        }
        switch (record.kind) {
        case SoundRecordKind::chip_write:
        case SoundRecordKind::speaker_gate:
        case SoundRecordKind::speaker_divisor:
            if (chip.begun)
                change(sound_event_of(record));
            break;
        case SoundRecordKind::complete:
            chip.complete_us = std::max(chip.complete_us, record.moment);
            break;
        case SoundRecordKind::begin:
            // What came before is rendered first: the caller renders, then
            // hands this record over again.
            if (renderable())
                return i;
            begin(record.moment);
            break;
        case SoundRecordKind::unheard:
            if (renderable())
                return i;
            chip.heard = false;
            hear_logged_now();
            break;
        case SoundRecordKind::heard:
            if (!chip.heard) {
                chip.heard = true;
                chip.render.rendered_samples = mix_samples_at(record.moment);
                chip.complete_us = record.moment;
            }
            break;
        }
    }
    return count;
}

int16_t* chip_out()
{
    return chip.out.data();
}

size_t chip_render()
{
    if (!chip.begun || !chip.heard || !chip.chip_made)
        return 0;
    return mix_render_from_log(chip.render, SOURCES, chip.log, mix_samples_at(chip.complete_us), chip.out.data(),
                               chip.out.size());
}

uint32_t chip_lost()
{
    return chip.lost;
}

const uint8_t* chip_registers()
{
    return opl2_sound_registers();
}
