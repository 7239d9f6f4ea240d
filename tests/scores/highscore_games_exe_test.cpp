// A highscore made by a recorded game keeps its recording beside the table,
// and that recording replays to the same entry (--verify): a game recorded
// with --record, and a window game a player plays (recorded for its resume
// slot); a game that is not recorded, and a replay, leave the folder as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/exe_runner.h"
#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

// Rows named LOW of -100 .. -93, then 10 and 20: a game run out of time
// with no stone taken (score 0) takes the third place.
void write_table(const fs::path& path)
{
    std::vector<char> bytes;
    for (int row = 0; row < 10; ++row) {
        for (int i = 0; i < 16; ++i)
            bytes.push_back(i < 3 ? "LOW"[i] : '\0');
        const int32_t score = row < 8 ? -100 + row : 10 * (row - 7);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(static_cast<uint32_t>(score) >> (8 * i)));
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Game B, run out of time, the name typed and the table saved with S.
constexpr const char* OUT_OF_TIME =
    "wait 100\nkey Space\nwait 4000\nkey F2\nwait 3500\nwait 201000\nkey Enter\nwait 4000\n"
    "type ALICE\nkey Enter\nwait 500\nkey S\nwait 1000\nquit\n";

std::vector<fs::path> files_in(const fs::path& dir)
{
    std::vector<fs::path> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(HighscoreGamesInTheGame, ARecordedGamesEntryKeepsARecordingThatReplaysToIt)
{
    const auto dir = test_directory();
    write_table(dir / "dorvane.hsc");
    const ExeResult game = run_dorvane(dir, "--headless --seed 5 --record game.replay", OUT_OF_TIME);
    ASSERT_EQ(game.exit_code, 0) << game.err;
    const auto kept = files_in(dir / "dorvane.hsc.games");
    ASSERT_EQ(kept.size(), 1u);
    const Bytes table_after = read_bytes(dir / "dorvane.hsc");
    EXPECT_EQ(table_after.size(), 200u);

    const ExeResult verified = run_dorvane(dir, "--verify '" + kept[0].string() + "' --score 0");
    EXPECT_EQ(verified.exit_code, 0) << verified.err;
    for (const char* line : {"mode: Game B\n", "score: 0\n", "table: place 3\n", "claim: 0 confirmed\n"})
        EXPECT_NE(verified.out.find(line), std::string::npos) << line << verified.out;
    // The whole game's recording says the same of the entry.
    const ExeResult whole = run_dorvane(dir, "--verify game.replay");
    EXPECT_NE(whole.out.find("table: place 3\n"), std::string::npos) << whole.out;
    // Replaying it saves into the replay's own copy: the folder and the
    // table stay as they were.
    EXPECT_EQ(files_in(dir / "dorvane.hsc.games"), kept);
    EXPECT_EQ(read_bytes(dir / "dorvane.hsc"), table_after);
}

// In the window (SDL's offscreen video, dummy audio), as a player's game
// (--keep-slot), without --record: the game given up at once.
TEST(HighscoreGamesInTheGame, AWindowGameKeepsItsEntrysRecordingWithoutRecordOption)
{
    const auto dir = test_directory();
    write_table(dir / "dorvane.hsc");
    std::ofstream(dir / "given_up.txt")
        << "wait 500\nkey Space\nwait 3000\nkey F2\nwait 4000\nkey F10\nwait 3000\n"
           "key Space\nwait 2000\ntype ALICE\nkey Enter\nwait 1000\nkey S\nwait 1000\nquit\n";
    const std::string command = "cd '" + dir.string() + "' && XDG_STATE_HOME='" + (dir / "state").string() +
        "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" DORVANE_EXE
        "' --seed 5 --keep-slot --script given_up.txt >/dev/null 2>window.err";
    ASSERT_EQ(std::system(command.c_str()), 0) << read_text_file(dir / "window.err");
    const auto kept = files_in(dir / "dorvane.hsc.games");
    ASSERT_EQ(kept.size(), 1u) << read_text_file(dir / "window.err");
    const ExeResult verified = run_dorvane(dir, "--verify '" + kept[0].string() + "'");
    EXPECT_EQ(verified.exit_code, 0) << verified.err;
    for (const char* line : {"mode: Game B\n", "score: 0\n", "table: place 3\n"})
        EXPECT_NE(verified.out.find(line), std::string::npos) << line << verified.out;
}

TEST(HighscoreGamesInTheGame, AGameThatIsNotRecordedKeepsNoRecording)
{
    const auto dir = test_directory();
    write_table(dir / "dorvane.hsc");
    const ExeResult game = run_dorvane(dir, "--headless --seed 5", OUT_OF_TIME);
    ASSERT_EQ(game.exit_code, 0) << game.err;
    EXPECT_FALSE(fs::exists(dir / "dorvane.hsc.games"));
    EXPECT_EQ(read_bytes(dir / "dorvane.hsc").size(), 200u);
}

// A game continued with --resume is the player's again from the hand-over:
// its entry goes into the player's table, with its recording (the whole
// game's, recorded again) beside it, not into the replay's own copy that
// goes at exit.
TEST(HighscoreGamesInTheGame, AContinuedGamesEntryGoesIntoThePlayersTable)
{
    const auto dir = test_directory();
    write_table(dir / "dorvane.hsc");
    const Bytes table_before = read_bytes(dir / "dorvane.hsc");
    // Game B, killed 10 s into its stage: the recording without its close.
    const ExeResult cut = run_dorvane(dir, "--headless --seed 5 --record game.replay",
                                      "wait 100\nkey Space\nwait 4000\nkey F2\nwait 3500\nwait 10000\n");
    ASSERT_EQ(cut.exit_code, 0) << cut.err;
    std::ifstream in(dir / "game.replay");
    std::ofstream out(dir / "cut.replay");
    for (std::string line; std::getline(in, line);)
        if (line.find(" close") == std::string::npos)
            out << line << "\n";
    out.close();
    // From the hand-over: P ends the pause, the stage runs out of time.
    const ExeResult resumed = run_dorvane(dir, "--resume cut.replay --record whole.replay",
                                          "wait 17600\nwait 1000\nkey P\nwait 201000\nkey Enter\nwait 4000\n"
                                          "type BOB\nkey Enter\nwait 500\nkey S\nwait 1000\nquit\n");
    ASSERT_EQ(resumed.exit_code, 0) << resumed.err;
    const Bytes table_after = read_bytes(dir / "dorvane.hsc");
    ASSERT_EQ(table_after.size(), 200u);
    EXPECT_NE(table_after, table_before);
    EXPECT_NE(std::search(table_after.begin(), table_after.end(), std::begin("BOB"), std::end("BOB") - 1),
              table_after.end())
        << "the continued game's entry is in the player's table";
    const auto kept = files_in(dir / "dorvane.hsc.games");
    ASSERT_EQ(kept.size(), 1u);
    const ExeResult verified = run_dorvane(dir, "--verify '" + kept[0].string() + "'");
    EXPECT_EQ(verified.exit_code, 0) << verified.err;
    EXPECT_NE(verified.out.find("table: place 3\n"), std::string::npos) << verified.out;
}

}  // namespace
