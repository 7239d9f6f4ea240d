#include "sound/effects.h"

#include "devices/delay.h"
#include "pc/pc.h"
#include "rules/game_state.h"
#include "sound/opl_player.h"

const std::array<OplRegisterWrite, 12> SFX_INSTRUMENT = {{
    {0xF0, 0x00},  // modulator waveform: sine
    {0x50, 0x4E},  // modulator key scaling 1, total level 14
    {0x70, 0xDA},  // modulator attack 13, decay 10
    {0x90, 0x25},  // modulator sustain level 2, release 5
    {0x30, 0x06},  // modulator multiple 6
    {0xC6, 0x0A},  // feedback 5, frequency modulation
    {0xF3, 0x00},  // carrier waveform: sine
    {0x53, 0x00},  // carrier key scaling 0, total level 0 (loudest)
    {0x73, 0xF9},  // carrier attack 15, decay 9
    {0x93, 0x15},  // carrier sustain level 1, release 5
    {0x33, 0x02},  // carrier multiple 2, no sustain: the note dies by itself
    {0xB6, 0x00},  // channel 6 key off
}};

namespace {

constexpr uint8_t SFX_FNUMBER_LOW_REGISTER = 0xA6;
constexpr uint8_t SFX_KEY_BLOCK_REGISTER = 0xB6;
constexpr uint8_t KEY_ON = 0x20;

// The FM note words of the effects (block, F-number).
constexpr uint16_t NOTE_REFUSED_FIRST = 0x02FF;   // block 0, 767: 36.4 Hz
constexpr uint16_t NOTE_REFUSED_SECOND = 0x01FF;  // block 0, 511: 24.2 Hz
constexpr uint16_t NOTE_FAST_PAIR = 0x15FF;       // block 5, 511: 775 Hz
constexpr uint16_t NOTE_GOOD_PAIR = 0x0FFF;       // block 3, 1023: 388 Hz
constexpr uint16_t NOTE_JOKER = 0x10FF;           // block 4, 255: 193 Hz
constexpr uint16_t NOTE_BONUS_FIRST = 0x15FF;     // block 5, 511: 775 Hz
constexpr uint16_t NOTE_BONUS_SECOND = 0x16FF;    // block 5, 767: 1164 Hz
constexpr uint16_t NOTE_BONUS_THIRD = 0x17FF;     // block 5, 1023: 1552 Hz
constexpr uint16_t NOTE_WARNING = 0x17FF;
constexpr uint16_t REFUSED_GAP_MS = 200;
constexpr uint16_t BONUS_GAP_MS = 56;

// The speaker forms: frequencies and durations.
constexpr uint16_t REFUSED_HZ = 250;
constexpr uint16_t REFUSED_MS = 300;
constexpr uint16_t FAST_PAIR_HZ = 4000;
constexpr uint16_t FAST_PAIR_MS = 50;
constexpr uint16_t GOOD_PAIR_HZ = 2000;
constexpr uint16_t GOOD_PAIR_MS = 50;
constexpr uint16_t JOKER_HZ = 100;
constexpr uint16_t JOKER_MS = 300;
constexpr uint16_t BONUS_FIRST_HZ = 2000;
constexpr uint16_t BONUS_SECOND_HZ = 4000;
constexpr uint16_t BONUS_TONE_MS = 50;

constexpr uint16_t PIT_CHANNEL2_PORT = 0x42;
constexpr uint16_t PIT_CONTROL_PORT = 0x43;
// Channel 2, low byte then high byte, mode 3 (square wave), binary counting.
constexpr uint8_t PIT_CHANNEL2_MODE3 = 0xB6;
constexpr uint32_t SPEAKER_CLOCK_HZ = 1193181;
// Below 19 Hz the divisor would not fit in 16 bits.
constexpr uint16_t SPEAKER_MIN_HZ = 19;
/* Port 0x61:
 *   bit 0  PIT channel 2 gate
 *   bit 1  speaker data enable */
constexpr uint16_t SPEAKER_PORT = 0x61;
constexpr uint8_t SPEAKER_BITS = 0x03;

bool fm()
{
    return game.fm_available != 0;
}

void speaker_tone(uint16_t frequency_hz, uint16_t duration_ms)
{
    speaker_on(frequency_hz);
    delay_ms(duration_ms);
}

}  // namespace

void speaker_on(uint16_t frequency_hz)
{
    if (frequency_hz < SPEAKER_MIN_HZ)
        return;
    const uint32_t divisor = SPEAKER_CLOCK_HZ / frequency_hz;
    pc_outb(PIT_CONTROL_PORT, PIT_CHANNEL2_MODE3);
    pc_outb(PIT_CHANNEL2_PORT, static_cast<uint8_t>(divisor & 0xFF));
    pc_outb(PIT_CHANNEL2_PORT, static_cast<uint8_t>(divisor >> 8));
    pc_outb(SPEAKER_PORT, static_cast<uint8_t>(pc_inb(SPEAKER_PORT) | SPEAKER_BITS));
}

void speaker_off()
{
    pc_outb(SPEAKER_PORT, static_cast<uint8_t>(pc_inb(SPEAKER_PORT) & ~SPEAKER_BITS));
}

// The instrument is set up again for every note, and its last write keys the
// channel off, so every note starts afresh and cuts the one before. Nothing
// keys the note off afterwards: the carrier has no sustain.
void sfx_fm_note(uint16_t note_word)
{
    for (const OplRegisterWrite& write : SFX_INSTRUMENT)
        opl_write(write.reg, write.value);
    opl_write(SFX_FNUMBER_LOW_REGISTER, static_cast<uint8_t>(note_word & 0xFF));
    opl_write(SFX_KEY_BLOCK_REGISTER, static_cast<uint8_t>((note_word >> 8) | KEY_ON));
}

void sfx_refused()
{
    if (fm()) {
        sfx_fm_note(NOTE_REFUSED_FIRST);
        delay_ms(REFUSED_GAP_MS);
        sfx_fm_note(NOTE_REFUSED_SECOND);
        return;
    }
    speaker_tone(REFUSED_HZ, REFUSED_MS);
    speaker_off();
}

void sfx_fast_pair()
{
    if (fm()) {
        sfx_fm_note(NOTE_FAST_PAIR);
        return;
    }
    speaker_tone(FAST_PAIR_HZ, FAST_PAIR_MS);
    speaker_off();
}

void sfx_good_pair()
{
    if (fm()) {
        sfx_fm_note(NOTE_GOOD_PAIR);
        return;
    }
    speaker_tone(GOOD_PAIR_HZ, GOOD_PAIR_MS);
    speaker_off();
}

void sfx_joker()
{
    if (fm()) {
        sfx_fm_note(NOTE_JOKER);
        return;
    }
    speaker_tone(JOKER_HZ, JOKER_MS);
    speaker_off();
}

// On the speaker the second tone follows the first without silence.
void sfx_bonus()
{
    if (fm()) {
        sfx_fm_note(NOTE_BONUS_FIRST);
        delay_ms(BONUS_GAP_MS);
        sfx_fm_note(NOTE_BONUS_SECOND);
        delay_ms(BONUS_GAP_MS);
        sfx_fm_note(NOTE_BONUS_THIRD);
        return;
    }
    speaker_tone(BONUS_FIRST_HZ, BONUS_TONE_MS);
    speaker_tone(BONUS_SECOND_HZ, BONUS_TONE_MS);
    speaker_off();
}

// Runs in a tick callback; without FM the warning is silent.
void sfx_warning()
{
    if (fm())
        sfx_fm_note(NOTE_WARNING);
}
