#include "rules/random.h"

namespace {

constexpr uint32_t RANDOM_MULTIPLIER = 22695477;
constexpr uint32_t RANDOM_INCREMENT = 1;
constexpr uint32_t RANDOM_RESULT_MASK = 0x7FFF;
constexpr int RANDOM_RESULT_SHIFT = 16;

uint32_t state = 0;

}  // namespace

void seed_random(uint16_t seed)
{
    state = seed;
}

uint16_t game_random()
{
    // Unsigned 32-bit arithmetic wraps modulo 2^32 by definition.
    state = state * RANDOM_MULTIPLIER + RANDOM_INCREMENT;
    // After seed 0 the first state, 1, gives 0 and the second, 22695478, gives 346.
    return static_cast<uint16_t>((state >> RANDOM_RESULT_SHIFT) & RANDOM_RESULT_MASK);
}

int16_t random_index(int16_t n)
{
    return static_cast<int16_t>(game_random() % n);
}

uint32_t random_state()
{
    return state;
}
