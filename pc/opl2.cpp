// The OPL2 (YM3812) at 0x388/0x389, emulated by libadplug's fmopl.
//
// The emulated chip's timers do not run by themselves: the chip tells us when
// a timer starts (with its interval) or stops, and we expire it at the virtual
// moment its interval ends, which re-arms it as the chip asks. Every register
// write is applied at its virtual time: the audio is rendered up to that
// moment first, so the output is exact to the sample.
//
// The chip is rendered at its own sample rate (its clock / 72, the mix's
// rate), one emulator sample per output sample, with nothing in between:
// the output is exactly what the emulator computes for these writes at
// these sample positions.
//
// A chip nobody has written to is silent, and is not rendered at all (a game
// started without "ADLIB" never touches it).
#include "pc/opl2.h"

#include "pc/audio_mix.h"
#include "pc/backend.h"
#include "pc/clock.h"
#include "pc/ports.h"

#include <algorithm>
#include <array>
#include <cmath>

extern "C" {
#include <adplug/fmopl.h>
}

namespace {

constexpr int OPL_CLOCK_HZ = 3579545;
static_assert((OPL_CLOCK_HZ + 36) / 72 == AUDIO_RATE_HZ, "the mix runs at the chip's own rate");

struct Opl2 {
    FM_OPL* chip = nullptr;
    std::array<uint64_t, 2> timer_due_us{NEVER_US, NEVER_US};
    bool chip_written = false;
};
Opl2 opl;

void on_timer(int timer, double interval_s)
{
    if (timer < 0 || timer > 1)
        return;
    if (interval_s <= 0.0) {
        opl.timer_due_us[timer] = NEVER_US;
    } else {
        const auto interval_us = static_cast<uint64_t>(std::llround(interval_s * 1e6));
        opl.timer_due_us[timer] = machine_now() + std::max<uint64_t>(interval_us, 1);
    }
    machine_events_changed();
}

}  // namespace

bool opl2_reset()
{
    if (opl.chip)
        OPLDestroy(opl.chip);
    opl = Opl2{};
    opl.chip = OPLCreate(OPL_TYPE_YM3812, OPL_CLOCK_HZ, static_cast<int>(AUDIO_RATE_HZ));
    if (!opl.chip)
        return false;
    OPLSetTimerHandler(opl.chip, on_timer, 0);
    machine_events_changed();
    return true;
}

void opl2_destroy()
{
    if (opl.chip)
        OPLDestroy(opl.chip);
    opl.chip = nullptr;
}

void opl2_write(uint16_t port, uint8_t value)
{
    if (!opl.chip)
        return;
    if (port == PORT_OPL_ADDRESS) {
        OPLWrite(opl.chip, 0, value);
        return;
    }
    audio_render_to(machine_now());
    OPLWrite(opl.chip, 1, value);
    opl.chip_written = true;
}

uint8_t opl2_read(uint16_t port)
{
    if (!opl.chip || port != PORT_OPL_ADDRESS)
        return OPEN_BUS;
    return OPLRead(opl.chip, 0);
}

uint64_t opl2_next_timer_us()
{
    return std::min(opl.timer_due_us[0], opl.timer_due_us[1]);
}

void opl2_run_due(uint64_t now_us)
{
    for (int timer = 0; timer < 2; ++timer) {
        if (opl.timer_due_us[timer] <= now_us) {
            opl.timer_due_us[timer] = NEVER_US;
            OPLTimerOver(opl.chip, timer);  // re-arms through on_timer
        }
    }
    machine_events_changed();
}

void opl2_render(int16_t* samples, size_t count)
{
    if (!opl.chip || !opl.chip_written) {
        std::fill(samples, samples + count, int16_t{0});
        return;
    }
    // The mix asks for at most a chunk (some thousand samples) at a time.
    YM3812UpdateOne(opl.chip, samples, static_cast<int>(count));
}
