// The OPL2 (YM3812) at 0x388/0x389, emulated by libadplug's fmopl.
//
// The emulated chip's timers do not run by themselves: the chip tells us when
// a timer starts (with its interval) or stops, and we expire it at the virtual
// moment its interval ends, which re-arms it as the chip asks. Every register
// write is applied at its virtual time: the audio is rendered up to that
// moment first, so the output is exact to the sample.
#include "devices/machine.h"

#include <array>
#include <cmath>

extern "C" {
#include <adplug/fmopl.h>
}

namespace {

constexpr int OPL_CLOCK_HZ = 3579545;

FM_OPL* chip = nullptr;
std::array<uint64_t, 2> timer_due_us{NEVER_US, NEVER_US};

void on_timer(int timer, double interval_s)
{
    if (timer < 0 || timer > 1)
        return;
    if (interval_s <= 0.0) {
        timer_due_us[timer] = NEVER_US;
    } else {
        const auto interval_us = static_cast<uint64_t>(std::llround(interval_s * 1e6));
        timer_due_us[timer] = machine_now() + std::max<uint64_t>(interval_us, 1);
    }
    machine_events_changed();
}

}  // namespace

bool opl2_reset()
{
    timer_due_us = {NEVER_US, NEVER_US};
    if (chip)
        OPLDestroy(chip);
    chip = OPLCreate(OPL_TYPE_YM3812, OPL_CLOCK_HZ, static_cast<int>(AUDIO_RATE_HZ));
    if (!chip)
        return false;
    OPLSetTimerHandler(chip, on_timer, 0);
    machine_events_changed();
    return true;
}

void opl2_destroy()
{
    if (chip)
        OPLDestroy(chip);
    chip = nullptr;
}

void opl2_write(uint16_t port, uint8_t value)
{
    if (!chip)
        return;
    if (port == PORT_OPL_ADDRESS) {
        OPLWrite(chip, 0, value);
        return;
    }
    audio_render_to(machine_now());
    OPLWrite(chip, 1, value);
}

uint8_t opl2_read(uint16_t port)
{
    if (!chip || port != PORT_OPL_ADDRESS)
        return OPEN_BUS;
    return OPLRead(chip, 0);
}

uint64_t opl2_next_timer_us()
{
    return std::min(timer_due_us[0], timer_due_us[1]);
}

void opl2_run_due(uint64_t now_us)
{
    for (int timer = 0; timer < 2; ++timer) {
        if (timer_due_us[timer] <= now_us) {
            timer_due_us[timer] = NEVER_US;
            OPLTimerOver(chip, timer);  // re-arms through on_timer
        }
    }
    machine_events_changed();
}

void opl2_render(int16_t* samples, size_t count)
{
    if (!chip) {
        std::fill(samples, samples + count, int16_t{0});
        return;
    }
    YM3812UpdateOne(chip, samples, static_cast<int>(count));
}
