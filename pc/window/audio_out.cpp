// The window's audio: the machine's mix goes, resampled by the pacing
// (pc/window/audio_pace.h), into a ring of our own, and SDL's audio thread
// takes the device's buffers from it in its callback. After each pull the
// callback counts it and wakes the backend through an eventfd, which the
// backend's wait watches beside the display connection: the backend then
// fills the ring again and sleeps until the next pull.
//
// The ring never holds more than its fill (audio_pace_fill_samples: a device
// buffer and AUDIO_FILL_MARGIN_SAMPLES). A chunk that finds no room waits for
// the next pull (code that polls ports in a loop runs the machine ahead
// without waiting: the device's pace holds it back); what still does not fit
// after a long wait (a device that stopped) is dropped. A pull that finds
// less than a buffer plays what there is and then silence, and is counted.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "pc/audio_mix.h"
#include "pc/machine.h"
#include "pc/window/audio_pace.h"
#include "pc/window/sdl_backend.h"
#include "pc/window/window.h"
#include "pc/window/window_trace.h"

namespace {

constexpr size_t RING_SAMPLES = 8192;  // a power of two, above any fill
constexpr size_t RING_MASK = RING_SAMPLES - 1;
// The core hands over at most 4096 samples at a time; the ratio adds at most 6 %.
constexpr size_t RESAMPLED_CHUNK_SAMPLES = 4096 * 17 / 16;
// A fill may come out this much past its level (the resampler's rounding).
constexpr uint64_t FILL_ROUNDING_SAMPLES = 4;
// A chunk waits at most this long for room before what does not fit is dropped.
constexpr uint64_t MAX_ROOM_WAIT_US = 100000;

// The state SDL's audio thread shares: the ring's two positions (each
// written by one side only) and what the callback reports.
struct Shared {
    std::array<int16_t, RING_SAMPLES> ring{};
    std::atomic<uint64_t> written{0};  // samples put in, since the device opened (the backend's)
    std::atomic<uint64_t> read{0};     // samples taken out (the callback's)
    std::atomic<uint64_t> pulls{0};
    std::atomic<uint64_t> short_pulls{0};   // pulls that found less than a buffer, once audio had begun
    std::atomic<uint64_t> least_left{UINT64_MAX};  // the least depth a pull left, once audio had begun
    std::atomic<uint64_t> last_pull_wall_us{0};
    int wake_fd = -1;
};
Shared shared;

struct Audio {
    SDL_AudioDeviceID device = 0;
    uint64_t stalled_at_pulls = UINT64_MAX;  // the pull count at which the device was found stopped
    uint64_t pulls_seen = 0;
    uint64_t most_depth = 0;  // the most the ring held after a chunk went in
    std::array<int16_t, RESAMPLED_CHUNK_SAMPLES> resampled{};
};
Audio audio;

uint64_t samples_us(uint64_t samples)
{
    return samples * US_PER_SECOND / AUDIO_RATE_HZ;
}

uint64_t depth_now()
{
    return shared.written.load(std::memory_order_acquire) - shared.read.load(std::memory_order_acquire);
}

// SDL's audio thread: one device buffer out of the ring.
void SDLCALL pull(void*, Uint8* stream, int length)
{
    auto* out = reinterpret_cast<int16_t*>(stream);
    const auto wanted = static_cast<uint64_t>(length) / sizeof(int16_t);
    const uint64_t read = shared.read.load(std::memory_order_relaxed);
    const uint64_t written = shared.written.load(std::memory_order_acquire);
    const uint64_t taken = std::min(wanted, written - read);
    for (uint64_t i = 0; i < taken; ++i)
        out[i] = shared.ring[(read + i) & RING_MASK];
    // The mix settles at 0 (the card's output filter): silence is 0.
    std::fill(out + taken, out + wanted, int16_t{0});
    shared.read.store(read + taken, std::memory_order_release);
    if (written > 0) {
        if (taken < wanted)
            shared.short_pulls.fetch_add(1, std::memory_order_relaxed);
        const uint64_t left = written - read - taken;
        if (left < shared.least_left.load(std::memory_order_relaxed))
            shared.least_left.store(left, std::memory_order_relaxed);
    }
    shared.last_pull_wall_us.store(window_wall_us(), std::memory_order_relaxed);
    shared.pulls.fetch_add(1, std::memory_order_release);
    if (shared.wake_fd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t sent = ::write(shared.wake_fd, &one, sizeof one);
    }
}

// Empties the eventfd before a wait on it, so that an old pull's signal does
// not end the wait; true when the device has pulled since it had pulled
// `pulls` buffers (the count decides: that pull's signal may be gone).
bool clear_wake(uint64_t pulls)
{
    uint64_t signals = 0;
    while (::read(shared.wake_fd, &signals, sizeof signals) < 0 && errno == EINTR) {
    }
    return shared.pulls.load(std::memory_order_acquire) != pulls;
}

// Waits until the device has pulled more than `pulls` buffers (at most timeout_ms).
void wait_for_pull(uint64_t pulls, int timeout_ms)
{
    if (clear_wake(pulls))
        return;
    pollfd wake{shared.wake_fd, POLLIN, 0};
    ::poll(&wake, 1, timeout_ms);
}

// Puts samples into the ring, waiting for pulls while it is full.
void put(const int16_t* samples, size_t count)
{
    const uint64_t wait_from = window_wall_us();
    while (count > 0) {
        const uint64_t pulls = shared.pulls.load(std::memory_order_acquire);
        const uint64_t depth = depth_now();
        const uint64_t ceiling = audio_pace_fill_samples() + FILL_ROUNDING_SAMPLES;
        const uint64_t room = depth < ceiling ? ceiling - depth : 0;
        if (room == 0) {
            // A device that has stopped taking (it waited once in vain, and
            // has not pulled since) makes nothing wait: the rest is dropped.
            if (pulls == audio.stalled_at_pulls || shared.wake_fd < 0)
                return;
            if (window_wall_us() - wait_from >= MAX_ROOM_WAIT_US) {
                audio.stalled_at_pulls = pulls;
                return;
            }
            // A frame kept for its moment is shown meanwhile, at that moment.
            uint64_t timeout_us = samples_us(AUDIO_DEVICE_SAMPLES) + US_PER_MS;
            const uint64_t wall = window_wall_us();
            const uint64_t next_frame_us = window_frame_queue_show_due(wall);
            if (next_frame_us != 0)
                timeout_us = std::min(timeout_us, next_frame_us > wall ? next_frame_us - wall : 0);
            wait_for_pull(pulls, static_cast<int>((timeout_us + US_PER_MS - 1) / US_PER_MS));
            continue;
        }
        const auto n = static_cast<size_t>(std::min<uint64_t>(room, count));
        const uint64_t written = shared.written.load(std::memory_order_relaxed);
        for (size_t i = 0; i < n; ++i)
            shared.ring[(written + i) & RING_MASK] = samples[i];
        shared.written.store(written + n, std::memory_order_release);
        samples += n;
        count -= n;
    }
}

}  // namespace

namespace {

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
    shared.written.store(0);
    shared.read.store(0);
    shared.pulls.store(0);
    shared.short_pulls.store(0);
    shared.least_left.store(UINT64_MAX);
    shared.last_pull_wall_us.store(0);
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
    shared.wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    SDL_PauseAudioDevice(audio.device, 0);
}

void window_audio_close()
{
    if (audio.device)
        SDL_CloseAudioDevice(audio.device);
    audio.device = 0;
    if (shared.wake_fd >= 0)
        ::close(shared.wake_fd);
    shared.wake_fd = -1;
}

bool window_audio_playing()
{
    return audio.device != 0;
}

void window_audio(const int16_t* samples, size_t count)
{
    if (window_closing() || !audio.device || count == 0)
        return;
    const size_t resampled = audio_pace_resample(samples, count, audio.resampled.data(), audio.resampled.size());
    put(audio.resampled.data(), resampled);
    audio.most_depth = std::max(audio.most_depth, depth_now());
}

int window_audio_wake_fd()
{
    return audio.device ? shared.wake_fd : -1;
}

bool window_audio_take_pulls()
{
    if (!audio.device)
        return false;
    const uint64_t pulls = shared.pulls.load(std::memory_order_acquire);
    const bool news = pulls != audio.pulls_seen;
    audio.pulls_seen = pulls;
    return news;
}

bool window_audio_clear_wake()
{
    return !audio.device || shared.wake_fd < 0 || !clear_wake(audio.pulls_seen);
}

uint32_t window_audio_depth_samples()
{
    return audio.device ? static_cast<uint32_t>(depth_now()) : 0;
}

uint64_t window_audio_next_pull_wall_us()
{
    return shared.last_pull_wall_us.load(std::memory_order_relaxed) + samples_us(AUDIO_DEVICE_SAMPLES);
}

void window_audio_trace()
{
    if (!audio.device || !window_trace_enabled())
        return;
    const uint64_t least = shared.least_left.load();
    window_trace_audio(least == UINT64_MAX ? 0 : samples_us(least), samples_us(audio.most_depth),
                       shared.pulls.load(), shared.short_pulls.load());
}

uint32_t sdl_audio_queued_ms()
{
    if (!audio.device)
        return 0;
    return static_cast<uint32_t>(depth_now() * 1000 / AUDIO_RATE_HZ);
}

uint64_t sdl_audio_pulls()
{
    return shared.pulls.load(std::memory_order_acquire);
}
