// The emulated OPL2's own cost, with nothing of ours around it: one second
// of samples from libadplug's YM3812 at the chip's rate, as the machine
// creates it. Arguments: the rhythm-mode bit (the chip reset of the player
// turns it on, and then the emulator draws a noise bit from the C library's
// rand() for every sample) and the number of voices sounding (0: a chip
// that holds its notes' release, as a waiting menu's between notes).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>

extern "C" {
#include <adplug/fmopl.h>
}

#include "pc/backend.h"

namespace {

void voice(FM_OPL* chip, int channel)
{
    static constexpr std::array<uint8_t, 9> FIRST_OPERATOR{0, 1, 2, 8, 9, 10, 16, 17, 18};
    const uint8_t op = FIRST_OPERATOR[static_cast<size_t>(channel)];
    const auto write = [chip](int reg, int value) {
        OPLWrite(chip, 0, reg);
        OPLWrite(chip, 1, value);
    };
    write(0x20 + op, 0x21);
    write(0x23 + op, 0x21);
    write(0x40 + op, 0x10);
    write(0x43 + op, 0x08);
    write(0x60 + op, 0xF3);
    write(0x63 + op, 0xF3);
    write(0x80 + op, 0x44);
    write(0x83 + op, 0x44);
    write(0xC0 + channel, 0x04);
    write(0xA0 + channel, 0x41 + 40 * channel);
    write(0xB0 + channel, 0x32);
}

void BM_ChipSecond(benchmark::State& state)
{
    FM_OPL* chip = OPLCreate(OPL_TYPE_YM3812, 3579545, static_cast<int>(AUDIO_RATE_HZ));
    OPLWrite(chip, 0, 0x01);
    OPLWrite(chip, 1, 0x20);
    OPLWrite(chip, 0, 0xBD);
    OPLWrite(chip, 1, state.range(0) ? 0x20 : 0x00);
    for (int channel = 0; channel < state.range(1); ++channel)
        voice(chip, channel);
    static std::array<int16_t, 1024> samples{};
    double wall_s = 0.0;
    int seconds = 0;
    for (auto _ : state) {
        const auto wall_start = std::chrono::steady_clock::now();
        for (uint32_t done = 0; done < AUDIO_RATE_HZ; done += samples.size())
            YM3812UpdateOne(chip, samples.data(), static_cast<int>(samples.size()));
        benchmark::DoNotOptimize(samples.data());
        wall_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
        ++seconds;
    }
    // One second of samples per iteration: the share of a core real time takes.
    state.counters["core_percent"] = 100.0 * wall_s / seconds;
    OPLDestroy(chip);
}
BENCHMARK(BM_ChipSecond)->ArgNames({"rhythm", "voices"})->ArgsProduct({{0, 1}, {0, 5}})->Unit(benchmark::kMillisecond);

}  // namespace
