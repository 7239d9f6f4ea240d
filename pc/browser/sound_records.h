// The sound log as the page hands it to its audio worklet: records of four
// 32-bit words, the same in the shared ring and in messages; page.js and
// audio_worklet.js only move the words, the two C++ sides write and read
// them (page_sound.cpp, chip_worklet.cpp). Plain C++: tested natively.
//   word 0: the kind, and a chip write's register << 8
//   word 1: the value (a chip write's, the speaker's gate or divisor)
//   words 2, 3: the moment, low and high 32 bits (µs of virtual time; for
//               `begin`, the sample rendering begins at)
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/sound_log.h"

enum class SoundRecordKind : uint8_t {
    chip_write,  // the changes, as SoundChange has them
    speaker_gate,
    speaker_divisor,
    complete,  // every change before the moment has come
    begin,     // a fresh mix: the sources reset, rendering from this sample
    unheard,   // from here on nothing is rendered; changes are heard at once
    heard,     // rendering goes on from this moment
};

static_assert(static_cast<uint8_t>(SoundRecordKind::chip_write) == static_cast<uint8_t>(SoundChange::chip_write) &&
                  static_cast<uint8_t>(SoundRecordKind::speaker_gate) ==
                      static_cast<uint8_t>(SoundChange::speaker_gate) &&
                  static_cast<uint8_t>(SoundRecordKind::speaker_divisor) ==
                      static_cast<uint8_t>(SoundChange::speaker_divisor),
              "a change's record kind is its SoundChange");

constexpr size_t SOUND_RECORD_WORDS = 4;

struct SoundRecord {
    SoundRecordKind kind = SoundRecordKind::complete;
    uint8_t reg = 0;
    uint32_t value = 0;
    uint64_t moment = 0;
};

inline void sound_record_write(int32_t* words, const SoundRecord& record)
{
    words[0] = static_cast<int32_t>(static_cast<uint32_t>(record.kind) | uint32_t{record.reg} << 8);
    words[1] = static_cast<int32_t>(record.value);
    words[2] = static_cast<int32_t>(static_cast<uint32_t>(record.moment));
    words[3] = static_cast<int32_t>(static_cast<uint32_t>(record.moment >> 32));
}

// False for words that are no record of ours (an unknown kind).
inline bool sound_record_read(const int32_t* words, SoundRecord& record)
{
    const auto first = static_cast<uint32_t>(words[0]);
    if ((first & 0xff) > static_cast<uint32_t>(SoundRecordKind::heard) || first >> 16 != 0)
        return false;
    record.kind = static_cast<SoundRecordKind>(first & 0xff);
    record.reg = static_cast<uint8_t>(first >> 8);
    record.value = static_cast<uint32_t>(words[1]);
    record.moment = uint64_t{static_cast<uint32_t>(words[2])} | uint64_t{static_cast<uint32_t>(words[3])} << 32;
    return true;
}

inline SoundRecord sound_record_of(const SoundEvent& event)
{
    return {static_cast<SoundRecordKind>(event.change), event.reg, event.value, event.at_us};
}

inline SoundEvent sound_event_of(const SoundRecord& record)
{
    return {record.moment, record.value, record.reg, static_cast<SoundChange>(record.kind)};
}
