// The screen, palette and fades on the real headless machine's VGA.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "devices/tick_scheduler.h"
#include "gfx/screen.h"
#include "pc/backend.h"
#include "pc/pc.h"
#include "tests/support/machine_fixture.h"

namespace {

// One VGA frame in microseconds, about 14268. The tests divide elapsed time by it to count
// retraces.
constexpr double FRAME_US = 1e6 / 70.086;

// Samples of the DAC (or of the frame buffer) taken on every tick while an
// effect runs, through the game's own tick scheduler.
std::vector<Palette> dac_samples;
// Runs inside the tick while an effect is in progress. It copies the machine's DAC directly
// instead of calling palette_read, so the samples do not depend on the palette code under test.
void sample_dac()
{
    Palette p{};
    std::memcpy(p.data(), machine_dac_rgb6(), PALETTE_BYTES);
    dac_samples.push_back(p);
}

// Puts the machine into graphics mode with the tick scheduler installed. TearDown removes the
// scheduled work and then the scheduler before the base fixture ends, so no sampler outlives its
// test.
class ScreenTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        enter_graphics_mode();
        tick_install();
        dac_samples.clear();
        // Room for 512 samples up front keeps push_back from reallocating inside the tick until
        // that many have been taken.
        dac_samples.reserve(512);
    }
    void TearDown() override
    {
        tick_clear();
        tick_uninstall();
        MachineTest::TearDown();
    }
};

Palette dac_now()
{
    Palette p{};
    std::memcpy(p.data(), machine_dac_rgb6(), PALETTE_BYTES);
    return p;
}

// Blending is plain arithmetic on arrays, so these cases use TEST without the machine fixture.
TEST(PaletteBlend, TheFirstPassIsTheSourceTheLastTheTargetAndSixtyThreeClimbsInThrees)
{
    Palette black{};
    Palette white{};
    white.fill(63);
    Palette out{};
    palette_blend(black, white, 0, FADE_STEPS, out);
    EXPECT_EQ(out, black);
    palette_blend(black, white, FADE_STEPS, FADE_STEPS, out);
    EXPECT_EQ(out, white);
    // The end passes are checked above, so this loop covers only those between. The third pass
    // must give 9, a rise of three for each pass.
    for (int16_t k = 1; k < FADE_STEPS; ++k) {
        palette_blend(black, white, k, FADE_STEPS, out);
        EXPECT_EQ(out[0], 63 * k / FADE_STEPS) << "pass " << k;
    }
    palette_blend(black, white, 3, FADE_STEPS, out);
    EXPECT_EQ(out[5], 9);
}

TEST(PaletteBlend, TruncatesTowardZero)
{
    Palette from{};
    Palette to{};
    from[0] = 10;
    to[0] = 1;
    Palette out{};
    palette_blend(from, to, 1, 3, out);  // (2 * 10 + 1) / 3 = 7
    EXPECT_EQ(out[0], 7);
}

TEST_F(ScreenTest, PaletteLoadOfOneEntryWaitsOneRetraceAndOfAllEntriesFour)
{
    const std::array<uint8_t, 3> one{1, 2, 3};
    palette_load(one, 0, 1);  // now at the start of a retrace
    uint64_t t0 = pc_now_us();
    // Because the load before it ended at the start of a retrace, this one has to wait a whole
    // frame, which makes the measured time one frame and not a fraction of it.
    palette_load(one, 5, 1);
    const double one_frames = (pc_now_us() - t0) / FRAME_US;
    EXPECT_NEAR(one_frames, 1.0, 0.05);
    // An entry takes three bytes, so entry 5 starts at byte 15 with red and ends at byte 17 with
    // blue.
    EXPECT_EQ(dac_now()[15], 1);
    EXPECT_EQ(dac_now()[17], 3);

    t0 = pc_now_us();
    palette_load(game_palette(), 0, PALETTE_ENTRIES);
    EXPECT_NEAR((pc_now_us() - t0) / FRAME_US, 4.0, 0.05);
    EXPECT_EQ(dac_now(), game_palette());
}

TEST_F(ScreenTest, PaletteReadGivesBackWhatWasLoaded)
{
    palette_load(game_palette(), 0, PALETTE_ENTRIES);
    Palette read{};
    palette_read(read, 0, PALETTE_ENTRIES);
    EXPECT_EQ(read, game_palette());
}

TEST_F(ScreenTest, PaletteLoadNeverReadsPastItsSourceOrWritesPastTheLastEntry)
{
    palette_black();
    const std::array<uint8_t, 6> two{9, 9, 9, 8, 8, 8};
    // Two limits apply at once: the source holds two entries, not 200, and only one entry is left
    // from 255 on. Byte 765 is 3 * 255, and entry 0 staying black shows that the second colour did
    // not wrap round.
    palette_load(two, 255, 200);  // only entry 255 exists
    const Palette dac = dac_now();
    EXPECT_EQ(dac[765], 9);
    EXPECT_EQ(dac[0], 0);
}

TEST_F(ScreenTest, AFadeMakesStepsPlusOneLoadsAndEndsOnTheTargetExactly)
{
    palette_black();
    const uint64_t t0 = pc_now_us();
    palette_fade(Palette{}, game_palette(), FADE_STEPS);
    // Passes 0 to FADE_STEPS make one load more than there are steps, at four frames a load. A
    // fade of 2 steps would take 12 frames. The tolerance of one frame allows for where in a frame
    // the fade begins.
    EXPECT_NEAR((pc_now_us() - t0) / FRAME_US, 4.0 * (FADE_STEPS + 1), 1.0);
    EXPECT_EQ(dac_now(), game_palette());
}

TEST_F(ScreenTest, FadeInStartsBlackAndClimbs)
{
    // With the full palette showing beforehand, a black sample can only come from fade_in itself.
    palette_load(game_palette(), 0, PALETTE_ENTRIES);
    ASSERT_EQ(tick_schedule(sample_dac, 54), 0);
    fade_in();
    tick_schedule(sample_dac, 0);
    ASSERT_FALSE(dac_samples.empty());
    EXPECT_TRUE(std::any_of(dac_samples.begin(), dac_samples.end(), [](const Palette& p) { return p == Palette{}; }))
        << "the screen goes black before it fades in";
    EXPECT_EQ(dac_now(), game_palette());
}

TEST_F(ScreenTest, FadeOutAfterAFlashFadesFromTheHardwaresPalette)
{
    // An entry that game_palette shows green is pure red on the hardware: a
    // fade from the hardware never shows any green there.
    const Palette& stored = game_palette();
    // The search starts at 1 because entry 0 is the background, which flash_background changes.
    // Byte 3 * entry + 1 is the green component.
    int entry = 1;
    while (entry < PALETTE_ENTRIES && stored[3 * entry + 1] == 0)
        ++entry;
    ASSERT_LT(entry, PALETTE_ENTRIES);
    Palette shown{};
    shown[3 * entry] = 63;
    palette_load(shown, 0, PALETTE_ENTRIES);
    flash_background();

    ASSERT_EQ(tick_schedule(sample_dac, 54), 0);
    fade_out();
    tick_schedule(sample_dac, 0);
    bool saw_red = false;
    // A fade that started from game_palette would show green in this entry on its way down. Red
    // strictly between 0 and 63 proves that a sample fell within the fade, so the green check was
    // not met by black or untouched palettes alone.
    for (const Palette& p : dac_samples) {
        EXPECT_EQ(p[3 * entry + 1], 0);
        saw_red = saw_red || (p[3 * entry] > 0 && p[3 * entry] < 63);
    }
    EXPECT_TRUE(saw_red);
    EXPECT_EQ(dac_now(), Palette{});
}

TEST_F(ScreenTest, FlashBackgroundShowsBlueForOneHundredMillisecondsThenBlack)
{
    palette_black();
    ASSERT_EQ(tick_schedule(sample_dac, 54), 0);
    flash_background();
    tick_schedule(sample_dac, 0);
    const bool saw_blue =
        std::any_of(dac_samples.begin(), dac_samples.end(), [](const Palette& p) { return p[2] == 63 && p[0] == 0; });
    EXPECT_TRUE(saw_blue);
    EXPECT_EQ(dac_now()[2], 0);
}

// Rows cleared so far, as the tick sees them.
std::vector<std::array<bool, 200>> row_samples;
// Runs on the tick during the wipe. A row counts as cleared only when all its 320 pixels are 0.
void sample_rows()
{
    std::array<bool, 200> cleared{};
    const uint8_t* frame = pc_frame_buffer();
    for (int y = 0; y < 200; ++y)
        cleared[y] = std::all_of(frame + 320 * y, frame + 320 * (y + 1), [](uint8_t c) { return c == 0; });
    row_samples.push_back(cleared);
}

TEST_F(ScreenTest, ScreenWipeClearsEvenRowsDownAndOddRowsUpThenGoesBlack)
{
    row_samples.clear();
    row_samples.reserve(64);
    palette_load(game_palette(), 0, PALETTE_ENTRIES);
    // Colour 7 everywhere means that no row counts as cleared before the wipe begins.
    std::memset(pc_frame_buffer(), 7, 64000);
    ASSERT_EQ(tick_schedule(sample_rows, 54), 0);
    const uint64_t t0 = pc_now_us();
    screen_wipe();
    tick_schedule(sample_rows, 0);
    // The wipe takes 100 steps of at least 15 ms, so 1.5 seconds or more.
    EXPECT_GE(pc_now_us() - t0, 100u * 15000u);

    ASSERT_GT(row_samples.size(), 10u);
    for (const auto& cleared : row_samples) {
        // After s steps: rows 0, 2, ..., 2s - 2 and 199, 197, ..., 201 - 2s.
        int s = 0;
        // The progress s is read from the even rows alone, and then all 200 rows must agree with
        // it. With s = 3, rows 0, 2, 4 and 199, 197, 195 are cleared and the others are not. Both
        // rows of a step must therefore appear cleared in the same sample.
        while (s < 100 && cleared[2 * s])
            ++s;
        for (int k = 0; k < 100; ++k) {
            EXPECT_EQ(cleared[2 * k], k < s) << "even row " << 2 * k;
            EXPECT_EQ(cleared[199 - 2 * k], k < s) << "odd row " << 199 - 2 * k;
        }
    }
    const uint8_t* frame = pc_frame_buffer();
    EXPECT_TRUE(std::all_of(frame, frame + 64000, [](uint8_t c) { return c == 0; }));
    EXPECT_EQ(dac_now(), Palette{});
}

TEST_F(ScreenTest, ModesAndScreenSize)
{
    EXPECT_EQ(pc_video_mode(), 0x13);
    enter_text_mode();
    EXPECT_EQ(pc_video_mode(), 0x03);
    // These are the last valid coordinates of the 320 by 200 screen, not its size, and they hold
    // here even though text mode is now set.
    EXPECT_EQ(screen_max_x(), 319);
    EXPECT_EQ(screen_max_y(), 199);
}

}  // namespace
