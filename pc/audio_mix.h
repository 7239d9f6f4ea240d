// The machine's audio (pc/audio_mix.cpp): its sources mixed into mono at
// AUDIO_RATE_HZ from the log of what changes them, rendered at each
// retrace, handed to the backend and to the WAV capture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/mix_render.h"
#include "pc/sound_log.h"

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

// ---- rendered from the log elsewhere (the page's audio worklet) --------------------
// A backend whose sound is rendered from the log in another place registers
// where the log goes (nullptr: nowhere). Between audio_reset and
// audio_finish the mix then renders nothing for the backend: each change
// goes to the sink as the machine makes it (and reaches its source here
// too), and at each retrace the sink hears up to which moment the log is
// complete. A render there from `begin`'s sample on gives the samples of a
// render here, to the sample; --audio-out is still rendered here.
struct AudioLogSink {
    void (*begin)(uint64_t first_sample);     // a fresh mix: the sources reset, rendering from this sample
    void (*change)(const SoundEvent& event);  // in time order
    void (*complete)(uint64_t t_us);          // every change before t_us has gone
};
void audio_send_log(const AudioLogSink* sink);
