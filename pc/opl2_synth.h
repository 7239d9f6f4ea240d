// What the OPL2 (pc/opl2.cpp) asks of a synthesiser: it hears the sound's
// registers and renders samples, nothing more. The chip's address latch,
// status register and timers are ours; a synthesiser never sees registers
// 2, 3 and 4 and has no timers or callbacks of its own. A second
// synthesiser is one more file defining one more of these tables.
#pragma once

#include <cstddef>
#include <cstdint>

struct Opl2Synth {
    // A fresh chip, every register 0, clocked at clock_hz and rendering
    // rate_hz samples a second; any earlier one is gone. False if it could
    // not be made (start-up, not a game path).
    bool (*reset)(uint32_t clock_hz, uint32_t rate_hz);
    void (*write)(uint8_t reg, uint8_t value);
    // The next `count` samples (at most a mix chunk, some thousand).
    void (*render)(int16_t* samples, size_t count);
};

// libadplug's YM3812 (pc/opl2_fmopl.cpp): Debian's library natively, the
// copy in third_party/adplug/ in the web build.
extern const Opl2Synth OPL2_FMOPL;
