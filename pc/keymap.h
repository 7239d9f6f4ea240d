// What a key gives the DOS console: one table of named keys shared by the
// window's keyboard (an SDL key plus modifiers) and the input script (a key
// name such as "F1" or "Alt-X"). Pure functions; nothing here touches the
// machine.
#pragma once

#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_scancode.h>

#include <cstdint>
#include <string_view>

// One keystroke as host_key_down takes it. key_id names the physical key (its
// SDL scancode, the same from the window and from a script) so that its
// release pairs with its press whatever the modifiers do in between.
struct KeyStroke {
    uint16_t key_id = 0;
    uint8_t ascii = 0;  // != 0: an ordinary character
    uint8_t scan = 0;   // the PC scan code; after a zero byte when ascii == 0
};

// The stroke for an SDL key pressed with the modifiers mod (KMOD_* bits).
// Printable keys follow Shift and Caps Lock on the US layout; Alt with a
// letter gives 0 and that letter's scan code; Ctrl with a letter gives its
// control code (Ctrl-C 3). False when the console would receive nothing:
// a modifier alone, Pause and Ctrl-Break, keys the PC console has no code for.
bool keymap_translate(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod, KeyStroke& out);

// The stroke for a script key name: one printable character ("p", "!"), or
// F1..F12, Enter, Space, Backspace, Escape, Tab, Up, Down, Left, Right, Home,
// End, PgUp, PgDn, Insert, Delete, Alt-A..Alt-Z, Ctrl-C, Ctrl-Break (names
// longer than one character in any letter case). False for an unknown name.
// delivers is false for Ctrl-Break, which reaches the console as nothing.
bool keymap_from_name(std::string_view name, KeyStroke& out, bool& delivers);

// The stroke that types the printable ASCII character c (32..126); false otherwise.
bool keymap_from_char(char c, KeyStroke& out);
