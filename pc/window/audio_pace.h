// Keeping the window's sound at its latency against the device's clock.
//
// SDL's audio thread renders the mix from the machine's log at each pull of
// a device buffer (AUDIO_DEVICE_SAMPLES): the samples of the moments
// AUDIO_LATENCY_US before the wall clock's virtual moment
// (pc/window/audio_out.cpp). The device plays at its own clock, which never
// quite agrees with the virtual clock the mix is made on (SDL's dummy
// device is some 0.3 % slow, a sound card's crystal off by some parts in
// 100 000). So the mix is resampled on its way out, by linear
// interpolation, at a ratio steered to keep the samples played at that
// latency: how early or late they come is taken at each pull. The machine,
// its --audio-out capture and the headless run never see this.
#pragma once

#include <cstddef>
#include <cstdint>

// The device's buffer: 1024 samples at the chip's rate, 20.6 ms, some 49
// pulls a second. A power of two: devices that know no other (SDL's dummy
// device, for one) would otherwise time their pulls by the next one up and
// play slow.
constexpr uint16_t AUDIO_DEVICE_SAMPLES = 1024;
// From the machine's moment to the device's pull that plays it: a buffer
// (20.6 ms), the longest the machine sleeps before it has logged a moment
// (a retrace, 14.3 ms), and 7 ms for the wake-ups' lateness. The callback
// keeps the samples within 2 ms early and 3 ms late of it (audio_out.cpp):
// no sound takes longer than 45 ms from its moment to the pull that plays it.
constexpr int64_t AUDIO_LATENCY_US = 42000;

// Forgets the steering and the resampler's state, for a device that pulls
// device_samples at a time (a new device, a new machine).
void audio_pace_reset(uint32_t device_samples);
// Takes how early (µs; negative: late) the next sample comes against its
// latency at a pull, and steers the ratio with it.
void audio_pace_steer(int64_t early_us);
// Device samples made of one machine sample, as steered (1.0 on time).
double audio_pace_ratio();
// Resamples count machine samples at the steered ratio into out (at most
// out_capacity samples), carrying the interpolation across calls: one chunk
// continues the one before; returns how many it wrote.
size_t audio_pace_resample(const int16_t* in, size_t count, int16_t* out, size_t out_capacity);
