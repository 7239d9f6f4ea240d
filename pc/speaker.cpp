// The PC speaker's sound: PIT channel 2's square wave, let through while
// port 0x61 has both its gate (bit 0) and its speaker-data enable (bit 1)
// set (pc/speaker_port.cpp logs those changes). It hears only the log, so
// the page's audio worklet renders with this same code.
//
// The wave's edges fall on PIT clocks, far finer than the mix's samples, and
// a square wave's overtones go on for ever: sampled as it is (or averaged
// over each sample's span) the overtones above half the mix's rate fold back
// as tones of their own, the strongest some 28 dB under the note. So the
// wave is rendered band-limited:
//   1. at OVERSAMPLING times the mix's rate, each sub-sample the wave's
//      average over its span of PIT clocks (exact; what folds here lies near
//      multiples of 398 kHz, far down the average's own response);
//   2. through an anti-aliasing low-pass at that rate, whose stop band
//      begins below half the mix's rate (the filter below);
//   3. every OVERSAMPLING-th sub-sample kept;
//   4. through a gentle one-pole low-pass that rounds the tone the way a
//      small cone does.
// And a tone fades in and out over FADE_US: a wave switched on or off at
// full level starts or stops with a click of its own, heard at both ends
// of every effect. The fade-out follows the switching off (the tone's
// length is the one the game gives); a tone switched on again during it
// grows from where it was.
//
// Every step is plain double arithmetic with fixed coefficients: the same
// bytes on every machine and in the browser.
#include "pc/speaker.h"

#include "pc/backend.h"
#include "pc/clock.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A square wave at about -12 dBFS.
constexpr double SPEAKER_AMPLITUDE = 8192.0;
constexpr uint64_t OVERSAMPLING = 8;
constexpr uint64_t SUB_RATE_HZ = OVERSAMPLING * AUDIO_RATE_HZ;  // 397728
constexpr uint64_t FADE_US = 2000;
constexpr int FADE_STEPS = static_cast<int>(FADE_US * SUB_RATE_HZ / US_PER_SECOND);

// The anti-aliasing low-pass at SUB_RATE_HZ: an 8th-order inverse
// Chebyshev (type II) filter, its stop band from 24.4 kHz at 65 dB down,
// flat to 12 kHz and 3 dB down at 15.7 kHz; the analog prototype's poles
// and zeros taken through the bilinear transform (pre-warped at the stop
// band's edge), paired into second-order sections, each at unit gain at
// 0 Hz. Per section: b0, b1, b2, a1, a2 (a0 = 1).
struct Section {
    double b0, b1, b2, a1, a2;
};
constexpr std::array<Section, 4> ANTI_ALIAS{{
    {0.038031528050634374, 2.4919039006347865e-05, 0.038031528050634374, -1.4613888041122864, 0.5374767792525615},
    {0.15744803975491758, -0.2457217471583172, 0.15744803975491758, -1.5743458615727741, 0.643520193924292},
    {0.2971546049069321, -0.5322485064939799, 0.2971546049069321, -1.724241897471908, 0.7863026007917923},
    {0.391380473993788, -0.7231392524781242, 0.391380473993788, -1.868286877374498, 0.9279085728839499},
}};

// The cone: y += k (x - y) at the mix's rate, k = 1 - exp(-2 pi 7000 / 49716).
constexpr double CONE_COEFFICIENT = 0.5871499692213308;
// Silent, the filters' states decay towards zero; below these (a hundredth
// of the smallest step of a sample) they are zero, and the rest of a silent chunk is
// passed over.
constexpr double SETTLED_LEVEL = 0.01;

// The sound's side, which hears the logged changes at their moment
// (pc/sound_log.h).
struct Speaker {
    uint8_t gate = 0;  // port 61h's two bits
    uint32_t divisor = 65536;
    uint64_t wave_origin_clock = 0;
    int fade_step = 0;  // 0 silent .. FADE_STEPS full level
    // The sections' two states each (transposed direct form II).
    std::array<std::array<double, 2>, ANTI_ALIAS.size()> anti_alias{};
    double cone = 0.0;
};
Speaker speaker;

uint64_t sub_sample_clock(uint64_t sub_sample)
{
    return sub_sample * PIT_INPUT_HZ / SUB_RATE_HZ;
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

bool settled()
{
    if (speaker.fade_step != 0 || std::fabs(speaker.cone) >= SETTLED_LEVEL)
        return false;
    for (const auto& state : speaker.anti_alias)
        if (std::fabs(state[0]) >= SETTLED_LEVEL || std::fabs(state[1]) >= SETTLED_LEVEL)
            return false;
    return true;
}

double anti_alias(double x)
{
    for (size_t i = 0; i < ANTI_ALIAS.size(); ++i) {
        const Section& s = ANTI_ALIAS[i];
        auto& state = speaker.anti_alias[i];
        const double y = s.b0 * x + state[0];
        state[0] = s.b1 * x - s.a1 * y + state[1];
        state[1] = s.b2 * x - s.a2 * y;
        x = y;
    }
    return x;
}

// The wave's level over sub-sample m: -1 .. 1, faded.
double wave_at(uint64_t sub_sample, bool on)
{
    if (on && speaker.fade_step < FADE_STEPS)
        ++speaker.fade_step;
    else if (!on && speaker.fade_step > 0)
        --speaker.fade_step;
    if (speaker.fade_step == 0)
        return 0.0;
    const uint64_t start = sub_sample_clock(sub_sample);
    const uint64_t end = sub_sample_clock(sub_sample + 1);
    if (end <= start || start < speaker.wave_origin_clock)
        return 0.0;
    const uint64_t high = high_clocks(end - speaker.wave_origin_clock) - high_clocks(start - speaker.wave_origin_clock);
    const double duty = static_cast<double>(high) / static_cast<double>(end - start);
    return (2.0 * duty - 1.0) * speaker.fade_step / FADE_STEPS;
}

}  // namespace

void speaker_sound_reset()
{
    speaker = Speaker{};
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
    for (size_t i = 0; i < count; ++i) {
        // Settled at a sample, not at a piece's start: the output does not
        // depend on the pieces the mix is rendered in.
        if (!on && settled()) {
            speaker = Speaker{speaker.gate, speaker.divisor, speaker.wave_origin_clock};
            return;
        }
        const uint64_t first_sub_sample = (first_sample + i) * OVERSAMPLING;
        double level = 0.0;
        for (uint64_t k = 0; k < OVERSAMPLING; ++k)
            level = anti_alias(wave_at(first_sub_sample + k, on));
        speaker.cone += CONE_COEFFICIENT * (SPEAKER_AMPLITUDE * level - speaker.cone);
        const double mixed = static_cast<double>(out[i]) + speaker.cone;
        out[i] = static_cast<int16_t>(std::clamp(mixed, -32768.0, 32767.0));
    }
}
