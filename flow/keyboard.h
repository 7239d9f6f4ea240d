// Keystrokes as KeyCodes, and the three ways the program waits for the
// player: read_key (one key), wait_any_input (every picture and message
// screen; handles Alt-S and Alt-X itself) and wait_input_timed (the title).
#pragma once

#include <cstdint>

#include "devices/key_codes.h"

// Returned by wait_any_input when only a joystick button ended it: none of
// Q, q, S, s, Alt-S, Alt-X, so no caller acts on it.
constexpr uint16_t JOYSTICK_ONLY_INPUT = 0xFFFF;

// INT 16h typematic codes: delay 0 = 250 ms, rate 0 = 30 per second;
// delay 2 = 750 ms, rate 6 = 17.1 per second.
constexpr uint8_t FAST_REPEAT_DELAY_CODE = 0;
constexpr uint8_t FAST_REPEAT_RATE_CODE = 0;
constexpr uint8_t NORMAL_REPEAT_DELAY_CODE = 2;
constexpr uint8_t NORMAL_REPEAT_RATE_CODE = 6;

// Blocks (idling) until the console has a character.
KeyCode read_key();
// Ends on a key (the last one typed counts), a mouse click (wins over keys)
// or a joystick button. Alt-S toggles the music and the wait goes on; Alt-X
// ends the program through shutdown.
uint16_t wait_any_input();
// Ends on a key or a click, which are swallowed, or after period_ms.
void wait_input_timed(int16_t period_ms);
// The TickCallback of wait_input_timed: sets the time-out flag.
void wait_timeout_callback();
void key_repeat_fast();
void key_repeat_normal();
