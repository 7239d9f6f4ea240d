// The gallery previews what the game shows: each full screen that the
// game draws from the art alone, with its own texts, is reached the way a
// player reaches it, captured with the script's `shot` (through the DAC
// palette, as the window shows it) and compared pixel for pixel with the
// gallery's preview of that screen.
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "tests/support/art_of_data.h"
#include "tests/support/case_name.h"
#include "tests/support/exe_runner.h"
#include "tools/assets/art_previews.h"
#include "tools/assets/png_io.h"

namespace {

struct ShownScreen {
    const char* preview;  // the gallery's name of the screen
    const char* script;   // a player's way there, ending on the screen shown in full
};

// The title and menu pictures fade in for about 1.2 s; leaving a screen
// fades it out as long again.
const ShownScreen SCREENS[] = {
    {"title", "wait 2500\n"},
    {"menu", "wait 500\nkey Space\nwait 3500\n"},
    {"instructions", "wait 500\nkey Space\nwait 3500\nkey F4\nwait 3500\n"},
    {"instructions_page2", "wait 500\nkey Space\nwait 3500\nkey F4\nwait 3500\nkey Space\nwait 3500\n"},
    // P in a stage: the wipe takes 1.5 s, then the pause picture fades in.
    {"pause", "wait 500\nkey Space\nwait 3500\nkey F1\nwait 3500\nkey p\nwait 4000\n"},
};

std::vector<uint8_t> png_rgb(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (image.width != 320 || image.height != 200 || !png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    return pixels;
}

class GalleryShowsTheGame : public testing::TestWithParam<ShownScreen> {};

TEST_P(GalleryShowsTheGame, ScreenEqualsTheGamesShot)
{
    const ArtOfData art;
    ASSERT_EQ(art.error, "");
    const ScreenPreview* preview = art.screen(GetParam().preview);
    ASSERT_NE(preview, nullptr) << GetParam().preview;

    const auto dir = test_directory();
    const ExeResult run = run_dorvane(dir, "", std::string(GetParam().script) + "shot screen.png\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<uint8_t> shot = png_rgb((dir / "screen.png").string());
    ASSERT_EQ(shot.size(), size_t{64000 * 3});

    const std::vector<uint8_t> rgb = vga_palette_to_rgb8(std::span<const uint8_t>(art.sources.palette.data(), 768));
    int differing = 0, first = -1;
    for (int i = 0; i < 64000; ++i) {
        const uint8_t c = preview->shown[i];
        const bool same =
            shot[3 * i] == rgb[3 * c] && shot[3 * i + 1] == rgb[3 * c + 1] && shot[3 * i + 2] == rgb[3 * c + 2];
        if (!same && first < 0)
            first = i;
        differing += !same;
    }
    EXPECT_EQ(differing, 0) << "first at (" << first % 320 << ", " << first / 320 << ")";
}

INSTANTIATE_TEST_SUITE_P(Screens, GalleryShowsTheGame, testing::ValuesIn(SCREENS),
                         [](const auto& info) { return case_name(info.param.preview); });

}  // namespace
