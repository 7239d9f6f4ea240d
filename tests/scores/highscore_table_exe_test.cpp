// The game reading a foreign highscore file named by --hsc: it starts, shows
// its menu, and reports names cut to 15 characters and the scores as held.
// Which file the game reads: --hsc, else dorvane.hsc in the current
// directory; a recording keeps the table of that same file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/exe_runner.h"

namespace {

// A table of ten rows named NAME whose best score is `best`.
void write_table(const std::filesystem::path& path, char name, uint32_t best)
{
    std::vector<char> bytes;
    for (int row = 0; row < 10; ++row) {
        for (int i = 0; i < 16; ++i)
            bytes.push_back(i < 5 ? name : '\0');
        const uint32_t score = row == 9 ? best : static_cast<uint32_t>(1000 * row);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(score >> (8 * i)));
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct FileChoice {
    const char* name;
    const char* args;
    const char* hud;  // the highscore field of the play screen's table
};

class HighscoreFileChoice : public ::testing::TestWithParam<FileChoice> {};

TEST_P(HighscoreFileChoice, TheGameReadsTheFileItsStartPicks)
{
    const auto dir = test_directory();
    write_table(dir / "dorvane.hsc", 'D', 77777);
    write_table(dir / "other.hsc", 'O', 55555);
    const ExeResult r = run_dorvane(dir, std::string("--seed 3 ") + GetParam().args,
                                    "wait 100\nkey Space\nwait 4000\nstate s.json\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string json = read_text_file(dir / "s.json");
    EXPECT_NE(json.find(std::string("\"hud_highscore\":") + GetParam().hud), std::string::npos) << json;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HighscoreFileChoice,
    ::testing::Values(FileChoice{"NoOptionReadsTheDefaultFile", "", "77777"},
                      FileChoice{"HscNamesAnother", "--hsc other.hsc", "55555"}),
    [](const ::testing::TestParamInfo<FileChoice>& info) { return std::string(info.param.name); });

TEST(HighscoreFileInTheGame, ARecordingWithoutHscKeepsTheDefaultFilesTable)
{
    const auto dir = test_directory();
    write_table(dir / "dorvane.hsc", 'D', 77777);
    const ExeResult recorded = run_dorvane(dir, "--seed 3 --record game.replay",
                                           "wait 100\nkey Space\nwait 4000\nstate recorded.json\n");
    ASSERT_EQ(recorded.exit_code, 0) << recorded.err;
    const std::string replay = read_text_file(dir / "game.replay");
    EXPECT_EQ(replay.find("\nhsc none\n"), std::string::npos) << replay;

    // Elsewhere, with another dorvane.hsc: the replay's own copy counts.
    const auto elsewhere = dir / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    write_table(elsewhere / "dorvane.hsc", 'E', 33333);
    std::filesystem::copy_file(dir / "game.replay", elsewhere / "game.replay");
    // The replay's script looks at the recording's last moment only (a line
    // before it would stop the clock where the recording did not).
    std::istringstream lines(replay);
    std::string line, last;
    while (std::getline(lines, line))
        if (!line.empty() && line[0] >= '0' && line[0] <= '9')
            last = line;
    const std::string end_ms = std::to_string(std::stoull(last) / 1000);
    const ExeResult replayed = run_dorvane(elsewhere, "--replay game.replay",
                                           "wait " + end_ms + "\nstate s.json\n");
    ASSERT_EQ(replayed.exit_code, 0) << replayed.err;
    const std::string json = read_text_file(elsewhere / "s.json");
    EXPECT_NE(json.find("\"hud_highscore\":77777"), std::string::npos) << json;
}

TEST(HighscoreFileInTheGame, AForeignFileIsReadSafely)
{
    const auto dir = test_directory();
    // 201 bytes: names of 16 letters without a NUL, scores beyond five digits.
    std::vector<char> bytes;
    for (int row = 0; row < 10; ++row) {
        for (int i = 0; i < 16; ++i)
            bytes.push_back(static_cast<char>('A' + row));
        const uint32_t score = row == 9 ? 0x7FFFFFFFu : static_cast<uint32_t>(-1000 * row);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(score >> (8 * i)));
    }
    bytes.push_back('X');
    std::ofstream(dir / "foreign.hsc", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    const ExeResult r = run_dorvane(dir, "--seed 3 --hsc foreign.hsc",
                                    "wait 100\nkey Space\nwait 4000\nkey F3\nwait 3000\nstate s.json\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string json = read_text_file(dir / "s.json");
    EXPECT_NE(json.find("\"hud_highscore\":2147483647"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"name\":\"AAAAAAAAAAAAAAA\",\"score\":0}"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"name\":\"BBBBBBBBBBBBBBB\",\"score\":-1000}"), std::string::npos) << json;
    EXPECT_EQ(read_text_file(dir / "foreign.hsc").size(), 201u) << "reading changes nothing";
}

}  // namespace
