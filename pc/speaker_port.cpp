// Port 0x61 and PIT channel 2's divisor as the speaker hears them: each
// change that reaches the speaker goes into the mix's log with its moment
// (the speaker's wave, pc/speaker.cpp, hears it from there).
//
// Port 0x61 (the bits the speaker uses; the rest read back as written):
//   +---------+--------------------+------------------+
//   |  7 .. 2 |         1          |        0         |
//   |  other  | speaker data enable| channel 2 gate   |
//   +---------+--------------------+------------------+
#include "pc/audio_mix.h"
#include "pc/clock.h"
#include "pc/speaker.h"

namespace {

// Port 61h as the machine reads it back.
struct Port61 {
    uint8_t value = 0;
};
Port61 port61;

}  // namespace

void speaker_reset()
{
    port61 = Port61{};
    speaker_sound_reset();
}

void speaker_set_divisor(uint32_t new_divisor)
{
    audio_log({machine_now(), new_divisor, 0, SoundChange::speaker_divisor});
}

void speaker_write_port61(uint8_t value)
{
    if ((value & PORT61_SPEAKER_ON) != (port61.value & PORT61_SPEAKER_ON))
        audio_log({machine_now(), static_cast<uint32_t>(value & PORT61_SPEAKER_ON), 0, SoundChange::speaker_gate});
    port61.value = value;
}

uint8_t speaker_read_port61()
{
    return port61.value;
}
