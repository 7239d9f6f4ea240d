// The noise bits of the OPL2 emulator (pc/opl2_fmopl.cpp): libadplug's
// YM3812 draws one number from the C library's rand() for every sample it
// renders in rhythm mode (the game's player always sets it), and the C
// library's rand() takes a lock around each draw, some 12 % of a waiting
// menu's processor time. The native build gives the emulator this
// generator as its rand(): the C library's own sequence (the additive
// feedback generator of degree 31 that glibc's rand() and random() use,
// started as srandom(1) starts it), number for number, without the lock.
// The chip is rendered on one thread at a time (the sound device's or the
// machine's, handed over in pc/audio_mix.cpp), so none is needed.
#pragma once

#include <array>
#include <cstdint>

struct ChipNoise {
    std::array<uint32_t, 31> state{};
    int front = 3;  // r[i - 3] is added to r[i - 31]
    int rear = 0;
};

// The generator as srandom(seed) leaves the C library's.
ChipNoise chip_noise_seeded(uint32_t seed);
// The next number, 0 .. 2^31 - 1.
int32_t chip_noise_next(ChipNoise& noise);
