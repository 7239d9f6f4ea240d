// The OPL2 (YM3812) at 0x388/0x389, emulated by libadplug's fmopl.
//
// The emulated chip's timers do not run by themselves: the chip tells us when
// a timer starts (with its interval) or stops, and we expire it at the virtual
// moment its interval ends, which re-arms it as the chip asks. Every register
// write is applied at its virtual time: the audio is rendered up to that
// moment first, so the output is exact to the sample.
//
// The chip is rendered at half the mix's rate, 24858 Hz, and brought up to
// 49716 Hz by a four-point interpolation at each midpoint. Rendering is most
// of the processor time of a waiting menu, and our songs (soft FM voices,
// no drums) hold nothing above 12 kHz that matters: their content there lies
// some 50 dB below the rest, so what folds back at the lower rate is not
// heard. The interpolation keeps the images of a tone faint (a 1 kHz tone's
// image at 23.9 kHz more than 70 dB down) and costs a few additions. The output
// comes two chip samples (80 us) after the registers that made it.
//
// A chip nobody has written to is silent, and is not rendered at all (a game
// started without "ADLIB" never touches it).
#include "pc/machine.h"

#include <algorithm>
#include <array>
#include <cmath>

extern "C" {
#include <adplug/fmopl.h>
}

namespace {

constexpr int OPL_CLOCK_HZ = 3579545;
constexpr uint32_t CHIP_RATE_HZ = AUDIO_RATE_HZ / 2;
// Chip samples rendered in one call of the emulator.
constexpr size_t CHIP_BATCH = 512;

FM_OPL* chip = nullptr;
std::array<uint64_t, 2> timer_due_us{NEVER_US, NEVER_US};
bool chip_written = false;

// The last four chip samples, oldest first, and which output sample comes
// next: an even one is a chip sample itself (window[1], two behind the
// newest), an odd one the midpoint between window[1] and window[2].
std::array<int32_t, 4> window{};
bool midpoint_next = false;
std::array<int16_t, CHIP_BATCH> batch{};

// The midpoint of b and c on the cubic through a, b, c, d: (9 (b + c) - a - d) / 16.
int16_t midpoint(int32_t a, int32_t b, int32_t c, int32_t d)
{
    const int32_t value = (9 * (b + c) - a - d + 8) >> 4;
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

// Renders count output samples (at most 2 * CHIP_BATCH).
void render_upsampled(int16_t* samples, size_t count)
{
    const size_t chip_samples = midpoint_next ? count / 2 : (count + 1) / 2;
    if (chip_samples > 0)
        YM3812UpdateOne(chip, batch.data(), static_cast<int>(chip_samples));
    size_t taken = 0;
    for (size_t i = 0; i < count; ++i) {
        if (midpoint_next) {
            samples[i] = midpoint(window[0], window[1], window[2], window[3]);
        } else {
            window = {window[1], window[2], window[3], batch[taken++]};
            samples[i] = static_cast<int16_t>(window[1]);
        }
        midpoint_next = !midpoint_next;
    }
}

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
    chip_written = false;
    window = {};
    midpoint_next = false;
    if (chip)
        OPLDestroy(chip);
    chip = OPLCreate(OPL_TYPE_YM3812, OPL_CLOCK_HZ, static_cast<int>(CHIP_RATE_HZ));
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
    chip_written = true;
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
    if (!chip || !chip_written) {
        std::fill(samples, samples + count, int16_t{0});
        midpoint_next = midpoint_next != (count % 2 == 1);
        return;
    }
    while (count > 0) {
        const size_t part = std::min(count, 2 * CHIP_BATCH);
        render_upsampled(samples, part);
        samples += part;
        count -= part;
    }
}
