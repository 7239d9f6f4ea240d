// Installing like any Linux game: `cmake --install` of this very build tree
// into a fresh prefix, then the desktop's own tools look at what arrived.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "png_io.h"
#include "tests/support/exe_runner.h"

namespace {

namespace fs = std::filesystem;

// The sizes double as directory names in icon_path(), so each one must match a size that the build
// installs.
constexpr int ICON_SIZES[] = {16, 32, 48, 64, 128, 256};
constexpr int ICON_HEAP_PX = 32;  // the icon's heap is drawn on 32 x 32 and scaled

struct Shell {
    // Stays -1 for a command that did not exit by itself, for example one ended by a signal.
    int exit_code = -1;
    std::string out;
    std::string err;
};

Shell shell(const fs::path& dir, const std::string& command)
{
    const std::string line = "cd '" + dir.string() + "' && (" + command + ") >shell.out 2>shell.err";
    const int status = std::system(line.c_str());
    Shell result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_text_file(dir / "shell.out");
    result.err = read_text_file(dir / "shell.err");
    return result;
}

// Follows the icon theme layout: size 48 gives share/icons/hicolor/48x48/apps/dorvane.png under
// the prefix.
fs::path icon_path(const fs::path& prefix, int size)
{
    const std::string dim = std::to_string(size) + "x" + std::to_string(size);
    return prefix / "share/icons/hicolor" / dim / "apps/dorvane.png";
}

class Installed : public ::testing::Test {
protected:
    // One installation serves every test of the suite.
    static void SetUpTestSuite()
    {
        dir_ = new fs::path(fs::path(::testing::TempDir()) / "dorvane" / ("install." + std::to_string(::getpid())));
        fs::remove_all(*dir_);
        fs::create_directories(*dir_);
        prefix_ = new fs::path(*dir_ / "prefix");
        install_ =
            new Shell(shell(*dir_, "cmake --install '" DORVANE_BUILD_DIR "' --prefix '" + prefix_->string() + "'"));
    }
    static void TearDownTestSuite()
    {
        fs::remove_all(*dir_);
        delete dir_;
        delete prefix_;
        delete install_;
    }
    void SetUp() override { ASSERT_EQ(install_->exit_code, 0) << install_->out << install_->err; }

    // The suite owns these three from SetUpTestSuite() to TearDownTestSuite(). The tests share the
    // installed tree and leave the prefix as they found it.
    static fs::path* dir_;
    static fs::path* prefix_;
    static Shell* install_;
};
fs::path* Installed::dir_ = nullptr;
fs::path* Installed::prefix_ = nullptr;
Shell* Installed::install_ = nullptr;

TEST_F(Installed, PlacesTheGameItsDesktopEntryManPageAndIcons)
{
    const fs::path game = *prefix_ / "bin/dorvane";
    ASSERT_TRUE(fs::is_regular_file(game));
    EXPECT_NE(fs::status(game).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_TRUE(fs::is_regular_file(*prefix_ / "share/applications/dorvane.desktop"));
    EXPECT_TRUE(fs::is_regular_file(*prefix_ / "share/man/man6/dorvane.6"));
    for (int size : ICON_SIZES)
        EXPECT_TRUE(fs::is_regular_file(icon_path(*prefix_, size))) << size;

    const Shell version = shell(*dir_, "'" + game.string() + "' --version");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "dorvane 1.0.0\n");
}

TEST_F(Installed, DesktopEntryValidatesAndNamesTheInstalledIconAndGame)
{
    const fs::path entry = *prefix_ / "share/applications/dorvane.desktop";
    const Shell check = shell(*dir_, "desktop-file-validate '" + entry.string() + "'");
    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
    // The validator can print warnings and still exit with 0, so both streams must be empty as
    // well.
    EXPECT_EQ(check.out + check.err, "");
    const std::string text = read_text_file(entry);
    // The newlines on both sides make this a match of the whole line. The Exec check leaves the
    // end open, because arguments follow the program's name.
    EXPECT_NE(text.find("\nIcon=dorvane\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=dorvane"), std::string::npos);
}

// The menu entry's own command, as a desktop runs it (the Exec line's words,
// the game found in the prefix): FM music is on, and the table it saves
// lands in $XDG_DATA_HOME/dorvane/, nothing where it was started.
TEST_F(Installed, TheMenuEntrysCommandPlaysMusicAndKeepsTheTableInTheDataDirectory)
{
    const std::string entry = read_text_file(*prefix_ / "share/applications/dorvane.desktop");
    const auto at = entry.find("\nExec=");
    ASSERT_NE(at, std::string::npos);
    std::string exec = entry.substr(at + 6, entry.find('\n', at + 6) - at - 6);
    ASSERT_EQ(exec.rfind("dorvane ", 0), 0u) << exec;
    exec.replace(0, std::string("dorvane").size(), "'" + (*prefix_ / "bin/dorvane").string() + "'");

    const fs::path run = *dir_ / "menu-entry";
    fs::remove_all(run);
    fs::create_directories(run / "start");
    std::ofstream(run / "save.script")
        << "wait 100\nkey Space\nwait 3000\nstate ../menu.json\nkey F3\nwait 3000\nkey S\nwait 500\n";
    const Shell game =
        shell(run / "start",
              "env XDG_DATA_HOME='" + (run / "data").string() + "' " + exec + " --headless --script ../save.script");
    ASSERT_EQ(game.exit_code, 0) << exec << "\n" << game.err;
    const std::string state = read_text_file(run / "menu.json");
    EXPECT_NE(state.find("\"fm_available\":1"), std::string::npos) << state;
    EXPECT_NE(state.find("\"music_on\":1"), std::string::npos) << state;
    EXPECT_EQ(fs::file_size(run / "data/dorvane/dorvane.hsc"), 200u);
    EXPECT_FALSE(fs::exists(run / "start/dorvane.hsc"));
}

TEST_F(Installed, ManPageRendersWithoutWarningsAndCoversHelpKeysAndFiles)
{
    const fs::path page = *prefix_ / "share/man/man6/dorvane.6";
    Shell man = shell(*dir_, "MANWIDTH=80 LC_ALL=C.UTF-8 man -P cat --warnings -l '" + page.string() + "'");
    ASSERT_EQ(man.exit_code, 0) << man.err;
    EXPECT_EQ(man.err, "");
    // Wide lines and single spaces, so that no name is split by the filling.
    man = shell(*dir_, "MANWIDTH=1000 LC_ALL=C.UTF-8 man -P cat -l '" + page.string() + "'");
    man.out = std::regex_replace(man.out, std::regex("[ \\t]+"), " ");
    for (const char* section : {"NAME", "SYNOPSIS", "OPTIONS", "KEYS", "FILES", "EXIT STATUS"})
        EXPECT_NE(man.out.find(std::string("\n") + section + "\n"), std::string::npos) << section;

    // Every option --help names is in the page.
    const Shell help = shell(*dir_, "'" + (*prefix_ / "bin/dorvane").string() + "' --help");
    ASSERT_EQ(help.exit_code, 0);
    const std::regex option("--[a-z][a-z-]*");
    std::set<std::string> options;
    for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option); it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    EXPECT_GE(options.size(), 10u);
    for (const std::string& name : options)
        EXPECT_NE(man.out.find(name), std::string::npos) << name << " is missing from the man page";

    for (const char* key : {"F1", "F2", "F3", "F4", "F5", "F10", "Alt-S", "Alt-X", "Backspace", "Space", "Enter",
                            "Alt-Enter", "dorvane.hsc", "current directory"})
        EXPECT_NE(man.out.find(key), std::string::npos) << key;
}

// The software centre's listing: it validates offline, names the installed
// menu entry, the version and the controls, and each screenshot it lists is
// one the build took from the game, of the size the listing gives.
TEST_F(Installed, SoftwareCentreListingValidatesAndListsTheBuildsScreenshots)
{
    const fs::path dir = *prefix_ / "share/metainfo";
    ASSERT_TRUE(fs::is_directory(dir));
    std::vector<fs::path> listings;
    for (const auto& entry : fs::directory_iterator(dir))
        listings.push_back(entry.path());
    ASSERT_EQ(listings.size(), 1u);
    const fs::path listing = listings[0];
    EXPECT_TRUE(listing.filename().string().ends_with(".metainfo.xml")) << listing;

    const Shell check = shell(*dir_, "appstreamcli validate --no-net '" + listing.string() + "'");
    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;

    const std::string text = read_text_file(listing);
    for (const char* part :
         {"<launchable type=\"desktop-id\">dorvane.desktop</launchable>", "<release version=\"1.0.0\" date=\"",
          "<content_rating type=\"oars-1.1\"", "<control>keyboard</control>", "<control>pointing</control>",
          "<control>gamepad</control>", "<binary>dorvane</binary>", "Game A", "Game B", "joker", "three straight",
          "memory", "layers"})
        EXPECT_NE(text.find(part), std::string::npos) << part;

    const std::regex image(
        "<image type=\"source\" width=\"([0-9]+)\" height=\"([0-9]+)\">https://[^<]*/"
        "([a-z]+\\.png)</image>");
    std::set<std::string> names;
    std::set<std::vector<uint8_t>> pictures;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), image); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[3];
        names.insert(name);
        PngImage shot;
        std::string error;
        const fs::path path = fs::path(DORVANE_BUILD_DIR) / "dist/screenshots" / name;
        ASSERT_TRUE(read_png(path.c_str(), shot, error)) << name << ": " << error;
        EXPECT_EQ(std::to_string(shot.width), (*it)[1].str()) << name;
        EXPECT_EQ(std::to_string(shot.height), (*it)[2].str()) << name;
        std::set<uint32_t> colours;
        for (size_t i = 0; i + 2 < shot.pixels.size(); i += 3)
            colours.insert(shot.pixels[i] << 16 | shot.pixels[i + 1] << 8 | shot.pixels[i + 2]);
        EXPECT_GT(colours.size(), 16u) << name << " is not a picture of the game";
        pictures.insert(shot.pixels);
    }
    EXPECT_GE(names.size(), 3u);
    EXPECT_EQ(pictures.size(), names.size()) << "two screenshots show the same screen";
}

TEST_F(Installed, IconsAreRgbaPngsOfTheirSizes)
{
    for (int size : ICON_SIZES) {
        const fs::path path = icon_path(*prefix_, size);
        PngImage image;
        std::string error;
        ASSERT_TRUE(read_png(path.c_str(), image, error)) << size << ": " << error;
        EXPECT_EQ(image.width, static_cast<uint32_t>(size));
        EXPECT_EQ(image.height, static_cast<uint32_t>(size));
        // Colour type 6 (RGBA) in the header: the heap stands on a clear ground.
        const std::string bytes = read_text_file(path);
        // In a PNG the 8-byte signature, the header chunk's length and type, width, height and bit
        // depth fill bytes 0 to 24, so the colour type is byte 25. It is read from the file
        // because the decoded pixels have three bytes each and carry no alpha.
        ASSERT_GT(bytes.size(), 26u);
        EXPECT_EQ(bytes[25], 6) << size;
        // Stones with faces, not a flat block: many colours.
        std::set<uint32_t> colours;
        for (size_t i = 0; i + 2 < image.pixels.size(); i += 3)
            colours.insert(image.pixels[i] << 16 | image.pixels[i + 1] << 8 | image.pixels[i + 2]);
        EXPECT_GT(colours.size(), 12u) << size;
    }
}

// Multiples of the heap's 32 pixels are the heap scaled by whole pixels:
// every square of size / 32 pixels is one colour, so nothing is blurred.
TEST_F(Installed, LargeIconsAreScaledByWholePixels)
{
    for (int size : {64, 128, 256}) {
        PngImage image;
        std::string error;
        ASSERT_TRUE(read_png(icon_path(*prefix_, size).c_str(), image, error)) << error;
        const int scale = size / ICON_HEAP_PX;
        int mixed = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                for (int c = 0; c < 3; ++c)
                    mixed += image.pixels[(y * size + x) * 3 + c] !=
                        image.pixels[((y / scale * scale) * size + x / scale * scale) * 3 + c];
        EXPECT_EQ(mixed, 0) << size;
    }
}

}  // namespace
