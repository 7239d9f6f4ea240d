// The noise bits of the OPL2 emulator (pc/opl2_fmopl.cpp): libadplug's
// YM3812 draws one number from the C library's rand() for every sample it
// renders in rhythm mode (the game's player always sets it), and the C
// library's rand() takes a lock around each draw, some 12 % of a waiting
// menu's processor time. The native build gives the emulator a rand() of
// its own that draws from glibc's reentrant random_r(): the same generator
// and sequence as rand() and random() (started as srandom(1) starts them),
// number for number, on a state of the emulator's own and without the lock.
// The chip is rendered on one thread at a time (the sound device's or the
// machine's, handed over in pc/audio_mix.cpp), so none is needed.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

struct ChipNoise {
    // The state random_r() works on; `data` points into `state`, so a
    // ChipNoise is never copied or moved.
    std::array<char, 128> state{};
    random_data data{};

    explicit ChipNoise(uint32_t seed);
    ChipNoise(const ChipNoise&) = delete;
    ChipNoise& operator=(const ChipNoise&) = delete;
};

// The next number, 0 .. 2^31 - 1.
int32_t chip_noise_next(ChipNoise& noise);
