// The recordings the table's entries keep beside the table: a save of a
// recorded game's entry keeps the recording so far under the entry's own
// name, an entry pushed off the ten drops it, equal entries keep one each,
// a table of another origin has none, and what is not ours in the folder is
// read safely and never replaced or removed. Another game's save between
// this game's load and save keeps that game's recording for its entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "pc/host.h"
#include "pc/replay.h"
#include "scores/highscore_games.h"
#include "scores/highscore_table.h"
#include "tests/support/exe_runner.h"
#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

// Ten rows named LOW, -100 .. -91: any score of 0 or more enters at the top.
HighscoreTable low_table()
{
    HighscoreTable table{};
    for (int row = 0; row < HIGHSCORE_ROWS; ++row) {
        table.rows[row].name.fill('\0');
        std::memcpy(table.rows[row].name.data(), "LOW", 3);
        table.rows[row].score = -100 + row;
    }
    return table;
}

void write_table(const fs::path& path, const HighscoreTable& table)
{
    std::array<uint8_t, HIGHSCORE_FILE_BYTES> bytes{};
    encode_highscores(table, bytes);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void write_text(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string text_of(const fs::path& path)
{
    const Bytes bytes = read_bytes(path);
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> names_in(const fs::path& dir)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string game_name(const HighscoreTable& table, int row)
{
    char name[HIGHSCORE_GAME_NAME_BYTES];
    highscore_game_name(table, row, name);
    return name;
}

// The row of the table the game holds now with this name and score.
int row_of(const char* name, int32_t score)
{
    for (int row = HIGHSCORE_ROWS - 1; row >= 0; --row)
        if (std::strcmp(entry_name(row), name) == 0 && highscores.rows[row].score == score)
            return row;
    return -1;
}

// A table file in a directory of its own, read as the game reads it at its
// start, with its games kept; a recording runs while `recorded` says so.
class HighscoreGames : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = test_directory();
        table = dir / "dorvane.hsc";
        games = dir / "dorvane.hsc.games";
        table_text = table.string();
        write_table(table, low_table());
        highscore_set_file(table_text.c_str());
        highscore_keep_games(true);
        load_highscores();
    }
    void TearDown() override
    {
        replay_finish();
        highscore_keep_games(false);
        highscore_set_file(nullptr);
    }
    // Starts recording a game; the recording so far is what an entry keeps.
    void record(uint16_t seed)
    {
        const std::string path = (dir / ("game" + std::to_string(seed) + ".replay")).string();
        ASSERT_TRUE(replay_record_start(path.c_str(), HostOptions{}));
        replay_note_seed(seed);
        recording_path = path;
    }
    // The recording as far as it went (the file being written beside its name).
    std::string recording_so_far() const
    {
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(fs::path(recording_path).filename().string() + ".tmp-", 0) == 0)
                return text_of(entry.path());
        }
        return "";
    }
    // The game's entry: a score, a name, and S.
    int enter(const char* name, int32_t score)
    {
        const int16_t row = insert_highscore(score);
        EXPECT_GE(row, 0);
        if (row < 0)
            return row;
        std::memcpy(highscores.rows[row].name.data(), name, std::strlen(name));
        EXPECT_TRUE(save_highscores());
        return row_of(name, score);
    }
    fs::path dir, table, games;
    std::string table_text, recording_path;
};

TEST_F(HighscoreGames, ARecordedGamesEntryKeepsTheRecordingSoFarUnderItsOwnName)
{
    record(11);
    const std::string so_far = recording_so_far();
    ASSERT_NE(so_far.find("seed 11\n"), std::string::npos) << so_far;
    const int row = enter("ALICE", 500);
    ASSERT_EQ(row, 9);
    EXPECT_EQ(names_in(games), std::vector<std::string>{game_name(highscores, row)});
    EXPECT_EQ(text_of(games / game_name(highscores, row)), so_far);
    char path[SAFE_FILE_PATH_BYTES];
    ASSERT_TRUE(highscore_game_of(row, path, sizeof path));
    EXPECT_EQ(fs::path(path), games / game_name(highscores, row));
    for (int other = 0; other < row; ++other)
        EXPECT_FALSE(highscore_game_of(other, path, sizeof path)) << "row " << other;
    // The table file is the 200 bytes it always was.
    EXPECT_EQ(fs::file_size(table), static_cast<uintmax_t>(HIGHSCORE_FILE_BYTES));
}

TEST_F(HighscoreGames, AGameThatIsNotRecordedMakesNoFolder)
{
    enter("BOB", 500);
    EXPECT_FALSE(fs::exists(games));
}

TEST_F(HighscoreGames, AnEntryPushedOffTheTenDropsItsRecording)
{
    record(12);
    enter("ALICE", 5);
    ASSERT_EQ(names_in(games).size(), 1u);
    // Other games (not recorded) push it down row by row and off the ten.
    replay_finish();
    for (int32_t score = 10; score < 110; score += 10) {
        enter("OTHER", score);
        if (score < 100)
            EXPECT_GE(row_of("ALICE", 5), 0);
        else
            EXPECT_EQ(row_of("ALICE", 5), -1);
        EXPECT_EQ(names_in(games).size(), score < 100 ? 1u : 0u) << "after " << score;
    }
    EXPECT_TRUE(fs::is_directory(games));  // the folder itself stays
}

TEST_F(HighscoreGames, EqualEntriesKeepOneEachAndTheNewerGoesFirst)
{
    record(13);
    enter("TWIN", 50);
    const std::string first = recording_so_far();
    record(14);
    enter("TWIN", 50);
    const std::string second = recording_so_far();
    ASSERT_NE(first, second);
    // The newer one stands below the older one, the first to be pushed off.
    ASSERT_EQ(game_name(highscores, 9).substr(0, 17), game_name(highscores, 8).substr(0, 17));
    EXPECT_EQ(text_of(games / game_name(highscores, 9)), first);
    EXPECT_EQ(text_of(games / game_name(highscores, 8)), second);
    replay_finish();
    for (int32_t score = 51; score <= 58; ++score)
        enter("OTHER", score);
    ASSERT_EQ(highscores.rows[0].score, 50);  // the newer twin, last of the ten
    enter("OTHER", 59);
    EXPECT_EQ(names_in(games), std::vector<std::string>{game_name(highscores, row_of("TWIN", 50))});
    EXPECT_EQ(text_of(games / game_name(highscores, row_of("TWIN", 50))), first);
}

TEST_F(HighscoreGames, ATableOfAnotherOriginHasNoRecordings)
{
    record(15);
    enter("ALICE", 500);
    // A table copied from elsewhere, with entries of its own.
    HighscoreTable foreign = low_table();
    std::memcpy(foreign.rows[9].name.data(), "FAR", 3);
    foreign.rows[9].score = 900;
    write_table(table, foreign);
    load_highscores();
    char path[SAFE_FILE_PATH_BYTES];
    for (int row = 0; row < HIGHSCORE_ROWS; ++row)
        EXPECT_FALSE(highscore_game_of(row, path, sizeof path)) << "row " << row;
    // Its next save drops the recording of the entry it does not hold.
    replay_finish();
    enter("BOB", 800);
    EXPECT_TRUE(names_in(games).empty());
}

// Another game sharing the table saved its entry (and its recording) after
// this game read the table: this game's save adds its own entry to that
// table, each entry with its own recording.
TEST_F(HighscoreGames, AnotherGamesSaveMeanwhileKeepsBothRecordings)
{
    HighscoreTable theirs = low_table();
    for (int row = 0; row < 9; ++row)
        theirs.rows[row] = theirs.rows[row + 1];
    theirs.rows[9].name.fill('\0');
    std::memcpy(theirs.rows[9].name.data(), "CAROL", 5);
    theirs.rows[9].score = 700;
    write_table(table, theirs);
    fs::create_directory(games);
    const std::string their_recording = "dorvane-replay 2\nseed 99\n";
    write_text(games / game_name(theirs, 9), their_recording);

    record(16);
    const int row = enter("ALICE", 500);
    ASSERT_GE(row_of("CAROL", 700), 0);
    ASSERT_EQ(row, 8);
    EXPECT_EQ(text_of(games / game_name(highscores, row_of("CAROL", 700))), their_recording);
    EXPECT_EQ(text_of(games / game_name(highscores, row)), recording_so_far());
    EXPECT_EQ(names_in(games).size(), 2u);
}

// What stands in the folder that is not ours: it is read safely, kept as
// it is, and its entry has no recording; the table is saved all the same.
struct Stranger {
    const char* name;
    void (*place)(const fs::path& at);  // puts it at the entry's name
};

const Stranger STRANGERS[] = {
    {"AFileThatIsNoRecording", [](const fs::path& at) { write_text(at, "my own notes\n"); }},
    {"AnEmptyFile", [](const fs::path& at) { write_text(at, ""); }},
    {"AFolder", [](const fs::path& at) { fs::create_directory(at); }},
    {"ALink", [](const fs::path& at) { fs::create_symlink("../elsewhere.replay", at); }},
    {"ARecordingWithTwoNames",
     [](const fs::path& at) {
         write_text(at.string() + ".other", "dorvane-replay 2\n");
         fs::create_hard_link(at.string() + ".other", at);
     }},
};

class HighscoreGamesStranger : public HighscoreGames, public ::testing::WithParamInterface<Stranger> {};

TEST_P(HighscoreGamesStranger, IsNeverReplacedOrRemoved)
{
    // ALICE's entry will be at the top; the stranger stands at its name.
    HighscoreTable expected = highscores;
    for (int row = 0; row < 9; ++row)
        expected.rows[row] = expected.rows[row + 1];
    expected.rows[9].name.fill('\0');
    std::memcpy(expected.rows[9].name.data(), "ALICE", 5);
    expected.rows[9].score = 500;
    fs::create_directory(games);
    write_text(dir / "elsewhere.replay", "dorvane-replay 2\nseed 7\n");
    const fs::path at = games / game_name(expected, 9);
    GetParam().place(at);
    const auto listing = names_in(games);
    const Bytes before = fs::is_regular_file(at) ? read_bytes(at) : Bytes{};

    record(17);
    ASSERT_EQ(enter("ALICE", 500), 9);
    EXPECT_EQ(names_in(games), listing);
    EXPECT_EQ(fs::is_regular_file(at) ? read_bytes(at) : Bytes{}, before);
    EXPECT_EQ(text_of(dir / "elsewhere.replay"), "dorvane-replay 2\nseed 7\n");
    char path[SAFE_FILE_PATH_BYTES];
    EXPECT_FALSE(highscore_game_of(9, path, sizeof path));
    // Pushed off, the entry still leaves it where it is.
    replay_finish();
    for (int32_t score = 600; score < 1600; score += 100)
        enter("OTHER", score);
    EXPECT_EQ(row_of("ALICE", 500), -1);
    EXPECT_EQ(names_in(games), listing);
    EXPECT_EQ(fs::is_regular_file(at) ? read_bytes(at) : Bytes{}, before);
}

INSTANTIATE_TEST_SUITE_P(Cases, HighscoreGamesStranger, ::testing::ValuesIn(STRANGERS),
                         [](const ::testing::TestParamInfo<Stranger>& info) { return std::string(info.param.name); });

// A save killed while it wrote a recording leaves its temporary file: the
// next save takes it away once it is an hour old, and nothing else.
TEST_F(HighscoreGames, ASaveTakesAwayOnlyOldLeftoversOfKilledSaves)
{
    fs::create_directory(games);
    const std::string stem = "0123456789abcdef-1.replay";
    struct Left {
        std::string name;
        bool old;
        bool goes;
    };
    const std::vector<Left> left = {
        {stem + ".tmp-00a1b2", true, true},   {stem + ".tmp-00a1b3", false, false}, {stem + ".tmp-00a1b", true, false},
        {stem + ".tmp-00a1b2x", true, false}, {"notes.tmp-00a1b2", true, false},    {stem + ".old-00a1b2", true, false},
    };
    for (const Left& l : left) {
        write_text(games / l.name, "dorvane-replay 2\n");
        if (l.old)
            fs::last_write_time(games / l.name, fs::file_time_type::clock::now() - std::chrono::hours(2));
    }
    enter("BOB", 500);
    for (const Left& l : left)
        EXPECT_EQ(fs::exists(games / l.name), !l.goes) << l.name;
}

// Something else at the folder's name: the table is saved, the thing is kept.
TEST_F(HighscoreGames, AFileAtTheFoldersNameIsKeptAndTheTableSaved)
{
    write_text(games, "not a folder\n");
    record(18);
    EXPECT_EQ(enter("ALICE", 500), 9);
    EXPECT_EQ(text_of(games), "not a folder\n");
    HighscoreTable saved{};
    const Bytes bytes = read_bytes(table);
    decode_highscores(bytes.data(), static_cast<int>(bytes.size()), saved);
    EXPECT_EQ(saved.rows[9].score, 500);
    char path[SAFE_FILE_PATH_BYTES];
    EXPECT_FALSE(highscore_game_of(9, path, sizeof path));
}

}  // namespace
