// The PC speaker (pc/speaker.cpp): port 61h and the square wave of PIT
// channel 2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/sound_log.h"

void speaker_reset();
void speaker_set_divisor(uint32_t divisor);
void speaker_write_port61(uint8_t value);
uint8_t speaker_read_port61();
// The sound's side, for the mix: a logged change of the gate or the divisor.
void speaker_hear(const SoundEvent& event);
// Adds the speaker's output for samples [first_sample, first_sample + count)
// to the chip's, clamped to 16 bits; a silent speaker leaves them as they are.
void speaker_mix(int16_t* out, uint64_t first_sample, size_t count);
