// The game's random generator: a 32-bit linear congruential generator,
// seeded once at start-up and advanced by board building and the pair search.
#pragma once

#include <cstdint>

// state = seed (a 16-bit value taken unsigned).
void seed_random(uint16_t seed);
// state = state * 22695477 + 1 (mod 2^32); returns bits 16..30 of the new state.
uint16_t game_random();
// A random index below n (n > 0): game_random() mod n.
int16_t random_index(int16_t n);

// ---- for tests only ---------------------------------------------------------
// The generator's state.
uint32_t random_state();
