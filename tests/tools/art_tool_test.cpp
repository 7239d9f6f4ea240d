// The art generators refuse bad sources with one line on stderr and exit
// code 2, and name the file and line at fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "png_io.h"

namespace {

namespace fs = std::filesystem;

// Runs the asset tool as a child process on small, mostly damaged inputs and judges it by its exit
// code, its messages and the files it leaves. The fixture builds a scratch directory with copies
// of three art sources before a test and deletes it afterwards. A test changes or adds a source
// there and calls run_tool, which sends both output streams into files in that directory and hands
// them back with the exit code as a ToolRun. The gallery test reads the source tree's data
// directory instead of the copies.
struct ToolRun {
    int exit_code;
    std::string stderr_text;
    std::string stdout_text;
};

std::string whole_file(const fs::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ToolRun run_tool(const std::string& args, const fs::path& dir)
{
    const fs::path err = dir / "stderr.txt", out = dir / "stdout.txt";
    const std::string command =
        std::string(DORVANE_ASSET_TOOL) + " " + args + " 2>" + err.string() + " >" + out.string();
    // The shell started here does the redirections and returns once the tool has ended, so both
    // capture files are complete when they are read below.
    const int status = std::system(command.c_str());
    // An exit code exists only after a normal exit. A tool killed by a signal gives -1, which
    // matches neither the 0 nor the 2 the tests ask for.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, whole_file(err), whole_file(out)};
}

class ArtTool : public testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
            ("dorvane_art_" + std::to_string(::getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "art");
        for (const char* f : {"display_font.txt", "small_font.txt", "stones.txt"})
            fs::copy_file(fs::path(DORVANE_SOURCE_DIR) / "data/art" / f, dir / "art" / f);
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    static int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }
    fs::path dir;
};

TEST_F(ArtTool, RefusesAPaletteComponentAboveSixBitsNamingTheLine)
{
    write(dir / "p.txt", "set 0 0 0 0\nramp 1 255 0 0 0 63 63 63\nset 7 64 0 0\n");
    const ToolRun r = run_tool("palette " + (dir / "p.txt").string() + " " + (dir / "out").string(), dir);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(lines(r.stderr_text), 1) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find(":3:"), std::string::npos) << r.stderr_text;
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST_F(ArtTool, RefusesAPaletteWithAnUndefinedColour)
{
    // The ramp stops at 254, so entry 255 is the one without a colour, and the message has to
    // contain that number.
    write(dir / "p.txt", "set 0 0 0 0\nramp 1 254 0 0 0 63 63 63\n");
    const ToolRun r = run_tool("palette " + (dir / "p.txt").string() + " " + (dir / "out").string(), dir);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.stderr_text.find("255"), std::string::npos) << r.stderr_text;
}

TEST_F(ArtTool, RefusesAStonePictureWithAnUnknownInk)
{
    // Appending keeps the valid pictures ahead of the broken one, so the refusal must come from
    // the ink Z. The leading newline separates the new picture from the last line of the file.
    std::ofstream(dir / "art/stones.txt", std::ios::app) << "\npicture broken\n..Z..\n";
    const ToolRun r = run_tool("stones " + (dir / "art").string() + " " + (dir / "out").string(), dir);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(lines(r.stderr_text), 1) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("unknown ink"), std::string::npos) << r.stderr_text;
}

TEST_F(ArtTool, RefusesAMissingFontAndAnUnknownPicture)
{
    fs::remove(dir / "art/display_font.txt");
    ToolRun r = run_tool("picture title " + (dir / "art").string() + " " + (dir / "out").string(), dir);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(lines(r.stderr_text), 1) << r.stderr_text;
    r = run_tool("picture sunset " + (dir / "art").string() + " " + (dir / "out").string(), dir);
    EXPECT_EQ(r.exit_code, 2);
}

TEST_F(ArtTool, GalleryWritesEveryReviewPicture)
{
    const ToolRun r =
        run_tool("gallery " + (dir / "gallery").string() + " " + std::string(DORVANE_SOURCE_DIR) + "/data", dir);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    for (const char* f : {"title.png",
                          "menu.png",
                          "scroll.png",
                          "highscore.png",
                          "pause.png",
                          "game-over.png",
                          "instructions.png",
                          "stones.png",
                          "stones_x3.png",
                          "board_background.png",
                          "fonts_x3.png",
                          "review_sheet.png",
                          "screen_menu_x2.png",
                          "screen_instructions_x2.png",
                          "screen_play_x2.png",
                          "screen_memory_x2.png",
                          "screen_out_of_time_x2.png",
                          "screen_stage_completed_x2.png",
                          "screen_password_x2.png",
                          "screen_game_over_x2.png"})
        EXPECT_TRUE(fs::exists(dir / "gallery" / f)) << f;
    // A stage through the window's two scalers, side by side at 960 x 720:
    // nearest-neighbour shows only the palette's colours, sharp blends two
    // at its seams.
    PngImage play, scalers;
    std::string error;
    ASSERT_TRUE(read_png((dir / "gallery" / "screen_play_x2.png").c_str(), play, error)) << error;
    ASSERT_TRUE(read_png((dir / "gallery" / "scalers_play_960x720.png").c_str(), scalers, error)) << error;
    ASSERT_EQ(scalers.width, 2u * 960 + 16);
    ASSERT_EQ(scalers.height, 720u);
    std::set<uint32_t> palette;
    for (uint8_t index : play.pixels)
        palette.insert(play.palette[index * 3u] << 16 | play.palette[index * 3u + 1] << 8 |
                       play.palette[index * 3u + 2]);
    size_t blended[2] = {0, 0};
    for (uint32_t y = 0; y < scalers.height; ++y)
        for (uint32_t half = 0; half < 2; ++half)
            for (uint32_t x = half * (960 + 16); x < half * (960 + 16) + 960; ++x) {
                const uint8_t* p = &scalers.pixels[(static_cast<size_t>(y) * scalers.width + x) * 3];
                blended[half] += palette.count(p[0] << 16 | p[1] << 8 | p[2]) == 0;
            }
    EXPECT_GT(blended[0], 0u) << "sharp";
    EXPECT_EQ(blended[1], 0u) << "nearest";
    // The review figures follow, one a line, each with its stable key.
    for (const char* key : {"parchment.out_of_time.fill", "text.navy", "text.slate", "text.play_bar", "layer.step.top",
                            "mark.bottom", "menu.colour0", "faces.numeral", "font.play.I_l", "back.felt"})
        EXPECT_NE(r.stdout_text.find(std::string(key) + " "), std::string::npos) << key;
}

}  // namespace
