// The font-block command: our font sources compile into the exact layout,
// and broken sources are refused with one line and exit code 2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "gfx/font_block.h"

namespace {

// Compiles three font sources, menu, play and initials, into one block through the asset tool's
// command line, then checks the block's size or the refusal. Good inputs come straight from the
// source tree, while broken ones are made by cutting or extending the text of those files and
// writing it to temporary paths. run_font_block joins the two halves: it runs the command, returns
// the exit code and fills the caller's error string with what the tool wrote to stderr. Temporary
// names carry the process id, so parallel test processes do not overwrite each other.
std::string temp_path(const std::string& name)
{
    return std::string(::testing::TempDir()) + "dorvane_font_block_" + std::to_string(getpid()) + "_" + name;
}

std::string source(const char* name)
{
    return std::string(DORVANE_SOURCE_DIR) + "/data/fonts/" + name;
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

int run_font_block(const std::string& menu, const std::string& play, const std::string& initials,
                   const std::string& out, std::string& error)
{
    const std::string err = temp_path("err");
    const std::string cmd =
        std::string(DORVANE_ASSET_TOOL) + " font-block " + menu + " " + play + " " + initials + " " + out + " 2>" + err;
    const int status = std::system(cmd.c_str());
    error = read_text(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FontBlockTool, OurSourcesCompileTo7152Bytes)
{
    std::string error;
    const std::string out = temp_path("block");
    ASSERT_EQ(run_font_block(source("menu_font.txt"), source("play_font.txt"), source("initials.txt"), out, error), 0)
        << error;
    EXPECT_EQ(read_text(out).size(), FONT_BLOCK_BYTES);
}

TEST(FontBlockTool, BrokenSourcesAreRefusedWithOneLine)
{
    const std::string menu = read_text(source("menu_font.txt"));
    const std::string initials = read_text(source("initials.txt"));
    // A font without its "Z", with a foreign character, with a glyph given
    // twice, and initials without "T".
    const size_t z = menu.find("glyph Z");
    // Joins the text before "glyph Z" to the text from "glyph a" on. Whatever stands between the
    // two goes as well, so the cut relies on Z being the last glyph before a in the source.
    const std::string without_z = menu.substr(0, z) + menu.substr(menu.find("glyph a"));
    const size_t t = initials.find("glyph T");
    // Drops everything from "glyph T" up to "glyph Y" in the same way, so Y must come after T in
    // the initials file.
    const std::string without_t = initials.substr(0, t) + initials.substr(initials.find("glyph Y"));
    const struct {
        const char* name;
        std::string menu, initials;
        const char* message;
    } cases[] = {
        {"missing glyph", without_z, initials, "no glyph for 'Z'"},
        {"foreign glyph", menu + "glyph ?\n|00|\n", initials, "is not one of the font's characters"},
        {"twice", menu + "glyph A\n|00|\n", initials, "is given twice"},
        {"missing initial", menu, without_t, "missing initial T"},
        {"too narrow", menu.substr(0, z) + "glyph Z\n|0|\n" + menu.substr(menu.find("glyph a")), initials,
         "is 1 wide, glyphs are 2 to 8"},
    };
    for (const auto& c : cases) {
        const std::string m = temp_path("menu.txt"), i = temp_path("initials.txt");
        // The unnamed stream is closed at the end of its statement, so the file is fully written
        // before the tool opens it.
        std::ofstream(m) << c.menu;
        std::ofstream(i) << c.initials;
        std::string error;
        EXPECT_EQ(run_font_block(m, source("play_font.txt"), i, temp_path("out"), error), 2) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << c.name;
    }
}

TEST(FontBlockTool, AFontLargerThanItsAreaIsRefused)
{
    std::string error;
    std::string heavy;
    // Make every play glyph a full 8 x 9 block: far beyond 2512 bytes.
    heavy += "colour 7 87\n";
    // Each character of the set gets a glyph, so the font is complete and the tool cannot refuse
    // it for a missing one before it comes to the size.
    for (char ch : FONT_CHARACTER_SET) {
        heavy += std::string("glyph ") + ch + "\n";
        for (int r = 0; r < 9; ++r)
            heavy += "|77777777|\n";
    }
    const std::string p = temp_path("heavy.txt");
    std::ofstream(p) << heavy;
    EXPECT_EQ(run_font_block(source("menu_font.txt"), p, source("initials.txt"), temp_path("out2"), error), 2);
    // Exit code 2 alone would also fit a syntax error in the generated text; the message shows
    // that the size was the reason.
    EXPECT_NE(error.find("its area holds 2512"), std::string::npos) << error;
}

}  // namespace
