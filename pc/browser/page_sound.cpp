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
// worklet nothing per retrace. The same holds while the page cannot take a
// hand-over (its ring is full: the worklet stopped taking records, as an
// AudioContext suspended in the background does): what it refused is kept
// as latest values too, and the worklet's chip is brought to them once the
// page takes records again, so it never misses a change.
#include "pc/browser/browser.h"

#include "pc/audio_mix.h"
#include "pc/browser/sound_records.h"
#include "pc/clock.h"
#include "pc/mix_render.h"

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
    // The page refused a hand-over: the worklet lacks what is kept, and
    // nothing is gathered until it has been brought to it.
    bool stalled = false;
    // A fresh mix among what was refused: the worklet begins anew.
    bool begin_owed = false;
    // Kept (unheard or stalled): the latest value of each register written,
    // and of the speaker's gate and divisor.
    std::array<uint32_t, CHIP_REGISTERS> chip{};
    std::bitset<CHIP_REGISTERS> chip_changed;
    uint32_t gate = 0;
    uint32_t divisor = 0;
    bool gate_changed = false;
    bool divisor_changed = false;
};
PageSound sound;

bool keeping()
{
    return !sound.heard || sound.stalled;
}

// A record the worklet will not get as it is: its change kept as the
// latest value (a fresh mix forgets what came before it).
void keep(const SoundRecord& record)
{
    switch (record.kind) {
    case SoundRecordKind::chip_write:
        sound.chip[record.reg] = record.value;
        sound.chip_changed.set(record.reg);
        break;
    case SoundRecordKind::speaker_gate:
        sound.gate = record.value;
        sound.gate_changed = true;
        break;
    case SoundRecordKind::speaker_divisor:
        sound.divisor = record.value;
        sound.divisor_changed = true;
        break;
    case SoundRecordKind::begin:
        sound.begin_owed = true;
        sound.chip_changed.reset();
        sound.gate_changed = sound.divisor_changed = false;
        break;
    case SoundRecordKind::complete:
    case SoundRecordKind::unheard:
    case SoundRecordKind::heard:
        break;
    }
}

void put(const SoundRecord& record)
{
    sound_record_write(sound.records.data() + sound.count * SOUND_RECORD_WORDS, record);
    ++sound.count;
}

// The kept values to the worklet at this moment: its chip stops rendering,
// hears them at once and goes on from now (or begins anew, if a fresh mix
// was refused). False if the page refused them too (they stay kept).
bool bring_worklet_up()
{
    const uint64_t now_us = machine_now();
    sound.count = 0;
    put({sound.begin_owed ? SoundRecordKind::begin : SoundRecordKind::unheard, 0, 0,
         sound.begin_owed ? mix_samples_at(now_us) : now_us});
    for (size_t reg = 0; reg < CHIP_REGISTERS; ++reg)
        if (sound.chip_changed.test(reg))
            put({SoundRecordKind::chip_write, static_cast<uint8_t>(reg), sound.chip[reg], now_us});
    if (sound.divisor_changed)
        put({SoundRecordKind::speaker_divisor, 0, sound.divisor, now_us});
    if (sound.gate_changed)
        put({SoundRecordKind::speaker_gate, 0, sound.gate, now_us});
    if (!sound.begin_owed)
        put({SoundRecordKind::heard, 0, 0, now_us});
    const bool taken = page_sound_records(sound.records.data(), sound.count * SOUND_RECORD_WORDS);
    sound.count = 0;
    if (!taken)
        return false;
    sound.chip_changed.reset();
    sound.gate_changed = sound.divisor_changed = false;
    sound.begin_owed = false;
    return true;
}

void hand_over()
{
    if (sound.stalled) {
        // Nothing is gathered meanwhile; heard, the worklet is brought up.
        if (sound.heard && bring_worklet_up())
            sound.stalled = false;
        return;
    }
    if (sound.count == 0)
        return;
    if (!page_sound_records(sound.records.data(), sound.count * SOUND_RECORD_WORDS)) {
        for (size_t i = 0; i < sound.count; ++i) {
            SoundRecord record;
            if (sound_record_read(sound.records.data() + i * SOUND_RECORD_WORDS, record))
                keep(record);
        }
        sound.stalled = true;
    }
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
    if (sound.stalled) {
        keep(record);
        return;
    }
    put(record);
}

void begin(uint64_t first_sample)
{
    sound.heard = true;
    if (sound.stalled) {
        keep({SoundRecordKind::begin, 0, 0, first_sample});
        return;
    }
    sound.count = 0;
    add({SoundRecordKind::begin, 0, 0, first_sample});
}

void change(const SoundEvent& event)
{
    if (keeping())
        keep(sound_record_of(event));
    else
        add(sound_record_of(event));
}

// The retraces of one turn need one `complete`, the latest.
void complete(uint64_t t_us)
{
    if (keeping())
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
    if (!heard) {
        if (!sound.stalled) {
            const uint64_t now_us = machine_now();
            add({SoundRecordKind::complete, 0, 0, now_us});
            add({SoundRecordKind::unheard, 0, 0, now_us});
            hand_over();
        }
        sound.heard = false;
        return;
    }
    // The worklet's chip heard nothing meanwhile: the latest values, at once
    // (kept, should the page refuse them).
    sound.heard = true;
    if (!bring_worklet_up())
        sound.stalled = true;
}
