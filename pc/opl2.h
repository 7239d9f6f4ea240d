// The OPL2 at 388h/389h (pc/opl2.cpp): its registers, status and timers in
// virtual time, its sound from a synthesiser (pc/opl2_synth.h), heard from
// the mix's log (pc/opl2_sound.cpp, which the page's audio worklet runs
// too). The chip is made anew at each machine start (start-up, not a game
// path).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/opl2_synth.h"
#include "pc/sound_log.h"

constexpr uint32_t OPL_CLOCK_HZ = 3579545;
// The timers' registers: ours, never the synthesiser's.
constexpr uint8_t REG_TIMER1_PRESET = 0x02;
constexpr uint8_t REG_TIMER2_PRESET = 0x03;
constexpr uint8_t REG_TIMER_CONTROL = 0x04;

bool opl2_reset(const Opl2Synth& synth = OPL2_FMOPL);
void opl2_write(uint16_t port, uint8_t value);
uint8_t opl2_read(uint16_t port);
uint64_t opl2_next_timer_us();
void opl2_run_due(uint64_t now_us);
// The sound's side, for the mix (pc/opl2_sound.cpp): a fresh synthesiser
// (false if it could not be made), a logged data write, the next samples.
bool opl2_sound_reset(const Opl2Synth& synth);
void opl2_hear(const SoundEvent& event);
void opl2_render(int16_t* samples, size_t count);
// The registers as written, the machine's and the sound side's (for the
// page's tests: the worklet's chip against the machine's; the sound side
// keeps no timer register, which the synthesiser never sees).
const uint8_t* opl2_registers();
const uint8_t* opl2_sound_registers();
