// The queue's pacing: a proportional and integral control of the chunk
// length on the smoothed depth of the queue as each chunk arrives. The
// device takes its buffers in steps of 15 ms (AUDIO_DEVICE_SAMPLES), so the
// depth seen by one chunk jumps about; the average over a few chunks is what
// is steered. The
// integral term carries the steady difference of the two clocks, so the
// depth settles at the target itself and not beside it.
#include "pc/window/audio_pace.h"

#include <algorithm>
#include <cmath>

#include "pc/backend.h"

namespace {

// The depth aimed at when a chunk arrives, on average: the depth one chunk
// finds swings by a device buffer about it (7 to 22 ms), and with a
// retrace's 14.3 ms chunk on top the queue then holds at most some 37 ms,
// under the 40 ms the backend allows; at its least it still holds the
// device's next buffer.
constexpr double TARGET_MS = 14.5;
constexpr double TARGET_SAMPLES = AUDIO_RATE_HZ * TARGET_MS / 1000.0;
// At most this share of a chunk is added or taken away (a pitch change of
// the same share; only a device as far off as the dummy needs that much).
constexpr double MAX_STRETCH = 0.06;
// The average depth follows each new depth by this share.
constexpr double SMOOTHING = 1.0 / 8.0;
// Samples of correction per sample of depth error: now, and summed up.
constexpr double GAIN_PROPORTIONAL = 0.09;
constexpr double GAIN_INTEGRAL = 0.002;
// A correction smaller than this many samples is left for later: a queue
// that only jitters about its target (by the device's 768-sample pulls)
// gets its chunks untouched.
constexpr double DEAD_BAND_SAMPLES = 10.0;

// A retrace further ahead of the wall clock than this is held back; one
// hold lasts at most the longest sleep, so that the core sees signals promptly.
constexpr uint64_t AHEAD_SLACK_US = 2000;
constexpr uint64_t MAX_HOLD_US = 100000;

// Read positions in a chunk: samples in the upper bits, the part of a sample
// below; the two neighbours are weighed in steps of 1/65536.
constexpr int POSITION_FRACTION_BITS = 32;
constexpr int WEIGHT_BITS = 16;
constexpr int64_t WEIGHT_ONE = int64_t{1} << WEIGHT_BITS;
constexpr uint64_t WEIGHT_MASK = WEIGHT_ONE - 1;

bool have_depth = false;
double average_depth = 0.0;
double integral = 0.0;

}  // namespace

void audio_pace_reset()
{
    have_depth = false;
    average_depth = 0.0;
    integral = 0.0;
}

size_t audio_pace_stretch(const int16_t* in, size_t count, uint32_t queued_samples, int16_t* out,
                          size_t out_capacity)
{
    if (count == 0 || out_capacity == 0)
        return 0;
    const double depth = static_cast<double>(queued_samples);
    if (!have_depth) {
        average_depth = depth;
        have_depth = true;
    }
    average_depth += (depth - average_depth) * SMOOTHING;
    const double error = TARGET_SAMPLES - average_depth;
    const double limit = MAX_STRETCH * static_cast<double>(count);
    integral = std::clamp(integral + error * GAIN_INTEGRAL, -limit, limit);
    double change = std::clamp(error * GAIN_PROPORTIONAL + integral, -limit, limit);
    if (std::fabs(change) < DEAD_BAND_SAMPLES)
        change = 0.0;
    const auto wanted = static_cast<long long>(std::llround(static_cast<double>(count) + change));
    const size_t length = std::min(static_cast<size_t>(std::max(1LL, wanted)), out_capacity);

    if (length == count || count == 1 || length == 1) {
        const size_t copied = std::min(count, length);
        std::copy(in, in + copied, out);
        std::fill(out + copied, out + length, in[count - 1]);
        return length;
    }
    // The chunk's first and last samples stay where they are; the ones
    // between are read at evenly spaced points of the original, in fixed
    // point (32 bits of fraction; the weight of the two neighbours in 16).
    const uint64_t step = (static_cast<uint64_t>(count - 1) << POSITION_FRACTION_BITS) / (length - 1);
    uint64_t position = 0;
    for (size_t i = 0; i + 1 < length; ++i, position += step) {
        const auto at = static_cast<size_t>(position >> POSITION_FRACTION_BITS);
        const size_t next = std::min(at + 1, count - 1);
        const auto part = static_cast<int64_t>((position >> (POSITION_FRACTION_BITS - WEIGHT_BITS)) & WEIGHT_MASK);
        const int64_t sum = in[at] * (WEIGHT_ONE - part) + in[next] * part;
        out[i] = static_cast<int16_t>((sum + WEIGHT_ONE / 2) >> WEIGHT_BITS);
    }
    out[length - 1] = in[count - 1];
    return length;
}

uint64_t audio_pace_hold_back_us(uint64_t virtual_us, uint64_t anchor_virtual_us, uint64_t anchor_wall_us,
                                 uint64_t wall_us)
{
    if (virtual_us < anchor_virtual_us)
        return 0;
    const uint64_t due_us = anchor_wall_us + (virtual_us - anchor_virtual_us);
    if (due_us <= wall_us + AHEAD_SLACK_US)
        return 0;
    return std::min(due_us - wall_us, MAX_HOLD_US);
}
