// The asset tool's enlarge-shot command: a 320 x 200 capture becomes the
// 960 x 720 screenshot of the software centre, pixel for pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "png_io.h"
#include "tests/support/exe_runner.h"

namespace {

namespace fs = std::filesystem;

int enlarge(const fs::path& dir, const std::string& in, const std::string& out)
{
    const std::string command = "'" DORVANE_ASSET_TOOL "' enlarge-shot '" + (dir / in).string() + "' '" +
        (dir / out).string() + "' 2>'" + (dir / "err.txt").string() + "'";
    return WEXITSTATUS(std::system(command.c_str()));
}

// A screen whose every pixel tells where it came from: red the column's low
// byte, green the row, blue the column's high bit.
std::vector<uint8_t> coordinate_screen()
{
    std::vector<uint8_t> rgb(320 * 200 * 3);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t* p = &rgb[(y * 320 + x) * 3];
            // A column needs more than one byte: column 300 is stored as red 44 and blue 1. Rows
            // end at 199 and fit into green alone.
            p[0] = static_cast<uint8_t>(x & 0xFF);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x >> 8);
        }
    return rgb;
}

TEST(EnlargeShot, EveryPixelShowsItsSourcePixelTripledAcrossAndStretchedDown)
{
    const fs::path dir = test_directory();
    std::string error;
    ASSERT_TRUE(write_png_rgb((dir / "screen.png").c_str(), 320, 200, coordinate_screen(), error)) << error;
    ASSERT_EQ(enlarge(dir, "screen.png", "shot.png"), 0) << read_text_file(dir / "err.txt");
    PngImage shot;
    ASSERT_TRUE(read_png((dir / "shot.png").c_str(), shot, error)) << error;
    ASSERT_EQ(shot.width, 960u);
    ASSERT_EQ(shot.height, 720u);
    int wrong = 0;
    std::vector<int> rows_per_source(200, 0);
    for (uint32_t y = 0; y < 720; ++y) {
        for (uint32_t x = 0; x < 960; ++x) {
            const uint8_t* p = &shot.pixels[(y * 960 + x) * 3];
            const uint32_t source_x = p[0] | p[2] << 8;
            // Three output columns share a source column, and the row is rounded down: output rows
            // 0 to 3 show row 0, 4 to 7 row 1, and 8 to 10 row 2. Wrong pixels are counted, so a
            // bad picture gives one failure instead of up to 691200.
            wrong += source_x != x / 3 || p[1] != y * 200 / 720;
        }
        // Green of the row's first pixel is the number of the source row shown.
        ++rows_per_source[shot.pixels[y * 960 * 3 + 1]];
    }
    EXPECT_EQ(wrong, 0);
    // Every row of the screen is shown, 3 or 4 times: none is lost.
    for (int row = 0; row < 200; ++row)
        EXPECT_TRUE(rows_per_source[row] == 3 || rows_per_source[row] == 4) << row;
}

TEST(EnlargeShot, AnIndexedScreenIsShownThroughItsPalette)
{
    const fs::path dir = test_directory();
    std::vector<uint8_t> pixels(320 * 200);
    // The width is even, so rows start with entry 0 and alternate across.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i % 2);
    const std::vector<uint8_t> palette = {10, 20, 30, 200, 150, 100};
    std::string error;
    ASSERT_TRUE(write_png_indexed((dir / "screen.png").c_str(), 320, 200, pixels, palette, error)) << error;
    ASSERT_EQ(enlarge(dir, "screen.png", "shot.png"), 0) << read_text_file(dir / "err.txt");
    PngImage shot;
    ASSERT_TRUE(read_png((dir / "shot.png").c_str(), shot, error)) << error;
    // The byte offsets below rely on three bytes a pixel, so an indexed result must stop the test
    // here.
    ASSERT_FALSE(shot.indexed);
    // Output pixels 0 to 2 come from screen pixel 0 (entry 0), 3 to 5 from pixel 1 (entry 1).
    EXPECT_EQ(std::vector<uint8_t>(shot.pixels.begin(), shot.pixels.begin() + 3), (std::vector<uint8_t>{10, 20, 30}));
    // Byte 9 is the start of output pixel 3, the first one that comes from screen pixel 1.
    EXPECT_EQ(std::vector<uint8_t>(shot.pixels.begin() + 9, shot.pixels.begin() + 12),
              (std::vector<uint8_t>{200, 150, 100}));
}

TEST(EnlargeShot, RefusesWhatIsNotAScreenWithOneLine)
{
    const fs::path dir = test_directory();
    std::string error;
    ASSERT_TRUE(write_png_rgb((dir / "small.png").c_str(), 160, 100, std::vector<uint8_t>(160 * 100 * 3, 7), error));
    std::ofstream(dir / "text.png") << "not a picture";
    struct Case {
        const char* in;
        const char* why;
    };
    for (const Case& c :
         {Case{"small.png", "another size"}, Case{"text.png", "no PNG"}, Case{"missing.png", "no file"}}) {
        EXPECT_EQ(enlarge(dir, c.in, "out.png"), 2) << c.why;
        EXPECT_EQ(count_lines(read_text_file(dir / "err.txt")), 1) << c.why;
        EXPECT_FALSE(fs::exists(dir / "out.png")) << c.why;
    }
}

}  // namespace
