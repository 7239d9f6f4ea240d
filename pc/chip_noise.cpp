#include "pc/chip_noise.h"

#include <cstddef>

namespace {

constexpr int DEGREE = 31;
// The first numbers after seeding are thrown away (ten rounds of the state),
// so that similar seeds do not start alike.
constexpr int DISCARDED = 10 * DEGREE;

}  // namespace

ChipNoise chip_noise_seeded(uint32_t seed)
{
    ChipNoise noise;
    // 16807 * r mod (2^31 - 1) in Schrage's way, on the signed 32-bit
    // words the C library keeps (a seed from 2^31 up is negative there).
    int32_t word = seed == 0 ? 1 : static_cast<int32_t>(seed);
    noise.state[0] = static_cast<uint32_t>(word);
    for (int i = 1; i < DEGREE; ++i) {
        const int32_t hi = word / 127773;
        const int32_t lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0)
            word += 2147483647;
        noise.state[static_cast<std::size_t>(i)] = static_cast<uint32_t>(word);
    }
    for (int i = 0; i < DISCARDED; ++i)
        chip_noise_next(noise);
    return noise;
}

int32_t chip_noise_next(ChipNoise& noise)
{
    uint32_t& sum = noise.state[static_cast<std::size_t>(noise.front)];
    sum += noise.state[static_cast<std::size_t>(noise.rear)];
    const auto result = static_cast<int32_t>(sum >> 1);
    noise.front = noise.front + 1 == DEGREE ? 0 : noise.front + 1;
    noise.rear = noise.rear + 1 == DEGREE ? 0 : noise.rear + 1;
    return result;
}
