// The asset tool's icon command: sizes it draws and sizes it refuses.
#include <gtest/gtest.h>

#include <string>

#include "png_io.h"
#include "tests/support/exe_runner.h"

namespace {

std::string icon_command(const std::filesystem::path& dir, const std::string& size, const std::string& out)
{
    return "'" DORVANE_ASSET_TOOL "' icon " + size +
        " '" DORVANE_SOURCE_DIR "/data/art' '" DORVANE_SOURCE_DIR "/data/palette/palette.txt' '" +
        (dir / out).string() + "' 2>'" + (dir / "err.txt").string() + "'";
}

TEST(IconCommand, RefusesSizesThatCannotBeDrawnCrisplyWithOneLine)
{
    const auto dir = test_directory();
    // 8, 20 and 33 are no multiples of 16, while 2048 is one and so is refused for being too
    // large. "32px" checks that a number with text behind it is not read as 32.
    for (const char* size : {"0", "8", "20", "33", "-32", "32px", "", "2048"}) {
        // The quotes keep the empty size as an argument of its own; without them the shell would
        // drop it and the art directory would take its place.
        const int status = std::system(icon_command(dir, std::string("'") + size + "'", "x.png").c_str());
        EXPECT_EQ(WEXITSTATUS(status), 2) << size;
        EXPECT_EQ(count_lines(read_text_file(dir / "err.txt")), 1) << size;
        EXPECT_FALSE(std::filesystem::exists(dir / "x.png")) << size;
    }
}

TEST(IconCommand, DrawsHalfAndWholeMultiplesOfTheHeap)
{
    const auto dir = test_directory();
    // All four are multiples of 16: 1, 3, 6 and 32 times.
    for (int size : {16, 48, 96, 512}) {
        const std::string name = std::to_string(size) + ".png";
        ASSERT_EQ(std::system(icon_command(dir, std::to_string(size), name).c_str()), 0) << size;
        PngImage image;
        std::string error;
        ASSERT_TRUE(read_png((dir / name).c_str(), image, error)) << error;
        EXPECT_EQ(image.width, static_cast<uint32_t>(size));
        EXPECT_EQ(image.height, static_cast<uint32_t>(size));
    }
}

TEST(IconCommand, AMissingArtDirectoryIsOneLineAndExitTwo)
{
    const auto dir = test_directory();
    const std::string command = "'" DORVANE_ASSET_TOOL "' icon 32 '" + (dir / "none").string() +
        "' '" DORVANE_SOURCE_DIR "/data/palette/palette.txt' '" + (dir / "x.png").string() + "' 2>'" +
        (dir / "err.txt").string() + "'";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 2);
    EXPECT_EQ(count_lines(read_text_file(dir / "err.txt")), 1);
}

}  // namespace
