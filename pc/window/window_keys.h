// SDL's keys in the virtual PC's terms: the window's edge of the keyboard.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

#include "pc/keymap.h"

// The PC key (its PcKey code) at the place of SDL's scancode; 0 for a key the
// PC keyboard does not have.
uint16_t window_pc_key(SDL_Scancode scancode);

// The stroke a key pressed in the window gives the console (keymap_translate
// with SDL's layout and modifiers); false when it gives nothing, also for a
// key the PC keyboard does not have.
bool window_key_stroke(const SDL_Keysym& keysym, KeyStroke& out);
