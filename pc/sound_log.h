// What is heard, as the machine does it: each OPL2 data write and each
// change of the PC speaker, with its virtual moment, in time order. The
// machine's thread appends; the mix (pc/audio_mix.cpp) takes the changes in
// order as it renders, each at its own sample, so the samples are the same
// wherever and in whatever pieces they are rendered. One writer and one
// reader, which may be another thread: no lock, the two positions are
// atomic and each is moved by one side only.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

enum class SoundChange : uint8_t {
    chip_write,       // reg, value: a data write of the OPL2
    speaker_gate,     // value: port 61h's gate and data-enable bits
    speaker_divisor,  // value: PIT channel 2's new divisor (0: 65536)
};

struct SoundEvent {
    uint64_t at_us = 0;
    uint32_t value = 0;
    uint8_t reg = 0;
    SoundChange change = SoundChange::chip_write;
};

// Room for the changes of a few retraces of the busiest music, and for a
// start-up's register writes with nobody taking them yet.
constexpr size_t SOUND_LOG_EVENTS = 16384;

struct SoundLog {
    std::array<SoundEvent, SOUND_LOG_EVENTS> ring{};
    std::atomic<uint64_t> written{0};  // the writer's
    std::atomic<uint64_t> taken{0};    // the reader's
};

bool sound_log_push(SoundLog& log, const SoundEvent& event);  // false: full
// The oldest change not yet taken; nullptr when there is none.
const SoundEvent* sound_log_peek(const SoundLog& log);
void sound_log_pop(SoundLog& log);
