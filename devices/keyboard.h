// The keyboard as the game reads it: KeyCode, what one keystroke is to the
// game, read_key, and the key repeat.
//
// KeyCode:
//
//   1..255    the character the console delivers for an ordinary key
//   256..511  256 + the scan code of a key delivered as 0, then the scan code
//             (function keys, Alt combinations, cursor keys)
//
// 0 never occurs as a KeyCode.
#pragma once

#include <cstdint>

using KeyCode = uint16_t;

constexpr KeyCode EXTENDED_KEY_BASE = 256;

constexpr KeyCode KEY_BACKSPACE = 8;
constexpr KeyCode KEY_ENTER = 13;
constexpr KeyCode KEY_ESCAPE = 27;
constexpr KeyCode KEY_SPACE = 32;
constexpr KeyCode KEY_P = 'P';
constexpr KeyCode KEY_LOWER_P = 'p';
constexpr KeyCode KEY_Q = 'Q';
constexpr KeyCode KEY_LOWER_Q = 'q';
constexpr KeyCode KEY_S = 'S';
constexpr KeyCode KEY_LOWER_S = 's';
constexpr KeyCode KEY_ALT_S = 0x11F;
constexpr KeyCode KEY_ALT_X = 0x12D;
constexpr KeyCode KEY_F1 = 0x13B;
constexpr KeyCode KEY_F2 = 0x13C;
constexpr KeyCode KEY_F3 = 0x13D;
constexpr KeyCode KEY_F4 = 0x13E;
constexpr KeyCode KEY_F5 = 0x13F;
constexpr KeyCode KEY_F10 = 0x144;
constexpr KeyCode KEY_UP = 0x148;
constexpr KeyCode KEY_LEFT = 0x14B;
constexpr KeyCode KEY_RIGHT = 0x14D;
constexpr KeyCode KEY_DOWN = 0x150;

// INT 16h typematic codes: delay 0 = 250 ms, rate 0 = 30 per second;
// delay 2 = 750 ms, rate 6 = 17.1 per second.
constexpr uint8_t FAST_REPEAT_DELAY_CODE = 0;
constexpr uint8_t FAST_REPEAT_RATE_CODE = 0;
constexpr uint8_t NORMAL_REPEAT_DELAY_CODE = 2;
constexpr uint8_t NORMAL_REPEAT_RATE_CODE = 6;

// Blocks (idling) until the console has a character.
KeyCode read_key();
void key_repeat_fast();
void key_repeat_normal();
