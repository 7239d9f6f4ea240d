// Pacing the machine against the window's sound device.
//
// The device takes its buffers (AUDIO_DEVICE_SAMPLES) from a ring of our
// own, on SDL's audio thread, and tells the window backend after each pull.
// The backend then runs the machine ahead until the ring holds a buffer and
// a little more again (the last part rendered ahead, sample-exact, up to a
// moment before which nothing audible can change) and sleeps until the next
// pull, input, or a changed frame's wall moment: two wake-ups per device
// buffer, where it took one per retrace and one per buffer.
//
// The device plays at its own clock, which never quite agrees with the
// virtual clock the mix is made on (SDL's dummy device is some 0.3 % slow, a
// sound card's crystal off by some parts in 100 000). So the mix is
// resampled on its way into the ring, by linear interpolation, at a ratio
// steered to keep the machine's lead over the wall clock, taken at each
// fill, at a buffer's time and a little more: the wall then reaches the
// machine a little after the next pull, so that the machine is never behind
// it (a changed frame is always shown on its retrace), and the lead, which
// delays what input does, stays within a buffer's time. Virtual time
// follows the wall clock, the ring follows the device. The machine, its
// --audio-out capture and the headless run never see this.
#pragma once

#include <cstddef>
#include <cstdint>

// The device's buffer: 2048 samples at the chip's rate, 41.2 ms, some 24
// pulls a second. A power of two: devices that know no other (SDL's dummy
// device, for one) would otherwise time their pulls by the next one up and
// play slow.
constexpr uint16_t AUDIO_DEVICE_SAMPLES = 2048;
// The ring is filled to a buffer for the next pull and this much more
// (2.7 ms), and holds no more than that (43.9 ms). With the buffer the
// device plays meanwhile, no more than that is ever on its way.
constexpr uint32_t AUDIO_FILL_MARGIN_SAMPLES = 136;

// Forgets the steering and the resampler's state, for a device that pulls
// device_samples at a time (a new device, a new machine).
void audio_pace_reset(uint32_t device_samples);
// What the ring is filled to before the backend sleeps, and never goes past.
uint32_t audio_pace_fill_samples();
// Takes the machine's lead over the wall clock at a fill (µs; negative when
// behind it) and steers the ratio with it.
void audio_pace_steer(int64_t lead_us);
// The lead aimed at: a device buffer's time and a little more.
int64_t audio_pace_lead_target_us();
// Device samples made of one machine sample, as steered (1.0 on time).
double audio_pace_ratio();
// Machine samples that bring a ring depth_samples deep to its fill
// (0 when it is that deep already).
uint32_t audio_pace_samples_to_fill(uint32_t depth_samples);
// Resamples count machine samples at the steered ratio into out (at most
// out_capacity samples), carrying the interpolation across calls: one chunk
// continues the one before; returns how many it wrote.
size_t audio_pace_resample(const int16_t* in, size_t count, int16_t* out, size_t out_capacity);
