// The PC speaker: PIT channel 2's square wave, let through while port 0x61
// has both its gate (bit 0) and its speaker-data enable (bit 1) set.
//
// Each output sample is the square wave averaged over the sample's span of
// PIT clocks (so tones far above the audio rate do not alias into loud
// garbage), then passed through a gentle one-pole low-pass that rounds the
// edges the way a small cone does.
//
// Port 0x61 (the bits the speaker uses; the rest read back as written):
//   +---------+--------------------+------------------+
//   |  7 .. 2 |         1          |        0         |
//   |  other  | speaker data enable| channel 2 gate   |
//   +---------+--------------------+------------------+
#include "pc/speaker.h"

#include "pc/audio_mix.h"
#include "pc/backend.h"
#include "pc/clock.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t PORT61_SPEAKER_ON = 0x03;
// A square wave at about -12 dBFS.
constexpr float SPEAKER_AMPLITUDE = 8192.0f;
constexpr float LOW_PASS_CUTOFF_HZ = 7000.0f;
constexpr double PI = 3.14159265358979323846;
// Silent, the filter's output decays towards zero; below this (a hundredth
// of the smallest step of a sample) it is zero, and a silent chunk is
// passed over.
constexpr float SETTLED_LEVEL = 0.01f;

// The low-pass filter's step, the same for every run.
const float FILTER_COEFFICIENT = static_cast<float>(1.0 - std::exp(-2.0 * PI * LOW_PASS_CUTOFF_HZ / AUDIO_RATE_HZ));

// Port 61h as the machine reads it back.
struct Port61 {
    uint8_t value = 0;
};
Port61 port61;

// The sound's side, which hears the logged changes at their moment
// (pc/sound_log.h).
struct Speaker {
    uint8_t gate = 0;  // port 61h's two bits
    uint32_t divisor = 65536;
    uint64_t wave_origin_clock = 0;
    float filter_state = 0.0f;
};
Speaker speaker;

uint64_t sample_clock(uint64_t sample)
{
    return sample * PIT_INPUT_HZ / AUDIO_RATE_HZ;
}

// High clocks of the square wave in [origin, origin + clocks).
uint64_t high_clocks(uint64_t clocks)
{
    const uint64_t high_per_period = (speaker.divisor + 1) / 2;
    return clocks / speaker.divisor * high_per_period + std::min<uint64_t>(clocks % speaker.divisor, high_per_period);
}

bool sounding()
{
    return speaker.gate == PORT61_SPEAKER_ON;
}

}  // namespace

void speaker_reset()
{
    port61 = Port61{};
    speaker = Speaker{};
}

void speaker_set_divisor(uint32_t new_divisor)
{
    audio_log({machine_now(), new_divisor, 0, SoundChange::speaker_divisor});
}

void speaker_write_port61(uint8_t value)
{
    if ((value & PORT61_SPEAKER_ON) != (port61.value & PORT61_SPEAKER_ON))
        audio_log({machine_now(), static_cast<uint32_t>(value & PORT61_SPEAKER_ON), 0, SoundChange::speaker_gate});
    port61.value = value;
}

uint8_t speaker_read_port61()
{
    return port61.value;
}

void speaker_hear(const SoundEvent& event)
{
    if (event.change == SoundChange::speaker_gate) {
        speaker.gate = static_cast<uint8_t>(event.value);
        return;
    }
    speaker.divisor = event.value == 0 ? 65536 : event.value;
    speaker.wave_origin_clock = event.at_us * PIT_INPUT_HZ / US_PER_SECOND;
}

void speaker_mix(int16_t* out, uint64_t first_sample, size_t count)
{
    const bool on = sounding();
    if (!on && std::fabs(speaker.filter_state) < SETTLED_LEVEL) {
        speaker.filter_state = 0.0f;
        return;
    }
    uint64_t start = sample_clock(first_sample);
    for (size_t i = 0; i < count; ++i) {
        const uint64_t end = sample_clock(first_sample + i + 1);
        float target = 0.0f;
        if (on && end > start && start >= speaker.wave_origin_clock) {
            const uint64_t high = high_clocks(end - speaker.wave_origin_clock) - high_clocks(start - speaker.wave_origin_clock);
            const float duty = static_cast<float>(high) / static_cast<float>(end - start);
            target = SPEAKER_AMPLITUDE * (2.0f * duty - 1.0f);
        }
        speaker.filter_state += FILTER_COEFFICIENT * (target - speaker.filter_state);
        const float mixed = static_cast<float>(out[i]) + speaker.filter_state;
        out[i] = static_cast<int16_t>(std::clamp(mixed, -32768.0f, 32767.0f));
        start = end;
    }
}
