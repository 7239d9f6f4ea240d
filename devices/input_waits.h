// The two ways the program waits for the player besides read_key:
// wait_any_input (every picture and message screen) and wait_input_timed
// (the title). Every poll that finds nothing idles the machine, so a wait
// never spins a core and headless time jumps ahead.
#pragma once

#include <cstdint>

#include "devices/keyboard.h"

// Returned by wait_any_input when only a joystick button ended it: none of
// Q, q, S, s, Alt-S, Alt-X, so no caller acts on it.
constexpr uint16_t JOYSTICK_ONLY_INPUT = 0xFFFF;

// What the two global hot keys do inside wait_any_input: Alt-S switches the
// music, Alt-X ends the program. Both live above the input devices (the
// music player, the program's shutdown), so start-up hands them down once,
// before the first wait. Until then Alt-S does nothing and Alt-X exits with 0.
using HotKeyAction = void (*)();
void wait_set_hot_keys(HotKeyAction music_toggle, HotKeyAction quit);

// Ends on a key (the last one typed counts), a mouse click (wins over keys)
// or a joystick button. Alt-S switches the music and the wait goes on; Alt-X
// ends the program.
uint16_t wait_any_input();
// Ends on a key or a click, which are swallowed, or after period_ms.
void wait_input_timed(int16_t period_ms);
// The TickCallback of wait_input_timed: sets the time-out flag.
void wait_timeout_callback();
