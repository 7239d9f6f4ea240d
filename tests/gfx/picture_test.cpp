// The picture screens on the real headless machine: what each one decodes
// into the frame buffer and what it does to the palette.
#include <gtest/gtest.h>

#include "data/assets.h"
#include "gfx/picture.h"
#include "gfx/screen.h"
#include "tests/support/gfx_machine.h"

namespace {

using PictureTest = GfxMachineTest;

// Gives the reference image for the screen tests. It comes from the same decoder the screens use,
// so a comparison with it checks the way to the frame buffer, not the decoding itself. The status
// check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> decoded(const AssetBlob& blob)
{
    std::vector<uint8_t> pixels(PICTURE_BYTES, 0);
    EXPECT_EQ(decode_picture(asset_span(blob), pixels).status, PictureStatus::ok);
    return pixels;
}

Palette dac()
{
    Palette now{};
    palette_read(now, 0, 256);
    return now;
}

// One screen and what it should leave behind. fades_in selects the expected DAC: the game's
// palette when true, all black when false.
struct ScreenCase {
    const char* name;
    void (*show)();
    const AssetBlob* blob;
    bool fades_in;
};

TEST_F(PictureTest, EachScreenShowsItsPictureAndFadesInOnlyWhereItShould)
{
    const ScreenCase cases[] = {
        {"title", show_title_picture, &TITLE_PICTURE, true},
        {"menu", show_menu_picture, &MENU_PICTURE, true},
        {"scroll", show_scroll_picture, &SCROLL_PICTURE, false},
        {"highscore", show_highscore_picture, &HIGHSCORE_PICTURE, false},
        {"pause", show_pause_picture, &PAUSE_PICTURE, true},
        {"instructions", show_instructions_picture, &INSTRUCTIONS_PICTURE, false},
    };
    for (const ScreenCase& c : cases) {
        // Starting each round from a black palette and a patterned frame keeps the picture or
        // palette of the round before from satisfying the checks.
        palette_black();
        fill_screen_pattern();
        c.show();
        EXPECT_EQ(snapshot(), decoded(*c.blob)) << c.name;
        const Palette now = dac();
        if (c.fades_in)
            EXPECT_TRUE(std::equal(now.begin(), now.end(), asset_span(PALETTE_BLOCK).begin())) << c.name;
        else
            EXPECT_EQ(now, Palette{}) << c.name << " left the palette black";
    }
}

TEST_F(PictureTest, GameOverChangesOnlyThePlaqueRectangleOfThePausePicture)
{
    const std::vector<uint8_t> pause = decoded(PAUSE_PICTURE);
    show_game_over_picture();
    const std::vector<uint8_t> over = snapshot();
    int changed = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // Both ends are inclusive: 102 to 224 is 123 columns and 62 to 126 is 65 rows.
            const bool inside = x >= 102 && x <= 224 && y >= 62 && y <= 126;
            if (!inside) {
                ASSERT_EQ(over[y * 320 + x], pause[y * 320 + x]) << x << "," << y;
            }
            // This counts over the whole screen, but the assertion above has already stopped the
            // test on a change outside, so the total belongs to the rectangle.
            changed += over[y * 320 + x] != pause[y * 320 + x];
        }
    EXPECT_GT(changed, 500) << "the overlay replaces the second word";
    const Palette now = dac();
    EXPECT_TRUE(std::equal(now.begin(), now.end(), asset_span(PALETTE_BLOCK).begin()));
}

TEST_F(PictureTest, TheOverlayIsFoundBehindThePauseStream)
{
    const std::span<const uint8_t> blob = asset_span(PAUSE_PICTURE);
    std::vector<uint8_t> pixels(PICTURE_BYTES);
    // The decode is needed for stream_bytes, from which picture_overlay finds the data behind the
    // stream.
    const PictureDecodeResult r = decode_picture(blob, pixels);
    PictureOverlay overlay{};
    ASSERT_TRUE(picture_overlay(blob, r.stream_bytes, overlay));
    EXPECT_EQ(overlay.x, 102);
    EXPECT_EQ(overlay.y, 62);
    // The block starts with its height and then its width, as little-endian words.
    EXPECT_EQ(overlay.block[0] | overlay.block[1] << 8, 65);
    EXPECT_EQ(overlay.block[2] | overlay.block[3] << 8, 123);
    // Cut short, the blob has no overlay to show.
    const size_t overlay_end = (r.stream_bytes + 15) / 16 * 16 + 4 + 4 + 65 * 123;
    ASSERT_LE(overlay_end, blob.size());
    // The two cuts are the bare stream with nothing behind it and an overlay lacking only its last
    // byte.
    for (size_t keep : {size_t{r.stream_bytes}, overlay_end - 1})
        EXPECT_FALSE(picture_overlay(blob.first(keep), r.stream_bytes, overlay)) << keep;
}

TEST_F(PictureTest, AMalformedStreamStopsInsideTheFrameBuffer)
{
    // A literal, then a match reaching 200 bytes before the first.
    const std::vector<uint8_t> bad = {0x01, 0x00, 0x07, 56, 0x00};
    const PictureDecodeResult r = show_picture(bad);
    // The literal 7 stays on the screen and counts as the one output byte; the refused match adds
    // nothing.
    EXPECT_EQ(r.status, PictureStatus::match_before_start);
    EXPECT_EQ(pixel(0, 0), 7);
    EXPECT_EQ(r.output_bytes, 1u);
}

}  // namespace
