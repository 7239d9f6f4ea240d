// The machine's audio (pc/audio_mix.cpp): its sources mixed into mono at
// AUDIO_RATE_HZ from the log of what changes them, rendered at each
// retrace, handed to the backend and to the WAV capture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/sound_log.h"

// The chip's samples (after the card's output capacitor) are taken down to
// three quarters (-2.5 dB) before the speaker is added: the loudest chords of
// a song under the low-time warning reach the emulator's own full scale, and
// between its samples the wave rises above that (+0.4 to +0.6 dB, measured
// at four times the rate); at 3/4 every render keeps a true peak under -1 dB
// of full scale and no sample reaches it. The emulator's output itself is
// left as it computes it; this gain is the mix's. Rounded to the nearest
// step (halves upwards), in integers: the same bytes in every backend.
constexpr int32_t CHIP_GAIN_QUARTERS = 3;
constexpr int16_t audio_chip_gain(int16_t sample)
{
    // Negative numbers shift arithmetically (towards minus infinity).
    return static_cast<int16_t>((sample * CHIP_GAIN_QUARTERS + 2) >> 2);
}

// The sources, given once at start-up: the chip renders samples, the speaker
// adds itself to them (samples counted from power-on), and each hears its
// logged changes (pc/sound_log.h) when the render reaches their moment.
struct AudioSources {
    void (*chip_render)(int16_t* samples, size_t count);
    void (*speaker_add)(int16_t* samples, uint64_t first_sample, size_t count);
    void (*chip_hear)(const SoundEvent& event);
    void (*speaker_hear)(const SoundEvent& event);
};
void audio_set_sources(const AudioSources& sources);
// A change that is heard, at its moment (machine_now()). With nobody
// listening it reaches its source at once (there is nothing to render).
void audio_log(const SoundEvent& event);
bool audio_reset(bool backend_plays, const char* wav_path);  // false: WAV could not be opened
void audio_render_to(uint64_t t_us);
// The backend stops or starts listening (a replay watched faster than it can
// be heard): what was heard so far goes out first, and while nobody listens
// nothing is rendered; the game hears no difference.
void audio_set_backend_plays(bool plays);
void audio_flush();   // hands what was rendered to the sinks (at each retrace)
void audio_finish();  // flushes and closes the WAV capture

// ---- rendered on the sound device's thread ----------------------------------------
// A backend whose device renders the mix on its own thread registers it
// (nullptr: none), with how to stop that thread for good: after stop()
// returns it renders nothing more. Between audio_reset and audio_finish the
// device's thread then owns the render: audio_render_to on the machine's
// thread only says that the log is complete up to that moment, and the
// device's thread renders from the log; the samples are those of a render on
// the machine's thread, to the sample (--audio-out gets them too).
void audio_render_on_device(void (*stop)());
// The device's thread: renders at most `count` samples into out, no further
// than the log is complete; returns how many.
size_t audio_device_render(int16_t* out, size_t count);
// A device registered again after a span that nobody heard (a continued
// game's race to the end of its recording, with the device closed): its
// thread takes the render from the present moment on.
void audio_device_takes_over();
// The device's thread: samples rendered since power-on.
uint64_t audio_device_rendered_samples();
// Every change before this moment is in the log.
uint64_t audio_device_complete_us();
