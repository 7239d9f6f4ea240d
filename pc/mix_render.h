// One render of the mix from the log of what is heard (pc/sound_log.h): the
// chip through the card's output capacitor and the mix's gain, the speaker
// added, each source hearing its logged changes at their own sample. The
// machine's thread, a sound device's thread (pc/audio_mix.cpp) and the
// page's audio worklet (pc/browser/chip_worklet.cpp) all render with this,
// so the samples are the same wherever and in whatever pieces they are
// rendered.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/high_pass.h"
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

// The most samples one mix_render_into renders.
constexpr size_t MIX_CHUNK_SAMPLES = 1024;

struct MixRender {
    uint64_t rendered_samples = 0;  // counted from power-on
    HighPass card_output;
};

// The sample of a virtual moment (µs from power-on).
uint64_t mix_samples_at(uint64_t t_us);
// A change reaches its source.
void mix_hear(const AudioSources& sources, const SoundEvent& event);
// The next `count` samples (at most MIX_CHUNK_SAMPLES) into out.
void mix_render_into(MixRender& render, const AudioSources& sources, int16_t* out, size_t count);
// Renders at most `count` samples into out, no further than limit_samples,
// each logged change heard when the render reaches its sample; returns how
// many.
size_t mix_render_from_log(MixRender& render, const AudioSources& sources, SoundLog& log, uint64_t limit_samples,
                           int16_t* out, size_t count);
