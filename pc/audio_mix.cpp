// The machine's audio: the OPL2 and the speaker mixed into mono 16-bit
// samples at the chip's own rate, rendered up to the current virtual time
// whenever something audible changes and at every retrace, and handed to the
// backend's audio and to the --audio-out capture. With neither, nothing is
// rendered at all (headless runs stay fast).
#include "pc/audio_mix.h"

#include "pc/backend.h"
#include "pc/clock.h"
#include "pc/high_pass.h"
#include "pc/wav_file.h"
#include "pc/printable.h"
#include "pc/safe_file.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr size_t CHUNK_SAMPLES = 1024;
// The emulated chip gives one voice at full level a peak of 8192 (-12 dBFS,
// the speaker's level) and clamps its own sum; a five-voice song with the
// usual carrier levels (8 to 16 steps down) peaks between -10 and -4 dBFS.
// So its output is taken as it comes, through the card's output capacitor
// (pc/high_pass.h) and the mix's gain (audio_mix.h), and the speaker, which
// is not on the card, is added to it.

constexpr size_t PATH_CHARS = 512;
constexpr size_t PROBLEM_CHARS = 160;

// The sources, given at start-up (pc/host_start.cpp).
AudioSources sources{};

struct Mix {
    bool backend_plays = false;
    std::array<char, PATH_CHARS> capture_path{};  // for the message should the file fail
    bool capturing = false;
    uint64_t rendered_samples = 0;
    HighPass card_output;
    // Mixed samples wait here until the next retrace (or until it is full),
    // so that the sinks get a frame's worth at a time, not the few samples
    // between two register writes.
    std::array<int16_t, 4 * CHUNK_SAMPLES> pending{};
    size_t pending_count = 0;
};
Mix mix;
SoundLog sound_log;

uint64_t samples_at(uint64_t t_us)
{
    return t_us * AUDIO_RATE_HZ / US_PER_SECOND;
}

void flush_pending()
{
    if (mix.pending_count == 0)
        return;
    const Backend* backend = machine_backend();
    if (mix.backend_plays && backend && backend->audio)
        backend->audio(mix.pending.data(), mix.pending_count);
    if (mix.capturing)
        wav_append(mix.pending.data(), mix.pending_count);
    mix.pending_count = 0;
}

void render_chunk(size_t count)
{
    if (mix.pending_count + count > mix.pending.size())
        flush_pending();
    int16_t* out = mix.pending.data() + mix.pending_count;
    sources.chip_render(out, count);
    mix.card_output.run(out, count);
    for (size_t i = 0; i < count; ++i)
        out[i] = audio_chip_gain(out[i]);
    sources.speaker_add(out, mix.rendered_samples, count);
    mix.pending_count += count;
    mix.rendered_samples += count;
}

bool listened_to()
{
    return mix.backend_plays || mix.capturing;
}

void render_samples_to(uint64_t target)
{
    while (mix.rendered_samples < target)
        render_chunk(static_cast<size_t>(std::min<uint64_t>(target - mix.rendered_samples, CHUNK_SAMPLES)));
}

void hear(const SoundEvent& event)
{
    if (event.change == SoundChange::chip_write)
        sources.chip_hear(event);
    else
        sources.speaker_hear(event);
}

// Renders up to each logged change at or before t_us, lets its source hear
// it, and renders on to t_us.
void render_log_to(uint64_t t_us)
{
    for (const SoundEvent* event = sound_log_peek(sound_log); event && event->at_us <= t_us;
         event = sound_log_peek(sound_log)) {
        render_samples_to(samples_at(event->at_us));
        hear(*event);
        sound_log_pop(sound_log);
    }
    render_samples_to(samples_at(t_us));
}

void report_capture_failure(const char* path, const FileProblem& problem)
{
    char why[PROBLEM_CHARS];
    std::fprintf(stderr, "dorvane: cannot write the audio file %s: %s\n", Printable(path).c_str(),
                 file_problem_text(problem, why, sizeof why));
}

}  // namespace

void audio_set_sources(const AudioSources& given)
{
    sources = given;
}

bool audio_reset(bool plays, const char* wav_path)
{
    for (const SoundEvent* event = sound_log_peek(sound_log); event; event = sound_log_peek(sound_log)) {
        hear(*event);
        sound_log_pop(sound_log);
    }
    mix = Mix{};
    mix.backend_plays = plays;
    mix.rendered_samples = samples_at(machine_now());
    if (wav_path) {
        FileProblem problem;
        if (!wav_open(wav_path, problem)) {
            report_capture_failure(wav_path, problem);
            return false;
        }
        mix.capturing = true;
        std::snprintf(mix.capture_path.data(), mix.capture_path.size(), "%s", wav_path);
    }
    return true;
}

void audio_log(const SoundEvent& event)
{
    if (!listened_to()) {
        hear(event);
        return;
    }
    // A full log is rendered up to this change's moment, where a piece of
    // the render ends anyway: the pieces stay those of any other run.
    if (!sound_log_push(sound_log, event)) {
        render_log_to(event.at_us);
        sound_log_push(sound_log, event);
    }
}

void audio_render_to(uint64_t t_us)
{
    if (listened_to())
        render_log_to(t_us);
}

void audio_flush()
{
    flush_pending();
}

uint64_t audio_rendered_samples()
{
    return mix.rendered_samples;
}

uint64_t audio_pending_samples()
{
    return mix.pending_count;
}

uint64_t audio_samples_moment_us(uint64_t samples)
{
    return (samples * US_PER_SECOND + AUDIO_RATE_HZ - 1) / AUDIO_RATE_HZ;
}

void audio_render_ahead(uint64_t t_us)
{
    audio_render_to(t_us);
    flush_pending();
}

void audio_finish()
{
    audio_render_to(machine_now());
    flush_pending();
    if (mix.capturing) {
        mix.capturing = false;
        FileProblem problem;
        if (!wav_finish(problem))
            report_capture_failure(mix.capture_path.data(), problem);
    }
    mix.backend_plays = false;
}
