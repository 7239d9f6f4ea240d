// The OPL2 at 388h/389h (pc/opl2.cpp): its registers, status and timers in
// virtual time, its sound from a synthesiser (pc/opl2_synth.h). The chip is
// made anew at each machine start (start-up, not a game path).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/opl2_synth.h"
#include "pc/sound_log.h"

bool opl2_reset(const Opl2Synth& synth = OPL2_FMOPL);
void opl2_write(uint16_t port, uint8_t value);
uint8_t opl2_read(uint16_t port);
uint64_t opl2_next_timer_us();
void opl2_run_due(uint64_t now_us);
// The sound's side, for the mix: a logged data write, the next samples.
void opl2_hear(const SoundEvent& event);
void opl2_render(int16_t* samples, size_t count);
