// The steering: a proportional and integral control of the resampling
// ratio on how early the samples come against their latency, smoothed, taken
// at each pull of the device. That changes by a buffer's time times the
// ratio's error at each pull, so the gains below
// make the loop critically damped with a time constant of some 40 pulls
// (1.5 s): a device a few per cent off is followed within seconds, and the
// jitter of a wake-up (a millisecond) moves the pitch by a few cents at most.
// The integral term carries the steady difference of the two clocks.
#include "pc/window/audio_pace.h"

#include <algorithm>
#include <cmath>

#include "pc/backend.h"

namespace {

// Per microsecond of error, times the error's change per pull for a
// ratio 1.0 off (a buffer's time): of ratio now, and of ratio summed up per pull.
constexpr double GAIN_PROPORTIONAL = 0.05;
constexpr double GAIN_INTEGRAL = 0.000625;
// The smoothed figure follows each new one by this share.
constexpr double SMOOTHING = 1.0 / 4.0;
// The ratio stays within this of 1.0 (a pitch change of the same share; only
// a device as far off as the dummy needs more than a small part of it).
constexpr double MAX_CHANGE = 0.06;

// Read positions between two machine samples, in steps of 1/2^32; the two
// neighbours are weighed in steps of 1/65536.
constexpr int POSITION_FRACTION_BITS = 32;
constexpr uint64_t POSITION_ONE = uint64_t{1} << POSITION_FRACTION_BITS;
constexpr int WEIGHT_BITS = 16;
constexpr int64_t WEIGHT_ONE = int64_t{1} << WEIGHT_BITS;
constexpr uint64_t WEIGHT_MASK = WEIGHT_ONE - 1;

struct Pace {
    double buffer_us = AUDIO_DEVICE_SAMPLES * 1e6 / AUDIO_RATE_HZ;
    bool have_early = false;
    double smoothed_early_us = 0.0;
    double integral = 0.0;
    double ratio = 1.0;
    uint64_t step = POSITION_ONE;  // machine samples per device sample, in fixed point
    // The resampler: the last machine sample of the chunk before, and the
    // read position measured from it (0: on it).
    int16_t previous = 0;
    uint64_t position = 0;
};
Pace pace;

}  // namespace

void audio_pace_reset(uint32_t device_samples)
{
    pace = Pace{};
    pace.buffer_us = device_samples * 1e6 / AUDIO_RATE_HZ;
}

void audio_pace_steer(int64_t early_us)
{
    const auto early = static_cast<double>(early_us);
    if (!pace.have_early) {
        pace.smoothed_early_us = early;
        pace.have_early = true;
    }
    pace.smoothed_early_us += (early - pace.smoothed_early_us) * SMOOTHING;
    const double error = pace.smoothed_early_us / pace.buffer_us;
    pace.integral = std::clamp(pace.integral + error * GAIN_INTEGRAL, -MAX_CHANGE, MAX_CHANGE);
    // Early: each pull must take the machine's samples less far, so each
    // machine sample makes more of the device's.
    pace.ratio = 1.0 + std::clamp(error * GAIN_PROPORTIONAL + pace.integral, -MAX_CHANGE, MAX_CHANGE);
    pace.step = static_cast<uint64_t>(std::llround(static_cast<double>(POSITION_ONE) / pace.ratio));
}

double audio_pace_ratio()
{
    return pace.ratio;
}

size_t audio_pace_resample(const int16_t* in, size_t count, int16_t* out, size_t out_capacity)
{
    // Sample k of the run is the previous chunk's last for k = 0 and in[k - 1]
    // after it; each output is read between sample k and k + 1 at the
    // position, which then moves on by the step.
    const auto at = [&](uint64_t k) { return k == 0 ? pace.previous : in[k - 1]; };
    const uint64_t end = static_cast<uint64_t>(count) << POSITION_FRACTION_BITS;
    size_t written = 0;
    while (pace.position < end && written < out_capacity) {
        const uint64_t k = pace.position >> POSITION_FRACTION_BITS;
        const auto part = static_cast<int64_t>((pace.position >> (POSITION_FRACTION_BITS - WEIGHT_BITS)) & WEIGHT_MASK);
        const int64_t sum = at(k) * (WEIGHT_ONE - part) + at(k + 1) * part;
        out[written++] = static_cast<int16_t>((sum + WEIGHT_ONE / 2) >> WEIGHT_BITS);
        pace.position += pace.step;
    }
    if (count > 0) {
        // What did not fit is dropped: the run goes on after this chunk.
        pace.position = pace.position >= end ? pace.position - end : 0;
        pace.previous = in[count - 1];
    }
    return written;
}
