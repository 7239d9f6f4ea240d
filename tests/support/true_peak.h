// How much headroom a render keeps: its samples at full scale, and its true
// peak, the highest point of the wave between the samples as a converter
// rebuilds it (the samples interpolated at four times the rate, as loudness
// meters measure it), in dB of full scale.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

struct Headroom {
    size_t at_full_scale = 0;
    double true_peak_dbtp = -INFINITY;
};

inline Headroom headroom_of(const std::vector<int16_t>& samples)
{
    // Each of the three points between two samples from the 2 x 16 samples
    // around them, through a Hann-windowed sinc.
    constexpr int OVERSAMPLING = 4;
    constexpr int SIDE_TAPS = 16;
    std::array<std::array<double, 2 * SIDE_TAPS>, OVERSAMPLING> taps{};
    for (int phase = 1; phase < OVERSAMPLING; ++phase) {
        for (int k = 0; k < 2 * SIDE_TAPS; ++k) {
            const double x = (k - SIDE_TAPS + 1) - static_cast<double>(phase) / OVERSAMPLING;
            const double window = 0.5 + 0.5 * std::cos(M_PI * x / SIDE_TAPS);
            taps[phase][k] = std::sin(M_PI * x) / (M_PI * x) * window;
        }
    }
    Headroom h;
    double peak = 0.0;
    for (int16_t s : samples) {
        h.at_full_scale += s == 32767 || s == -32768;
        peak = std::max(peak, std::fabs(static_cast<double>(s)));
    }
    for (size_t n = SIDE_TAPS - 1; n + SIDE_TAPS < samples.size(); ++n) {
        for (int phase = 1; phase < OVERSAMPLING; ++phase) {
            double value = 0.0;
            for (int k = 0; k < 2 * SIDE_TAPS; ++k)
                value += taps[phase][k] * samples[n + k + 1 - SIDE_TAPS];
            peak = std::max(peak, std::fabs(value));
        }
    }
    if (peak > 0.0)
        h.true_peak_dbtp = 20.0 * std::log10(peak / 32768.0);
    return h;
}

// What every render keeps: no sample at full scale, the true peak at most
// -1 dB of it.
constexpr double MOST_TRUE_PEAK_DBTP = -1.0;
