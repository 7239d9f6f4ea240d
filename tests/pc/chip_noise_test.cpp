// The OPL2 emulator's rand() gives the C library's numbers: the same
// sequence as glibc's random() after srandom with the same seed, so the
// chip's rhythm noise is what the library's own rand() would have made.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "pc/chip_noise.h"

namespace {

struct SeedCase {
    const char* name;
    uint32_t seed;
};

class ChipNoiseTest : public ::testing::TestWithParam<SeedCase> {};

TEST_P(ChipNoiseTest, GivesTheCLibrarysSequence)
{
    // More draws than the state holds many times over (the feedback wraps).
    constexpr int DRAWS = 200000;
    ChipNoise noise{GetParam().seed};
    srandom(GetParam().seed);
    for (int i = 0; i < DRAWS; ++i) {
        const long expected = random();
        const int32_t got = chip_noise_next(noise);
        ASSERT_EQ(got, expected) << "draw " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ChipNoiseTest,
                         ::testing::Values(SeedCase{"the_emulators_one", 1}, SeedCase{"zero_taken_as_one", 0},
                                           SeedCase{"small", 42}, SeedCase{"largest_signed", 0x7FFFFFFFu},
                                           SeedCase{"beyond_signed", 0xDEADBEEFu}),
                         [](const ::testing::TestParamInfo<SeedCase>& info) { return std::string(info.param.name); });

}  // namespace
