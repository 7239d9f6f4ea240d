// The pacing's steering: a proportional and integral control of the
// resampling ratio on the machine's smoothed lead over the wall clock, taken
// at each fill of the ring (once per pull of the device). The lead changes
// by a buffer's time times the ratio's error at each pull, so the gains below
// make the loop critically damped with a time constant of some 40 pulls
// (1.5 s): a device a few per cent off is followed within seconds, and the
// jitter of a wake-up (a millisecond) moves the pitch by a few cents at most.
// The integral term carries the steady difference of the two clocks.
#include "pc/window/audio_pace.h"

#include <algorithm>
#include <cmath>

#include "pc/backend.h"

namespace {

// Per microsecond of lead error, times the lead's change per pull for a
// ratio 1.0 off (a buffer's time): of ratio now, and of ratio summed up per pull.
constexpr double GAIN_PROPORTIONAL = 0.05;
constexpr double GAIN_INTEGRAL = 0.000625;
// The lead aimed at is a buffer's time and this.
constexpr double LEAD_MARGIN_US = 1800.0;
// The smoothed lead follows each new one by this share.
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
    uint32_t fill_samples = AUDIO_DEVICE_SAMPLES + AUDIO_FILL_MARGIN_SAMPLES;
    double buffer_us = AUDIO_DEVICE_SAMPLES * 1e6 / AUDIO_RATE_HZ;
    bool have_lead = false;
    double smoothed_lead_us = 0.0;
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
    pace.fill_samples = device_samples + AUDIO_FILL_MARGIN_SAMPLES;
    pace.buffer_us = device_samples * 1e6 / AUDIO_RATE_HZ;
}

uint32_t audio_pace_fill_samples()
{
    return pace.fill_samples;
}

void audio_pace_steer(int64_t lead_us)
{
    const auto lead = static_cast<double>(lead_us);
    if (!pace.have_lead) {
        pace.smoothed_lead_us = lead;
        pace.have_lead = true;
    }
    pace.smoothed_lead_us += (lead - pace.smoothed_lead_us) * SMOOTHING;
    const double error =
        (pace.smoothed_lead_us - static_cast<double>(audio_pace_lead_target_us())) / pace.buffer_us;
    pace.integral = std::clamp(pace.integral + error * GAIN_INTEGRAL, -MAX_CHANGE, MAX_CHANGE);
    // Ahead of the target: each pull must take the machine less far, so each
    // machine sample makes more of the device's.
    pace.ratio = 1.0 + std::clamp(error * GAIN_PROPORTIONAL + pace.integral, -MAX_CHANGE, MAX_CHANGE);
    pace.step = static_cast<uint64_t>(std::llround(static_cast<double>(POSITION_ONE) / pace.ratio));
}

int64_t audio_pace_lead_target_us()
{
    return static_cast<int64_t>(pace.buffer_us + LEAD_MARGIN_US);
}

double audio_pace_ratio()
{
    return pace.ratio;
}

uint32_t audio_pace_samples_to_fill(uint32_t depth_samples)
{
    if (depth_samples >= pace.fill_samples)
        return 0;
    // Rounded down: the resampler's carry may add a sample, and the ring
    // takes no more than its fill.
    return static_cast<uint32_t>(static_cast<double>(pace.fill_samples - depth_samples) / pace.ratio);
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
