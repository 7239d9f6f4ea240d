// The page's sound: the machine's log of what is heard (pc/sound_log.h) goes
// to the audio worklet, which renders it (chip_worklet.cpp); the main thread
// synthesises nothing. The changes are gathered into records
// (sound_records.h) with the moment up to which the log is complete (noted
// at each retrace), and handed to the page when the machine gives the page
// its turn: one call into page.js a turn, which stores them in the shared
// ring (no message, no wake-up of either side) or batches them into
// messages.
//
// A replay watched at another pace is not heard: meanwhile the changes are
// kept here as their latest values (a register, the gate, the divisor), and
// nothing goes to the worklet; heard again, those values go over at that
// moment and rendering goes on from there. So a race to the end hands the
// worklet nothing per retrace.
#include "pc/browser/browser.h"

#include "pc/audio_mix.h"
#include "pc/browser/sound_records.h"
#include "pc/clock.h"

#include <array>
#include <bitset>

namespace {

// Records gathered before they go to the page (the changes of several
// retraces of the busiest music); a full buffer goes early.
constexpr size_t GATHERED_RECORDS = 1024;
constexpr size_t CHIP_REGISTERS = 256;

struct PageSound {
    std::array<int32_t, GATHERED_RECORDS * SOUND_RECORD_WORDS> records{};
    size_t count = 0;
    bool heard = true;
    // Unheard: the latest value of each register written, and of the speaker's gate and divisor.
    std::array<uint32_t, CHIP_REGISTERS> chip{};
    std::bitset<CHIP_REGISTERS> chip_changed;
    uint32_t gate = 0;
    uint32_t divisor = 0;
    bool gate_changed = false;
    bool divisor_changed = false;
};
PageSound sound;

void hand_over()
{
    if (sound.count == 0)
        return;
    page_sound_records(sound.records.data(), sound.count * SOUND_RECORD_WORDS);
    sound.count = 0;
}

bool last_is_complete()
{
    return sound.count > 0 &&
        (sound.records[(sound.count - 1) * SOUND_RECORD_WORDS] & 0xff) ==
        static_cast<int32_t>(SoundRecordKind::complete);
}

void add(const SoundRecord& record)
{
    if (sound.count == GATHERED_RECORDS)
        hand_over();
    sound_record_write(sound.records.data() + sound.count * SOUND_RECORD_WORDS, record);
    ++sound.count;
}

void begin(uint64_t first_sample)
{
    sound.count = 0;
    sound.heard = true;
    add({SoundRecordKind::begin, 0, 0, first_sample});
}

void change(const SoundEvent& event)
{
    if (sound.heard) {
        add(sound_record_of(event));
        return;
    }
    switch (event.change) {
    case SoundChange::chip_write:
        sound.chip[event.reg] = event.value;
        sound.chip_changed.set(event.reg);
        break;
    case SoundChange::speaker_gate:
        sound.gate = event.value;
        sound.gate_changed = true;
        break;
    case SoundChange::speaker_divisor:
        sound.divisor = event.value;
        sound.divisor_changed = true;
        break;
    }
}

// The retraces of one turn need one `complete`, the latest.
void complete(uint64_t t_us)
{
    if (!sound.heard)
        return;
    if (last_is_complete())
        --sound.count;
    add({SoundRecordKind::complete, 0, 0, t_us});
}

constexpr AudioLogSink SINK{begin, change, complete};

}  // namespace

void page_sound_open()
{
    sound = PageSound{};
    audio_send_log(&SINK);
}

void page_sound_hand_over()
{
    hand_over();
}

void page_sound_set_heard(bool heard)
{
    if (heard == sound.heard)
        return;
    const uint64_t now_us = machine_now();
    if (!heard) {
        add({SoundRecordKind::complete, 0, 0, now_us});
        add({SoundRecordKind::unheard, 0, 0, now_us});
        hand_over();
        sound.heard = false;
        return;
    }
    // The worklet's chip heard nothing meanwhile: the latest values, at once.
    for (size_t reg = 0; reg < CHIP_REGISTERS; ++reg)
        if (sound.chip_changed.test(reg))
            add({SoundRecordKind::chip_write, static_cast<uint8_t>(reg), sound.chip[reg], now_us});
    if (sound.divisor_changed)
        add({SoundRecordKind::speaker_divisor, 0, sound.divisor, now_us});
    if (sound.gate_changed)
        add({SoundRecordKind::speaker_gate, 0, sound.gate, now_us});
    sound.chip_changed.reset();
    sound.gate_changed = sound.divisor_changed = false;
    add({SoundRecordKind::heard, 0, 0, now_us});
    hand_over();
    sound.heard = true;
}
