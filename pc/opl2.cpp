// The OPL2 (YM3812) at 0x388/0x389: its address latch, register file,
// status register and two timers are ours, in virtual time; the sound is a
// synthesiser's (pc/opl2_synth.h), which hears every data write but those
// of the timer registers 2, 3 and 4. Every data write goes into the mix's
// log with its virtual moment (pc/sound_log.h) and reaches the synthesiser
// when the render has come to that moment, so the output is exact to the
// sample wherever it is rendered.
//
// The chip is rendered at its own sample rate (its clock / 72, the mix's
// rate), one synthesiser sample per output sample, with nothing in between.
//
// A chip nobody has written to is silent, and is not rendered at all (a game
// started without "ADLIB" never touches it).
//
// The timers and the status behave as libadplug's emulator has them, which
// the game's calibration measured before they moved here: a flag is set at
// expiry even when masked (a read hides it while the mask holds), a start
// bit written again while its timer runs does not restart it, and a new
// preset takes effect at the next start or reload. The composite sine mode
// (register 8, bit 7) keys nothing at Timer 1's expiry: the game clears it.
#include "pc/opl2.h"

#include "pc/audio_mix.h"
#include "pc/backend.h"
#include "pc/clock.h"
#include "pc/opl2_synth.h"
#include "pc/ports.h"

#include <algorithm>
#include <array>

namespace {


/* Register 4, timer control:
 *   bit 7    IRQ reset: clears every flag; bits 6-0 are then ignored
 *   bit 6    mask Timer 1 (its flag neither shows nor raises the IRQ)
 *   bit 5    mask Timer 2
 *   bits 4-2 (not on this chip)
 *   bit 1    start Timer 2
 *   bit 0    start Timer 1
 * A write without bit 7 also clears the flags of the timers it masks.
 * Status (read at 0x388):
 *   bit 7    IRQ: an unmasked flag is set
 *   bit 6    Timer 1 expired
 *   bit 5    Timer 2 expired
 *   bits 4-0 read 0 */
constexpr uint8_t CONTROL_IRQ_RESET = 0x80;
constexpr uint8_t CONTROL_MASKS = 0x78;
constexpr uint8_t STATUS_IRQ = 0x80;
// The mask's bit 0 stays set, as the emulator keeps it: no flag of the
// YM3812 lives there.
constexpr uint8_t SHOWN_ALWAYS = 0x01;

// Timer 1 counts 4, Timer 2 16 periods of the chip's clock / 72 per preset
// step, from the preset up to 256: 80.457 µs and 321.83 µs a step.
struct TimerKind {
    uint8_t preset_register;
    uint8_t start_bit;
    uint8_t flag;
    uint32_t clocks_per_step;
};
constexpr std::array<TimerKind, 2> TIMERS{{
    {REG_TIMER1_PRESET, 0x01, 0x40, 4 * 72},
    {REG_TIMER2_PRESET, 0x02, 0x20, 16 * 72},
}};

struct Opl2 {
    bool present = false;
    uint8_t address = 0;
    std::array<uint8_t, 256> registers{};
    uint8_t flags = 0;                             // the timers' expiries, masked or not
    uint8_t shown = CONTROL_MASKS | SHOWN_ALWAYS;  // the flags a read shows
    std::array<bool, 2> running{};
    std::array<uint64_t, 2> timer_due_us{NEVER_US, NEVER_US};
};
Opl2 opl;

// Rounded to the nearest µs; the clock is odd, so there are no ties.
uint64_t interval_us(size_t timer)
{
    const uint64_t steps = 256u - opl.registers[TIMERS[timer].preset_register];
    const uint64_t clocks = steps * TIMERS[timer].clocks_per_step;
    return (clocks * US_PER_SECOND + OPL_CLOCK_HZ / 2) / OPL_CLOCK_HZ;
}

void arm(size_t timer, uint64_t now_us)
{
    opl.timer_due_us[timer] = now_us + std::max<uint64_t>(interval_us(timer), 1);
    machine_events_changed();
}

void write_timer_control(uint8_t value)
{
    if (value & CONTROL_IRQ_RESET) {
        opl.flags = 0;
        return;
    }
    opl.registers[REG_TIMER_CONTROL] = value;
    opl.flags &= static_cast<uint8_t>(~(value & CONTROL_MASKS));
    opl.shown = static_cast<uint8_t>((~value & CONTROL_MASKS) | SHOWN_ALWAYS);
    for (size_t timer = 0; timer < TIMERS.size(); ++timer) {
        const bool start = value & TIMERS[timer].start_bit;
        if (start == opl.running[timer])
            continue;
        opl.running[timer] = start;
        if (start) {
            arm(timer, machine_now());
        } else {
            opl.timer_due_us[timer] = NEVER_US;
            machine_events_changed();
        }
    }
}

}  // namespace

bool opl2_reset(const Opl2Synth& synth)
{
    opl = Opl2{};
    machine_events_changed();
    if (!opl2_sound_reset(synth))
        return false;
    opl.present = true;
    return true;
}

void opl2_write(uint16_t port, uint8_t value)
{
    if (!opl.present)
        return;
    if (port == PORT_OPL_ADDRESS) {
        opl.address = value;
        return;
    }
    audio_log({machine_now(), value, opl.address, SoundChange::chip_write});
    if (opl.address == REG_TIMER_CONTROL)
        write_timer_control(value);
    else
        opl.registers[opl.address] = value;
}

const uint8_t* opl2_registers()
{
    return opl.registers.data();
}

uint8_t opl2_read(uint16_t port)
{
    if (!opl.present || port != PORT_OPL_ADDRESS)
        return OPEN_BUS;
    const uint8_t shown = opl.flags & opl.shown;
    return shown ? static_cast<uint8_t>(shown | STATUS_IRQ) : uint8_t{0};
}

uint64_t opl2_next_timer_us()
{
    return std::min(opl.timer_due_us[0], opl.timer_due_us[1]);
}

// An expired timer sets its flag and starts again from its preset.
void opl2_run_due(uint64_t now_us)
{
    for (size_t timer = 0; timer < TIMERS.size(); ++timer) {
        if (opl.timer_due_us[timer] <= now_us) {
            opl.flags |= TIMERS[timer].flag;
            arm(timer, now_us);
        }
    }
    machine_events_changed();
}
