// The OPL2's sound: the synthesiser hears the chip's data writes from the
// mix's log at their moment (pc/sound_log.h), all but those of the timers,
// which are the machine's (pc/opl2.cpp). Nothing here reads the machine, so
// the page's audio worklet renders with this same code from the log it is
// handed.
#include "pc/backend.h"
#include "pc/opl2.h"

#include <algorithm>
#include <array>

static_assert((OPL_CLOCK_HZ + 36) / 72 == AUDIO_RATE_HZ, "the mix runs at the chip's own rate");

namespace {

struct Opl2Sound {
    const Opl2Synth* synth = nullptr;
    bool written = false;  // a chip nobody has written to is silent and not rendered
    std::array<uint8_t, 256> registers{};
};
Opl2Sound sound;

}  // namespace

bool opl2_sound_reset(const Opl2Synth& synth)
{
    sound = Opl2Sound{};
    if (!synth.reset(OPL_CLOCK_HZ, AUDIO_RATE_HZ))
        return false;
    sound.synth = &synth;
    return true;
}

void opl2_hear(const SoundEvent& event)
{
    sound.written = true;
    switch (event.reg) {
    case REG_TIMER1_PRESET:
    case REG_TIMER2_PRESET:
    case REG_TIMER_CONTROL:
        break;
    default:
        sound.registers[event.reg] = static_cast<uint8_t>(event.value);
        sound.synth->write(event.reg, static_cast<uint8_t>(event.value));
        break;
    }
}

const uint8_t* opl2_sound_registers()
{
    return sound.registers.data();
}

void opl2_render(int16_t* samples, size_t count)
{
    if (!sound.synth || !sound.written) {
        std::fill(samples, samples + count, int16_t{0});
        return;
    }
    sound.synth->render(samples, count);
}
