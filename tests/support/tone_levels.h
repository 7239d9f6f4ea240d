// The power of a stretch of samples at one frequency, for the tests that
// look at a spectrum (a tone, its overtones, their images).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/backend.h"

// Goertzel over a Hann window (which keeps a tone's own skirt away from
// frequencies some bins off), per sample, at AUDIO_RATE_HZ.
inline double power_at(const std::vector<int16_t>& samples, size_t from, size_t count, double frequency_hz)
{
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency_hz / AUDIO_RATE_HZ);
    double previous = 0.0, before = 0.0;
    for (size_t i = from; i < from + count; ++i) {
        const double hann =
            0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i - from) / static_cast<double>(count));
        const double value = hann * samples[i] + coefficient * previous - before;
        before = previous;
        previous = value;
    }
    return (previous * previous + before * before - coefficient * previous * before) / static_cast<double>(count);
}
