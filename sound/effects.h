// The six sound effects of play, in their FM form (OPL2 channel 6) or their
// PC-speaker form.
#pragma once

#include <array>
#include <cstdint>

struct OplRegisterWrite {
    uint8_t reg;
    uint8_t value;
};

// The one instrument of the FM effects, on channel 6 (modulator at operator
// offset 0x10, carrier at 0x13); its last write keys the channel off.
extern const std::array<OplRegisterWrite, 12> SFX_INSTRUMENT;

/* A note word, the layout of OPL2 registers 0xA0-0xA8 (low byte) and
 * 0xB0-0xB8 (high byte):
 *   bits 15-13  unused (bit 13 is set here as key-on)
 *   bits 12-10  block
 *   bits  9-0   F-number
 * Pitch = F-number * 49716 / 2^(20 - block) Hz. */
void sfx_fm_note(uint16_t note_word);

// Each plays in the form that fm_available selects and returns when its last
// wait is over.
void sfx_refused();
void sfx_fast_pair();
void sfx_good_pair();
void sfx_joker();
void sfx_bonus();
void sfx_warning();  // silent without FM

// The speaker as a square wave on PIT channel 2; 18 Hz or below does nothing.
void speaker_on(uint16_t frequency_hz);
void speaker_off();
