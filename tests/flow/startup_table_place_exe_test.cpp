// Where the game keeps its highscore table, as a player starts it: from a
// shell, dorvane.hsc in the current directory; from the menu entry
// (--desktop), dorvane.hsc in the player's data directory, whose directory
// is made by the first save and never before; --hsc wins over both.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/exe_runner.h"

namespace {

namespace fs = std::filesystem;

// Shows the highscores, saves them with S, leaves.
constexpr const char* SAVE_SCRIPT = "wait 100\nkey Space\nwait 3000\nkey F3\nwait 3000\nkey S\nwait 500\n";
// Reaches the menu and looks at the state, saving nothing.
constexpr const char* LOOK_SCRIPT = "wait 100\nkey Space\nwait 3000\nstate s.json\n";

// The headless game in DIR/start with the environment given (VAR=VALUE, or
// -VAR to unset it) and the arguments.
ExeResult run_in(const fs::path& dir, const std::vector<std::string>& environment, const std::string& args,
                 const char* script)
{
    const fs::path start = dir / "start";
    fs::create_directories(start);
    std::ofstream(dir / "script.txt") << script;
    std::string command = "cd '" + start.string() + "' && env";
    for (const std::string& entry : environment)
        command += entry[0] == '-' ? " -u " + entry.substr(1) : " '" + entry + "'";
    command += " '" DORVANE_EXE "' --headless --seed 3 --script '" + (dir / "script.txt").string() + "' " + args +
        " >'" + (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    ExeResult result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = read_text_file(dir / "err.txt");
    return result;
}

// Every file under DIR, relative to it.
std::vector<std::string> files_under(const fs::path& dir)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), dir).string());
    std::sort(files.begin(), files.end());
    return files;
}

struct Place {
    const char* name;
    std::vector<std::string> environment;  // "DATA" and "HOME" stand for directories of the test
    const char* args;
    const char* saved;  // the table's path under the test's directory after a save
};

void PrintTo(const Place& place, std::ostream* os)
{
    *os << place.name;
}

class TablePlace : public ::testing::TestWithParam<Place> {};

TEST_P(TablePlace, TheSavedTableIsWhereTheStartPutsItAndNowhereElse)
{
    const fs::path dir = test_directory();
    std::vector<std::string> environment;
    for (std::string entry : GetParam().environment) {
        for (const char* word : {"DATA", "HOME"}) {
            const auto at = entry.find(std::string("=") + word);
            if (at != std::string::npos)
                entry.replace(at + 1, std::strlen(word),
                              (dir / (word == std::string("DATA") ? "data" : "home")).string());
        }
        environment.push_back(entry);
    }
    const ExeResult r = run_in(dir, environment, GetParam().args, SAVE_SCRIPT);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> expected = {"err.txt", "out.txt", "script.txt", GetParam().saved};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files_under(dir), expected);
    EXPECT_EQ(fs::file_size(dir / GetParam().saved), 200u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TablePlace,
    ::testing::Values(
        Place{"FromAShellTheCurrentDirectory", {"XDG_DATA_HOME=DATA", "HOME=HOME"}, "", "start/dorvane.hsc"},
        Place{"TheMenuEntrysOptionTheDataDirectory",
              {"XDG_DATA_HOME=DATA", "HOME=HOME"},
              "--desktop",
              "data/dorvane/dorvane.hsc"},
        Place{"UnsetTheHomesLocalShare",
              {"-XDG_DATA_HOME", "HOME=HOME"},
              "--desktop",
              "home/.local/share/dorvane/dorvane.hsc"},
        Place{"ARelativeValueCountsAsUnset",
              {"XDG_DATA_HOME=relative", "HOME=HOME"},
              "--desktop",
              "home/.local/share/dorvane/dorvane.hsc"},
        Place{"HscWinsOverTheDataDirectory",
              {"XDG_DATA_HOME=DATA", "HOME=HOME"},
              "--desktop --hsc ../mine.hsc",
              "mine.hsc"},
        Place{"HscWinsFromAShell", {"XDG_DATA_HOME=DATA", "HOME=HOME"}, "--hsc ../mine.hsc", "mine.hsc"}),
    NamedCaseName{});

TEST(TablePlaceDirectory, MadeByTheFirstSaveForThePlayerAloneAndNeverBefore)
{
    const fs::path dir = test_directory();
    const std::vector<std::string> environment = {"XDG_DATA_HOME=" + (dir / "data").string()};
    ExeResult r = run_in(dir, environment, "--desktop", LOOK_SCRIPT);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir / "data")) << "nothing was saved";
    EXPECT_NE(read_text_file(dir / "start/s.json").find("\"hud_highscore\":20000"), std::string::npos);

    r = run_in(dir, environment, "--desktop", SAVE_SCRIPT);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    struct stat info {};
    ASSERT_EQ(::stat((dir / "data/dorvane").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((dir / "data").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(TablePlaceDirectory, TheMenuEntrysGameReadsTheTableKeptThere)
{
    const fs::path dir = test_directory();
    fs::create_directories(dir / "data/dorvane");
    std::vector<char> bytes(200, 0);
    const uint32_t best = 45678;
    for (int i = 0; i < 4; ++i)
        bytes[9 * 20 + 16 + i] = static_cast<char>(best >> (8 * i));
    std::ofstream(dir / "data/dorvane/dorvane.hsc", std::ios::binary).write(bytes.data(), 200);
    const ExeResult r = run_in(dir, {"XDG_DATA_HOME=" + (dir / "data").string()}, "--desktop", LOOK_SCRIPT);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(read_text_file(dir / "start/s.json").find("\"hud_highscore\":45678"), std::string::npos);
}

}  // namespace
