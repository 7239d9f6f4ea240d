// The window's audio: the mix is rendered where it is heard, on SDL's audio
// thread, from the machine's log of what is heard (pc/sound_log.h), a fixed
// latency behind the machine's moment on the wall clock. The machine's
// thread never waits for the device and never runs ahead for it: it only
// appends to the log and says how far the log is complete
// (audio_render_on_device in pc/audio_mix.h).
//
// At each pull the callback renders the machine's samples that belong to
// the device's next buffer: those from AUDIO_LATENCY_US before the wall
// clock's virtual moment on. The device plays at its own clock, which never
// quite agrees with ours (SDL's dummy device is some 0.3 % slow), so the
// samples are resampled on their way out (pc/window/audio_pace.h), at a
// ratio steered to keep them at that latency. Far off it (the start, a
// stall, a new anchor), the callback plays silence until the wall comes to
// the samples, or renders past what is too late to be heard. A pull that
// finds the log not complete far enough plays what there is and then
// silence, and is counted.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "pc/audio_mix.h"
#include "pc/machine.h"
#include "pc/window/audio_pace.h"
#include "pc/window/sdl_backend.h"
#include "pc/window/window.h"
#include "pc/window/window_trace.h"

namespace {

// Machine samples rendered and resampled at a time.
constexpr size_t RENDER_STEP_SAMPLES = 256;
// The resampler makes at most 6 % more of a step, and a sample of carry.
constexpr size_t RESAMPLED_STEP_SAMPLES = RENDER_STEP_SAMPLES * 17 / 16 + 2;
constexpr size_t FIFO_SAMPLES = AUDIO_DEVICE_SAMPLES + RESAMPLED_STEP_SAMPLES;
// Earlier or later than this against the latency (the start, a stall, a
// new anchor, a device far off while the steering follows it), the callback
// waits in silence or renders past what is late, instead of steering.
constexpr int64_t MOST_EARLY_US = 2000;
constexpr int64_t MOST_LATE_US = 3000;
// The most a pull renders only to throw away (a stall's lost time).
constexpr uint64_t MOST_SKIPPED_SAMPLES = AUDIO_RATE_HZ / 4;

// What the machine's thread tells the callback.
struct Shared {
    std::atomic<bool> anchored{false};
    std::atomic<int64_t> virtual_minus_wall_us{0};
    std::atomic<uint64_t> pulls{0};
    std::atomic<uint64_t> short_pulls{0};             // pulls that found the log incomplete, once audio had begun
    std::atomic<int64_t> least_margin_us{INT64_MAX};  // the least the log reached past a pull's last sample
    std::atomic<int64_t> most_latency_us{0};
};
Shared shared;

// The callback's own.
struct Device {
    std::array<int16_t, FIFO_SAMPLES> fifo{};  // resampled, not yet played
    size_t fifo_count = 0;
    std::array<int16_t, RENDER_STEP_SAMPLES> step{};
    bool begun = false;
};
Device device;

struct Audio {
    SDL_AudioDeviceID device = 0;
};
Audio audio;

int64_t samples_us(uint64_t samples)
{
    return static_cast<int64_t>(samples * US_PER_SECOND / AUDIO_RATE_HZ);
}

// Renders and resamples into the fifo until it holds `wanted` samples or
// the log ends; false when it ended first.
bool fill_fifo(size_t wanted)
{
    while (device.fifo_count < wanted) {
        const size_t got = audio_device_render(device.step.data(), device.step.size());
        if (got == 0)
            return false;
        device.fifo_count += audio_pace_resample(device.step.data(), got, device.fifo.data() + device.fifo_count,
                                                 device.fifo.size() - device.fifo_count);
    }
    return true;
}

// Renders and throws away the machine's samples up to `samples` (at most
// MOST_SKIPPED_SAMPLES of them): they are too late to be heard.
void skip_to(uint64_t samples)
{
    device.fifo_count = 0;
    uint64_t left =
        std::min<uint64_t>(samples - std::min(samples, audio_device_rendered_samples()), MOST_SKIPPED_SAMPLES);
    while (left > 0) {
        const size_t got =
            audio_device_render(device.step.data(), static_cast<size_t>(std::min<uint64_t>(left, device.step.size())));
        if (got == 0)
            return;
        left -= got;
    }
}

// SDL's audio thread: one device buffer.
void SDLCALL pull(void*, Uint8* stream, int length)
{
    auto* out = reinterpret_cast<int16_t*>(stream);
    const auto wanted = std::min(static_cast<size_t>(length) / sizeof(int16_t), size_t{AUDIO_DEVICE_SAMPLES});
    shared.pulls.fetch_add(1, std::memory_order_release);
    size_t played = 0;
    const int64_t heard_us = static_cast<int64_t>(window_wall_us()) +
        shared.virtual_minus_wall_us.load(std::memory_order_acquire) - AUDIO_LATENCY_US;
    if (shared.anchored.load(std::memory_order_acquire) && heard_us > 0) {
        // The machine's moment of the next sample played: the fifo's first.
        const int64_t next_us = samples_us(audio_device_rendered_samples()) -
            static_cast<int64_t>(static_cast<double>(samples_us(device.fifo_count)) / audio_pace_ratio());
        int64_t early_us = next_us - heard_us;
        if (early_us < -MOST_LATE_US) {
            skip_to(static_cast<uint64_t>(heard_us) * AUDIO_RATE_HZ / US_PER_SECOND);
            early_us = 0;
        } else if (early_us > MOST_EARLY_US) {
            played =
                std::min(wanted, static_cast<size_t>(static_cast<uint64_t>(early_us) * AUDIO_RATE_HZ / US_PER_SECOND));
            std::fill(out, out + played, int16_t{0});
            early_us = 0;
        }
        audio_pace_steer(early_us);
        const bool whole = fill_fifo(wanted - played);
        const size_t taken = std::min(device.fifo_count, wanted - played);
        std::memcpy(out + played, device.fifo.data(), taken * sizeof(int16_t));
        played += taken;
        device.fifo_count -= taken;
        std::memmove(device.fifo.data(), device.fifo.data() + taken, device.fifo_count * sizeof(int16_t));
        if (device.begun && !whole)
            shared.short_pulls.fetch_add(1, std::memory_order_relaxed);
        device.begun = device.begun || taken > 0;
        const int64_t margin_us =
            static_cast<int64_t>(audio_device_complete_us()) - samples_us(audio_device_rendered_samples());
        if (device.begun && margin_us < shared.least_margin_us.load(std::memory_order_relaxed))
            shared.least_margin_us.store(margin_us, std::memory_order_relaxed);
        const int64_t latency_us = AUDIO_LATENCY_US - early_us;
        if (device.begun && latency_us > shared.most_latency_us.load(std::memory_order_relaxed))
            shared.most_latency_us.store(latency_us, std::memory_order_relaxed);
    }
    // The mix settles at 0 (the card's output filter): silence is 0.
    std::fill(out + played, reinterpret_cast<int16_t*>(stream + length), int16_t{0});
}

// The mix's way of taking the render back: no callback runs after this.
void stop_rendering()
{
    if (audio.device)
        SDL_PauseAudioDevice(audio.device, 1);
}

// stderr goes to /dev/null until restore_stderr; the descriptor to restore
// (-1: nothing was changed).
int quiet_stderr()
{
    std::fflush(stderr);
    const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved < 0 || null_fd < 0 || ::dup2(null_fd, STDERR_FILENO) < 0) {
        if (saved >= 0)
            ::close(saved);
        if (null_fd >= 0)
            ::close(null_fd);
        return -1;
    }
    ::close(null_fd);
    return saved;
}

void restore_stderr(int saved)
{
    if (saved < 0)
        return;
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
}

}  // namespace

void window_audio_open()
{
    audio = Audio{};
    device.fifo_count = 0;
    device.begun = false;
    shared.anchored.store(false);
    shared.pulls.store(0);
    shared.short_pulls.store(0);
    shared.least_margin_us.store(INT64_MAX);
    shared.most_latency_us.store(0);
    // No changes allowed below: the device pulls buffers of the size asked for.
    audio_pace_reset(AUDIO_DEVICE_SAMPLES);
    // The sound libraries behind SDL tell every device they cannot find on
    // stderr, a screen of lines on a machine without a sound card: they are
    // kept from it while the device is sought, and one line says the result.
    const int saved_stderr = quiet_stderr();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(AUDIO_RATE_HZ);
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = AUDIO_DEVICE_SAMPLES;
        want.callback = pull;
        // No changes allowed: SDL converts our rate and format to the device's.
        audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    }
    restore_stderr(saved_stderr);
    if (!audio.device) {
        std::fprintf(stderr, "dorvane: no sound device: playing silent\n");
        return;
    }
    audio_render_on_device(stop_rendering);
    SDL_PauseAudioDevice(audio.device, 0);
}

// The render goes back to the machine's thread first (the window may close
// while the game still runs its way out, for the --audio-out file).
void window_audio_close()
{
    audio_render_on_device(nullptr);
    if (audio.device)
        SDL_CloseAudioDevice(audio.device);
    audio.device = 0;
}

bool window_audio_playing()
{
    return audio.device != 0;
}

void window_audio(const int16_t*, size_t)
{
    // The mix is rendered on the device's thread: nothing comes this way.
}

void window_audio_anchor(int64_t virtual_minus_wall_us)
{
    shared.virtual_minus_wall_us.store(virtual_minus_wall_us, std::memory_order_release);
    shared.anchored.store(true, std::memory_order_release);
}

void window_audio_trace()
{
    if (!audio.device || !window_trace_enabled())
        return;
    const int64_t least = shared.least_margin_us.load();
    window_trace_audio(least == INT64_MAX ? 0 : static_cast<uint64_t>(std::max<int64_t>(least, 0)),
                       static_cast<uint64_t>(shared.most_latency_us.load()), shared.pulls.load(),
                       shared.short_pulls.load());
}

bool sdl_audio_device_open()
{
    return audio.device != 0;
}
