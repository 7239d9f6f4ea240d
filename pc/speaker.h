// The PC speaker: port 61h (pc/speaker_port.cpp) and the square wave of PIT
// channel 2 (pc/speaker.cpp, the sound's side, which hears only the log).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/sound_log.h"

// Port 61h's gate and speaker-data enable bits: both set, the wave sounds.
constexpr uint8_t PORT61_SPEAKER_ON = 0x03;

void speaker_reset();  // the port and the sound
void speaker_set_divisor(uint32_t divisor);
void speaker_write_port61(uint8_t value);
uint8_t speaker_read_port61();
// The sound's side, for the mix: a fresh wave, a logged change of the gate
// or the divisor.
void speaker_sound_reset();
void speaker_hear(const SoundEvent& event);
// Adds the speaker's output for samples [first_sample, first_sample + count)
// to the chip's, clamped to 16 bits; a silent speaker leaves them as they are.
void speaker_mix(int16_t* out, uint64_t first_sample, size_t count);
