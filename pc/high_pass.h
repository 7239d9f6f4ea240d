// The output capacitor of a sound card: a one-pole high-pass on the chip's
// samples, y = x - (the slow average of x). The average follows each sample
// by 2^-13 of the difference: a corner of 49716 / 8192 / 2 pi = 0.97 Hz, so
// the lowest note we play (24 Hz) passes within 0.01 dB.
//
// The chip's half- and rectified-sine waveforms give its output an offset of
// a few per cent of full scale; this takes it away, and a silent chip settles
// at exactly 0 (the last step of the average rounds to nothing). A corner
// this low follows the long-run offset, not a single loud note's: near full
// scale (a song's loud chord under the low-time warning) a faster average
// would push the opposite peak of that very note into the rail.
//
// The average is kept in integers, 20 bits below a sample's step: the same
// input gives the same bytes on every machine and in every backend.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

class HighPass {
public:
    void reset() { average_scaled_ = 0; }

    void run(int16_t* samples, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const int64_t in = samples[i];
            // Negative numbers shift arithmetically (towards minus infinity).
            average_scaled_ += ((in << FRACTION_BITS) - average_scaled_) >> SHIFT;
            const int64_t average = (average_scaled_ + HALF) >> FRACTION_BITS;
            samples[i] = static_cast<int16_t>(std::clamp<int64_t>(in - average, -32768, 32767));
        }
    }

private:
    static constexpr int SHIFT = 13;
    static constexpr int FRACTION_BITS = 20;
    static constexpr int64_t HALF = int64_t{1} << (FRACTION_BITS - 1);
    int64_t average_scaled_ = 0;
};
