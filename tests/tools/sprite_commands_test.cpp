// The sprite, pixel-block and sprite-block commands of the asset compiler.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "gfx/sprite_block.h"
#include "tools/assets/png_io.h"
#include "tools/assets/sprite_text.h"

namespace {

// Runs the asset tool's picture commands through the shell and checks exit code, stderr and output
// bytes. The tests write small inputs under temp_path, call run_tool and read the result back;
// expected sprites come from the same encode_sprite the library offers, so they check the
// command's reading of picture and options and not the packing itself. Names carry the process id,
// and a name used twice in one process means the same file, which is overwritten.
std::string temp_path(const std::string& name)
{
    return std::string(::testing::TempDir()) + "dorvane_sprite_cmd_" + std::to_string(getpid()) + "_" + name;
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::vector<uint8_t> read_bytes(const std::string& path)
{
    const std::string text = read_text(path);
    return {text.begin(), text.end()};
}

// args goes to the shell unquoted, so the paths in it must hold no spaces. error is replaced on
// each call, also on success, and -1 means the tool did not exit normally.
int run_tool(const std::string& args, std::string& error)
{
    const std::string err = temp_path("err");
    const int status = std::system((std::string(DORVANE_ASSET_TOOL) + " " + args + " 2>" + err).c_str());
    error = read_text(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A 5 x 4 indexed picture whose index 0 and 7 pixels can stand for transparency.
const std::vector<uint8_t> PIXELS = {
    0, 1, 2, 0, 7, 3, 0, 7, 4, 5, 7, 7, 0, 6, 0, 8, 9, 10, 0, 11,
};

std::string indexed_png()
{
    const std::string path = temp_path("in.png");
    // 256 identical RGB entries: the indices alone tell the pixels apart, so a tool that went by
    // colour would fail the comparison.
    std::vector<uint8_t> palette(768, 40);
    std::string error;
    // EXPECT and not ASSERT, because ASSERT can only be used in functions returning void.
    EXPECT_TRUE(write_png_indexed(path.c_str(), 5, 4, PIXELS, palette, error)) << error;
    return path;
}

// Transparent pixels become -1, which no index from 0 to 255 can equal; this is why the pixels are
// widened to 16 bits.
std::vector<uint8_t> expected_sprite(int16_t origin, uint8_t transparent)
{
    std::vector<int16_t> px;
    for (uint8_t p : PIXELS)
        px.push_back(p == transparent ? int16_t{-1} : int16_t{p});
    return encode_sprite(origin, 5, 4, px);
}

TEST(SpriteCommand, PacksAnIndexedPngWithItsOriginAndTransparentIndex)
{
    const std::string png = indexed_png(), out = temp_path("sprite");
    std::string error;
    ASSERT_EQ(run_tool("sprite " + png + " " + out, error), 0) << error;
    // Without options the origin is 0 and index 0 is transparent. With 7 instead, the zeros become
    // opaque pixels that must be stored.
    EXPECT_EQ(read_bytes(out), expected_sprite(0, 0));
    ASSERT_EQ(run_tool("sprite " + png + " " + out + " --origin 1284 --transparent 7", error), 0) << error;
    EXPECT_EQ(read_bytes(out), expected_sprite(1284, 7));
}

TEST(SpriteCommand, RefusesBadArgumentsAndForeignFilesWithOneLine)
{
    const std::string png = indexed_png(), out = temp_path("sprite");
    const std::string rgb = temp_path("rgb.png");
    std::string error;
    ASSERT_TRUE(write_png_rgb(rgb.c_str(), 1, 1, std::vector<uint8_t>{1, 2, 3}, error));
    const std::string foreign = temp_path("foreign.png");
    std::ofstream(foreign) << "not a picture";
    for (const std::string& args :
         {"sprite " + png, "sprite " + png + " " + out + " --origin x",
          "sprite " + png + " " + out + " --transparent 256", "sprite " + rgb + " " + out,
          "sprite " + foreign + " " + out, "pixel-block " + foreign + " " + out, "pixel-block " + png}) {
        EXPECT_EQ(run_tool(args, error), 2) << args;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << args << ": " << error;
    }
}

TEST(PixelBlockCommand, WritesHeightWidthAndTheRows)
{
    const std::string png = indexed_png(), out = temp_path("block");
    std::string error;
    ASSERT_EQ(run_tool("pixel-block " + png + " " + out, error), 0) << error;
    // Height 4 and width 5 as 16-bit values, low byte first, then the 20 pixels unpacked with no
    // index treated as transparent: 24 bytes.
    std::vector<uint8_t> expect = {4, 0, 5, 0};
    expect.insert(expect.end(), PIXELS.begin(), PIXELS.end());
    EXPECT_EQ(read_bytes(out), expect);
}

TEST(SpriteBlockCommand, RefusesASpriteThatDoesNotFitItsSlot)
{
    std::string text = read_text(std::string(DORVANE_SOURCE_DIR) + "/data/sprites/pointer_and_dots.txt");
    // One more opaque pixel in the last shadow makes it 53 bytes.
    const size_t last = text.rfind("|...SSSSS.|");
    ASSERT_NE(last, std::string::npos);
    text.replace(last, 11, "|...SSSSSS|");
    const std::string src = temp_path("sprites.txt"), out = temp_path("sb");
    std::ofstream(src) << text;
    std::string error;
    EXPECT_EQ(run_tool("sprite-block " + src + " " + out, error), 2);
    EXPECT_NE(error.find("'shadow2' is 9 x 8, origin 1284, 53 bytes"), std::string::npos) << error;
    ASSERT_EQ(run_tool("sprite-block " + std::string(DORVANE_SOURCE_DIR) + "/data/sprites/pointer_and_dots.txt " + out,
                       error),
              0)
        << error;
    EXPECT_EQ(read_bytes(out).size(), SPRITE_BLOCK_BYTES);
}

}  // namespace
