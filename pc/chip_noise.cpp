#include "pc/chip_noise.h"

ChipNoise::ChipNoise(uint32_t seed)
{
    // 128 bytes: the degree-31 generator, the one the C library's own
    // rand() runs on.
    initstate_r(seed, state.data(), state.size(), &data);
}

int32_t chip_noise_next(ChipNoise& noise)
{
    int32_t number = 0;
    random_r(&noise.data, &number);
    return number;
}
