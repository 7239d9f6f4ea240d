// The machine's audio: the OPL2 and the speaker mixed into mono 16-bit
// samples at the chip's own rate (pc/mix_render.h), rendered up to the
// current virtual time whenever something audible changes and at every
// retrace, and handed to the backend's audio and to the --audio-out capture;
// or rendered where it is heard, on a sound device's thread or from the log
// sent to the page's audio worklet. With no listener, nothing is rendered at
// all (headless runs stay fast).
#include "pc/audio_mix.h"

#include "pc/backend.h"
#include "pc/clock.h"
#include "pc/printable.h"
#include "pc/safe_file.h"
#include "pc/wav_file.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

constexpr size_t CHUNK_SAMPLES = MIX_CHUNK_SAMPLES;
// The emulated chip gives one voice at full level a peak of 8192 (-12 dBFS,
// the speaker's level) and clamps its own sum; a five-voice song with the
// usual carrier levels (8 to 16 steps down) peaks between -10 and -4 dBFS.
// So its output is taken as it comes, through the card's output capacitor
// (pc/high_pass.h) and the mix's gain (mix_render.h), and the speaker, which
// is not on the card, is added to it.

constexpr size_t PATH_CHARS = 512;
constexpr size_t PROBLEM_CHARS = 160;

// The sources, given at start-up (pc/host_start.cpp).
AudioSources sources{};

struct Mix {
    bool backend_plays = false;
    std::array<char, PATH_CHARS> capture_path{};  // for the message should the file fail
    bool capturing = false;
    MixRender render;
    bool sending = false;  // the log goes to the sink
    // Mixed samples wait here until the next retrace (or until it is full),
    // so that the sinks get a frame's worth at a time, not the few samples
    // between two register writes.
    std::array<int16_t, 4 * CHUNK_SAMPLES> pending{};
    size_t pending_count = 0;
};
Mix mix;
SoundLog sound_log;

// Rendering on the sound device's thread: the backend registers its device
// (and how to stop its thread); between audio_reset and audio_finish that
// thread then owns the render (the mix above, the chip's synthesiser, the
// speaker's wave) and the machine's thread only appends to the log and says
// up to which moment the log is complete. What the device's thread renders
// for --audio-out comes back through the capture ring, written to the file
// at each retrace.
constexpr size_t CAPTURE_RING_SAMPLES = size_t{1} << 17;  // 2.6 s
// A full log waits this long at most for the device's thread to take from it.
constexpr uint64_t FULL_LOG_WAIT_MS = 250;

struct DeviceRender {
    void (*stop)() = nullptr;  // registered: the device renders
    std::atomic<bool> active{false};
    std::atomic<uint64_t> complete_us{0};  // every change before this moment is in the log
    std::array<int16_t, CAPTURE_RING_SAMPLES> capture{};
    std::atomic<uint64_t> captured{0};  // the device thread's
    std::atomic<uint64_t> written{0};   // the machine thread's
};
DeviceRender device;

// Where the log goes instead of a render for the backend (nullptr: none).
const AudioLogSink* log_sink = nullptr;

uint64_t samples_at(uint64_t t_us)
{
    return mix_samples_at(t_us);
}

void flush_pending()
{
    if (mix.pending_count == 0)
        return;
    const Backend* backend = machine_backend();
    if (mix.backend_plays && !mix.sending && backend && backend->audio)
        backend->audio(mix.pending.data(), mix.pending_count);
    if (mix.capturing)
        wav_append(mix.pending.data(), mix.pending_count);
    mix.pending_count = 0;
}

// The next `count` samples of the mix (at most a chunk) into out.
void render_into(int16_t* out, size_t count)
{
    mix_render_into(mix.render, sources, out, count);
}

void render_chunk(size_t count)
{
    if (mix.pending_count + count > mix.pending.size())
        flush_pending();
    render_into(mix.pending.data() + mix.pending_count, count);
    mix.pending_count += count;
}

// The machine's thread: what the device's thread rendered for the file.
void write_captured()
{
    const uint64_t captured = device.captured.load(std::memory_order_acquire);
    uint64_t written = device.written.load(std::memory_order_relaxed);
    while (written < captured) {
        const size_t at = written % CAPTURE_RING_SAMPLES;
        const auto n = static_cast<size_t>(std::min<uint64_t>(captured - written, CAPTURE_RING_SAMPLES - at));
        wav_append(device.capture.data() + at, n);
        written += n;
    }
    device.written.store(written, std::memory_order_release);
}

bool device_renders()
{
    return device.active.load(std::memory_order_relaxed);
}

// Gives the render back to the machine's thread: the device's thread never
// renders again once the backend's stop has returned.
void take_back_from_device()
{
    if (!device_renders())
        return;
    device.active.store(false, std::memory_order_release);
    if (device.stop)
        device.stop();
    if (mix.capturing)
        write_captured();
}

// The device's thread owns the render from the present moment on.
void hand_to_device()
{
    device.complete_us.store(machine_now(), std::memory_order_relaxed);
    device.captured.store(0, std::memory_order_relaxed);
    device.written.store(0, std::memory_order_relaxed);
    device.active.store(true, std::memory_order_release);
}

bool listened_to()
{
    return mix.backend_plays || mix.capturing;
}

void render_samples_to(uint64_t target)
{
    while (mix.render.rendered_samples < target)
        render_chunk(static_cast<size_t>(std::min<uint64_t>(target - mix.render.rendered_samples, CHUNK_SAMPLES)));
}

void hear(const SoundEvent& event)
{
    mix_hear(sources, event);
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
    take_back_from_device();
    for (const SoundEvent* event = sound_log_peek(sound_log); event; event = sound_log_peek(sound_log)) {
        hear(*event);
        sound_log_pop(sound_log);
    }
    mix = Mix{};
    mix.backend_plays = plays;
    mix.render.rendered_samples = samples_at(machine_now());
    if (wav_path) {
        FileProblem problem;
        if (!wav_open(wav_path, problem)) {
            report_capture_failure(wav_path, problem);
            return false;
        }
        mix.capturing = true;
        std::snprintf(mix.capture_path.data(), mix.capture_path.size(), "%s", wav_path);
    }
    if (plays && log_sink) {
        mix.sending = true;
        log_sink->begin(mix.render.rendered_samples);
    } else if (plays && device.stop) {
        hand_to_device();
    }
    return true;
}

void audio_log(const SoundEvent& event)
{
    // Sent, a change is heard where it is rendered (and here only for the
    // file's render).
    if (mix.sending) {
        log_sink->change(event);
        if (!mix.capturing)
            return;
    }
    if (!listened_to()) {
        hear(event);
        return;
    }
    if (sound_log_push(sound_log, event))
        return;
    if (!device_renders()) {
        render_log_to(event.at_us);
        sound_log_push(sound_log, event);
        return;
    }
    // The device's thread takes from the log at each pull; one that stopped
    // pulling gets the render back (its sound is lost, the file's is not).
    device.complete_us.store(event.at_us, std::memory_order_release);
    for (uint64_t waited_ms = 0; waited_ms < FULL_LOG_WAIT_MS; ++waited_ms) {
        const timespec one_ms{0, 1000000};
        nanosleep(&one_ms, nullptr);
        if (sound_log_push(sound_log, event))
            return;
    }
    take_back_from_device();
    render_log_to(event.at_us);
    sound_log_push(sound_log, event);
}

void audio_render_to(uint64_t t_us)
{
    if (!listened_to())
        return;
    if (mix.sending) {
        log_sink->complete(t_us);
        if (!mix.capturing)
            return;
    }
    if (device_renders()) {
        if (t_us > device.complete_us.load(std::memory_order_relaxed))
            device.complete_us.store(t_us, std::memory_order_release);
        return;
    }
    render_log_to(t_us);
}

void audio_set_backend_plays(bool plays)
{
    if (plays == mix.backend_plays || device_renders() || mix.sending)
        return;
    if (!plays) {
        render_log_to(machine_now());
        flush_pending();
        mix.backend_plays = false;
        return;
    }
    // Rendering starts again at the present moment (a capture's file is
    // rendered throughout and goes on where it was).
    if (!mix.capturing)
        mix.render.rendered_samples = samples_at(machine_now());
    mix.backend_plays = true;
}

void audio_send_log(const AudioLogSink* sink)
{
    log_sink = sink;
}

void audio_render_on_device(void (*stop)())
{
    if (!stop)
        take_back_from_device();
    device.stop = stop;
}

void audio_device_takes_over()
{
    if (!device.stop || device_renders() || !mix.backend_plays)
        return;
    render_log_to(machine_now());
    flush_pending();
    hand_to_device();
}

size_t audio_device_render(int16_t* out, size_t count)
{
    if (!device.active.load(std::memory_order_acquire))
        return 0;
    const uint64_t limit = samples_at(device.complete_us.load(std::memory_order_acquire));
    if (mix.capturing) {
        const uint64_t room = CAPTURE_RING_SAMPLES -
            (device.captured.load(std::memory_order_relaxed) - device.written.load(std::memory_order_acquire));
        count = static_cast<size_t>(std::min<uint64_t>(count, room));
    }
    const size_t done = mix_render_from_log(mix.render, sources, sound_log, limit, out, count);
    if (mix.capturing) {
        uint64_t captured = device.captured.load(std::memory_order_relaxed);
        for (size_t i = 0; i < done; ++i)
            device.capture[(captured + i) % CAPTURE_RING_SAMPLES] = out[i];
        device.captured.store(captured + done, std::memory_order_release);
    }
    return done;
}

uint64_t audio_device_rendered_samples()
{
    return mix.render.rendered_samples;
}

uint64_t audio_device_complete_us()
{
    return device.complete_us.load(std::memory_order_acquire);
}

void audio_flush()
{
    if (device_renders()) {
        if (mix.capturing)
            write_captured();
        return;
    }
    flush_pending();
}

void audio_finish()
{
    if (device_renders()) {
        take_back_from_device();
        mix.backend_plays = false;  // what is left goes to the file only
    }
    audio_render_to(machine_now());
    mix.sending = false;
    flush_pending();
    if (mix.capturing) {
        mix.capturing = false;
        FileProblem problem;
        if (!wav_finish(problem))
            report_capture_failure(mix.capture_path.data(), problem);
    }
    mix.backend_plays = false;
}
