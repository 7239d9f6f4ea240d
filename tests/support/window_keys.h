// Keys pressed on the window backend's own window, as SDL would report them,
// for tests that run it on SDL's offscreen driver.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>

// One key going down or up (`repeat`: SDL's own auto-repeat of a held key);
// the machine's next idle pumps it.
inline void push_key(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod, bool down, bool repeat = false)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}
