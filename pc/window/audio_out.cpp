// The window's audio: the machine's mix goes to SDL's audio queue, at most
// 40 ms deep. The queue is primed with a little silence whenever it runs
// dry, so the device does not starve between two chunks, and a chunk that
// finds the queue already at its limit is dropped, as is what of a chunk does
// not fit under it (a burst). In between, each chunk is paced
// (pc/window/audio_pace.h) so that the queue stays near its middle although
// the device's clock and ours differ; the device's buffer
// (AUDIO_DEVICE_SAMPLES) is the one the pacing is made for.
#include <algorithm>
#include <array>

#include "pc/machine.h"
#include "pc/window/audio_pace.h"
#include "pc/window/sdl_backend.h"
#include "pc/window/window.h"
#include "pc/window/window_trace.h"

namespace {

constexpr uint32_t AUDIO_PRIMING_MS = 20;
constexpr uint32_t AUDIO_MAX_QUEUE_MS = 40;
constexpr uint32_t AUDIO_BYTES_PER_SAMPLE = 2;
constexpr uint32_t AUDIO_PRIMING_SAMPLES = AUDIO_RATE_HZ * AUDIO_PRIMING_MS / 1000;
constexpr uint32_t AUDIO_MAX_QUEUE_BYTES = AUDIO_RATE_HZ * AUDIO_MAX_QUEUE_MS / 1000 * AUDIO_BYTES_PER_SAMPLE;
// The core hands over at most 4096 samples at a time; pacing stretches them a little.
constexpr size_t PACED_CHUNK_SAMPLES = 4096 * 17 / 16;

struct Audio {
    SDL_AudioDeviceID device = 0;
    std::array<int16_t, AUDIO_PRIMING_SAMPLES> silence{};
    std::array<int16_t, PACED_CHUNK_SAMPLES> paced_chunk{};  // a chunk as audio_pace stretched it
};
Audio audio;

uint64_t queued_us(uint64_t bytes)
{
    return bytes / AUDIO_BYTES_PER_SAMPLE * US_PER_SECOND / AUDIO_RATE_HZ;
}

}  // namespace

void window_audio_open()
{
    audio = Audio{};
    audio_pace_reset();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(AUDIO_RATE_HZ);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = AUDIO_DEVICE_SAMPLES;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts our rate and format to the device's.
    audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio.device)
        SDL_PauseAudioDevice(audio.device, 0);
}

void window_audio_close()
{
    if (audio.device)
        SDL_CloseAudioDevice(audio.device);
    audio.device = 0;
}

bool window_audio_playing()
{
    return audio.device != 0;
}

void window_audio(const int16_t* samples, size_t count)
{
    if (!audio.device || count == 0)
        return;
    window_hold_back();
    const uint32_t queued_bytes = SDL_GetQueuedAudioSize(audio.device);
    if (queued_bytes == 0)
        SDL_QueueAudio(audio.device, audio.silence.data(), AUDIO_PRIMING_SAMPLES * AUDIO_BYTES_PER_SAMPLE);
    if (queued_bytes <= AUDIO_MAX_QUEUE_BYTES) {
        // The device's clock and ours differ a little: the chunk is paced
        // to keep the queue near its middle (pc/window/audio_pace.h).
        const uint32_t queued_samples = queued_bytes == 0 ? AUDIO_PRIMING_SAMPLES : queued_bytes / AUDIO_BYTES_PER_SAMPLE;
        const size_t paced =
            audio_pace_stretch(samples, count, queued_samples, audio.paced_chunk.data(), audio.paced_chunk.size());
        // Chunks that come in a burst (the machine catching up after a stall)
        // would pile up: what does not fit under the limit is dropped.
        const uint32_t room_bytes =
            AUDIO_MAX_QUEUE_BYTES - std::min(AUDIO_MAX_QUEUE_BYTES, SDL_GetQueuedAudioSize(audio.device));
        const auto bytes = std::min(static_cast<uint32_t>(paced * AUDIO_BYTES_PER_SAMPLE), room_bytes);
        SDL_QueueAudio(audio.device, audio.paced_chunk.data(), bytes);
    }
    if (window_trace_enabled())
        window_trace_audio(queued_us(queued_bytes), queued_us(SDL_GetQueuedAudioSize(audio.device)));
}

uint32_t sdl_audio_queued_ms()
{
    if (!audio.device)
        return 0;
    return SDL_GetQueuedAudioSize(audio.device) / AUDIO_BYTES_PER_SAMPLE * 1000 / AUDIO_RATE_HZ;
}
