// Pacing of the window's audio queue. The sound device plays at its own
// clock, which never quite agrees with the virtual clock the mix is made on
// (SDL's dummy device runs some 3 % fast; a sound card's crystal is off by
// some parts in 100 000). A queue fed at exactly our rate therefore creeps
// towards empty (a gap) or towards its limit (a dropped chunk). Instead each
// chunk is stretched or squeezed a little, by linear interpolation, so that
// the depth the queue shows when a chunk arrives stays near its target. The
// machine, its --audio-out capture and the headless run never see this.
#pragma once

#include <cstddef>
#include <cstdint>

// The sound device's buffer, in samples, that the pacing below is made for.
// The device's thread wakes once per buffer, so larger is cheaper, but the
// queue must hold a whole buffer at each of its pulls and never go past
// 40 ms, with a retrace's 14.3 ms chunk arriving on top: the depth a chunk
// finds swings by a buffer, so a buffer b leaves 40 - 14.3 - b ms for that
// swing and the control's own. 768 samples (15.4 ms, 65 wake-ups a second
// against 97 for 512) keep 4 to 7 ms in hand with devices 5 % fast or slow
// (tests/pc/window/audio_pace_test.cpp); 1024 (20.6 ms) leave none: its
// queue either runs dry or goes past 40 ms.
constexpr uint16_t AUDIO_DEVICE_SAMPLES = 768;

// Forgets the depth seen so far (a new device, a new machine).
void audio_pace_reset();
// Writes count samples of `in`, resampled to the length that brings the queue
// (queued_samples deep as the chunk arrives) towards its target, to `out`
// (at most out_capacity samples); returns how many it wrote.
size_t audio_pace_stretch(const int16_t* in, size_t count, uint32_t queued_samples, int16_t* out,
                          size_t out_capacity);
// How long the window backend holds back a retrace's audio and frame, in
// microseconds: code that polls ports in a loop (a counted delay, a stick
// that does not answer) runs the virtual clock ahead of the wall clock
// without ever waiting, and what it hands over must still reach the window
// and the queue at its own wall moment. virtual_us is the retrace's moment,
// the anchor pairs a virtual moment with its wall moment; 0 when the wall
// clock is within a little of it (or past it).
uint64_t audio_pace_hold_back_us(uint64_t virtual_us, uint64_t anchor_virtual_us, uint64_t anchor_wall_us,
                                 uint64_t wall_us);
