// libadplug's YM3812 behind the OPL2's synthesiser table. The emulator's
// own timers stay unused: no timer handler is set, so its timer registers
// (which it never gets) could start nothing, and nothing here calls its
// timer expiry.
#include <algorithm>
#include <cstdlib>

#include "pc/opl2_synth.h"
#ifndef __EMSCRIPTEN__
#include "pc/chip_noise.h"
#endif

extern "C" {
#include <adplug/fmopl.h>
}

namespace {

struct Fmopl {
    FM_OPL* chip = nullptr;
#ifndef __EMSCRIPTEN__
    // The emulator's rand() in the native build (pc/chip_noise.h): the
    // process's one sequence, as the C library's would be.
    ChipNoise noise{1};
#endif
};
Fmopl fmopl;

bool fmopl_reset(uint32_t clock_hz, uint32_t rate_hz)
{
    if (fmopl.chip)
        OPLDestroy(fmopl.chip);
    fmopl.chip = OPLCreate(OPL_TYPE_YM3812, static_cast<int>(clock_hz), static_cast<int>(rate_hz));
    return fmopl.chip != nullptr;
}

void fmopl_write(uint8_t reg, uint8_t value)
{
    if (!fmopl.chip)
        return;
    OPLWrite(fmopl.chip, 0, reg);
    OPLWrite(fmopl.chip, 1, value);
}

void fmopl_render(int16_t* samples, size_t count)
{
    if (fmopl.chip)
        YM3812UpdateOne(fmopl.chip, samples, static_cast<int>(count));
    else
        std::fill(samples, samples + count, int16_t{0});
}

}  // namespace

const Opl2Synth OPL2_FMOPL{fmopl_reset, fmopl_write, fmopl_render};

#ifndef __EMSCRIPTEN__
// Defined here, in the file that is always linked with the emulator, the
// executable's rand() is the one the shared library's calls reach (the
// page's build keeps its C library's: one thread, no lock to save).
extern "C" int rand() noexcept
{
    return chip_noise_next(fmopl.noise);
}
#endif
