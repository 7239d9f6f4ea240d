// One table, several players: games that save at the same moment each keep
// their entry (and its recording beside the table), a table another program changed during the game gets this
// game's entry instead of being overwritten, and a save whose file was
// renamed away while it opened it starts again on the new file. Each case
// as root and as an unprivileged player; the race cases are forced by
// holding a game up in its system calls (strace's delay injection).
//
// DORVANE_TABLE_ROUNDS sets how many rounds the games save (tests/soak/
// shared_table.sh runs a thousand).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "rules/game_state.h"
#include "scores/highscore_games.h"
#include "scores/highscore_table.h"
#include "tests/support/as_user.h"
#include "tests/support/exe_runner.h"
#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

HighscoreTable table_in(const fs::path& path)
{
    const Bytes bytes = read_bytes(path);
    HighscoreTable table{};
    decode_highscores(bytes.data(), static_cast<int>(bytes.size()), table);
    return table;
}

bool has_entry(const HighscoreTable& table, const std::string& name, int32_t score)
{
    return std::any_of(table.rows.begin(), table.rows.end(),
                       [&](const HighscoreEntry& row) { return row.score == score && name == row.name.data(); });
}

std::string table_text(const HighscoreTable& table)
{
    std::string text;
    for (const HighscoreEntry& row : table.rows)
        text += std::string(row.name.data()) + " " + std::to_string(row.score) + "; ";
    return text;
}

int rounds()
{
    const char* text = std::getenv("DORVANE_TABLE_ROUNDS");
    const int asked = text ? std::atoi(text) : 0;
    return asked > 0 ? asked : 3;
}

// A game in a process of its own (tests/support/highscore_saver.cpp), run
// through `prefix` (setpriv, strace) when given. It has read the table
// when started() returns, and saves when told to.
class Game {
public:
    // With a recording, the game is recorded there and its entry keeps it.
    Game(const std::vector<std::string>& prefix, const fs::path& table, const std::string& name, int32_t score,
         const fs::path& recording = {})
    {
        std::vector<std::string> words = prefix;
        words.insert(words.end(), {DORVANE_HIGHSCORE_SAVER, table.string(), name, std::to_string(score)});
        if (!recording.empty())
            words.push_back(recording.string());
        int to_game[2], from_game[2];
        if (::pipe(to_game) != 0 || ::pipe(from_game) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(to_game[0], 0);
            ::dup2(from_game[1], 1);
            // What a game says about a table that changed is tested in-process.
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 2);
            ::close(quiet);
            for (int fd : {to_game[0], to_game[1], from_game[0], from_game[1]})
                ::close(fd);
            std::vector<char*> argv;
            for (std::string& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(to_game[0]);
        ::close(from_game[1]);
        to_ = to_game[1];
        from_ = from_game[0];
    }
    ~Game()
    {
        if (to_ >= 0)
            ::close(to_);
        if (from_ >= 0)
            ::close(from_);
        if (pid_ > 0 && exit_code_ == NOT_ENDED)
            finish();
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    bool started()
    {
        char text[8] = {};
        size_t got = 0;
        while (got < 7) {
            const ssize_t n = ::read(from_, text + got, 7 - got);
            if (n <= 0)
                return false;
            got += static_cast<size_t>(n);
        }
        return std::strcmp(text, "loaded\n") == 0;
    }
    void save() { (void)!::write(to_, "\n", 1); }
    // 0 saved, 1 refused, else the game did not end as a game does.
    int finish()
    {
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_)
            return exit_code_ = -1;
        return exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    static constexpr int NOT_ENDED = -2;
    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
    int exit_code_ = NOT_ENDED;
};

std::vector<std::string> words_of(const char* prefix)
{
    std::vector<std::string> words;
    std::string word;
    for (const char* c = prefix; *c; ++c) {
        if (*c == ' ') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += *c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

class SharedTable : public ::testing::TestWithParam<int> {};

TEST_P(SharedTable, GamesSavingTogetherEachKeepTheirEntry)
{
    const int players = GetParam();
    for (const TestUser& user : test_users()) {
        SCOPED_TRACE(std::string("as ") + user.name);
        const char* prefix = command_as(user);
        if (!prefix) {
            std::cout << "[  SKIPPED ] as " << user.name << ": no setpriv\n";
            continue;
        }
        const fs::path dir = test_directory() / user.name;
        fs::create_directories(dir);
        give_to(dir, user);
        const fs::path table = dir / "dorvane.hsc";
        // Each game is recorded: its entry keeps its own recording, whose
        // seed line is its score.
        const fs::path recordings = dir.parent_path() / (user.name + std::string("-recordings"));
        fs::create_directories(recordings);
        give_to(recordings, user);
        // Round 0 starts without a file: the games race to make it.
        for (int round = 0; round < rounds(); ++round) {
            std::vector<std::unique_ptr<Game>> games;
            std::vector<std::pair<std::string, int32_t>> entries;
            for (int player = 0; player < players; ++player) {
                entries.emplace_back("P" + std::to_string(player) + " R" + std::to_string(round),
                                     100000 + 10 * round + player);
                games.push_back(std::make_unique<Game>(words_of(prefix), table, entries.back().first,
                                                       entries.back().second,
                                                       recordings / (entries.back().first + ".replay")));
            }
            for (auto& game : games)
                ASSERT_TRUE(game->started()) << "round " << round;
            for (auto& game : games)
                game->save();
            for (size_t i = 0; i < games.size(); ++i)
                EXPECT_EQ(games[i]->finish(), 0) << "round " << round << ": player " << i << " did not save";
            const HighscoreTable now = table_in(table);
            for (const auto& [name, score] : entries)
                ASSERT_TRUE(has_entry(now, name, score))
                    << "round " << round << ": " << name << " lost: " << table_text(now);
            // Every entry of a game keeps its own game, and no other file is there.
            std::vector<std::string> expected;
            for (int row = 0; row < HIGHSCORE_ROWS; ++row) {
                if (now.rows[row].name[0] != 'P')
                    continue;
                char game[HIGHSCORE_GAME_NAME_BYTES];
                highscore_game_name(now, row, game);
                expected.emplace_back(game);
                const Bytes kept = read_bytes(dir / "dorvane.hsc.games" / game);
                const std::string seed = "\nseed " + std::to_string(now.rows[row].score % 65536) + "\n";
                EXPECT_NE(std::string(kept.begin(), kept.end()).find(seed), std::string::npos)
                    << "round " << round << ": " << now.rows[row].name.data() << " keeps another recording";
            }
            std::vector<std::string> kept_names;
            for (const auto& entry : fs::directory_iterator(dir / "dorvane.hsc.games"))
                kept_names.push_back(entry.path().filename().string());
            std::sort(expected.begin(), expected.end());
            std::sort(kept_names.begin(), kept_names.end());
            EXPECT_EQ(kept_names, expected) << "round " << round;
        }
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"dorvane.hsc", "dorvane.hsc.games"})) << "a save left a file behind";
    }
}

INSTANTIATE_TEST_SUITE_P(Players, SharedTable, ::testing::Values(2, 4), [](const ::testing::TestParamInfo<int>& info) {
    return std::to_string(info.param) + "_players";
});

// ---- a file that changed during the game, in the game's own process ----------------

class ChangedTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = test_directory();
        path_ = (dir_ / "dorvane.hsc").string();
        highscore_set_file(path_.c_str());
    }
    void TearDown() override { highscore_set_file(nullptr); }
    void write_table(const HighscoreTable& table)
    {
        std::array<uint8_t, HIGHSCORE_FILE_BYTES> bytes{};
        encode_highscores(table, bytes);
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // The game reads the table, `meanwhile` happens, the game enters its
    // score and saves; returns what the save said on stderr.
    template <typename Meanwhile>
    std::string play(int32_t score, const char* name, Meanwhile meanwhile)
    {
        load_highscores();
        meanwhile();
        const int16_t row = insert_highscore(score);
        if (row >= 0)
            std::strcpy(highscores.rows[row].name.data(), name);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(save_highscores());
        return testing::internal::GetCapturedStderr();
    }
    fs::path dir_;
    std::string path_;
};

HighscoreTable other_table()
{
    HighscoreTable table{};
    builtin_highscores(table);
    for (int row = 0; row < HIGHSCORE_ROWS; ++row) {
        std::strcpy(table.rows[row].name.data(), "OTHER");
        table.rows[row].score = 20000 + 1000 * row;
    }
    return table;
}

TEST_F(ChangedTable, AnUnchangedFileGetsTheGamesTableAndNothingIsSaid)
{
    HighscoreTable start{};
    builtin_highscores(start);
    write_table(start);
    const std::string said = play(15000, "MINE", [] {});
    EXPECT_EQ(said, "");
    HighscoreTable expected = start;
    for (int row = 0; row < 6; ++row)  // below 16000, above 14000
        expected.rows[row] = expected.rows[row + 1];
    expected.rows[6].name.fill('\0');
    std::strcpy(expected.rows[6].name.data(), "MINE");
    expected.rows[6].score = 15000;
    std::array<uint8_t, HIGHSCORE_FILE_BYTES> bytes{};
    encode_highscores(expected, bytes);
    EXPECT_EQ(read_bytes(path_), Bytes(bytes.begin(), bytes.end()));
}

TEST_F(ChangedTable, TheGamesEntryGoesIntoTheTableThatIsThereNow)
{
    struct Case {
        const char* what;
        bool file_at_start;
        int32_t score;
        int expected_row;  // -1: ranks below the table there now
    };
    const Case cases[] = {
        {"a better score than all", true, 40000, 9},
        {"a score equal to one there goes below it", true, 25000, 4},
        {"a score below the table there now", true, 7000, -1},
        {"no file at the start, one made meanwhile", false, 30000, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path_);
        if (c.file_at_start) {
            HighscoreTable start{};
            builtin_highscores(start);
            write_table(start);
        }
        const std::string said = play(c.score, "MINE", [&] { write_table(other_table()); });
        EXPECT_EQ(count_lines(said), 1) << said;
        EXPECT_NE(said.find("changed"), std::string::npos) << said;
        const HighscoreTable now = table_in(path_);
        HighscoreTable expected = other_table();
        if (c.expected_row >= 0) {
            for (int row = 0; row < c.expected_row; ++row)
                expected.rows[row] = expected.rows[row + 1];
            expected.rows[c.expected_row].name.fill('\0');
            std::strcpy(expected.rows[c.expected_row].name.data(), "MINE");
            expected.rows[c.expected_row].score = c.score;
        }
        EXPECT_EQ(table_text(now), table_text(expected));
        // A second S with nothing changed writes the same again, quietly.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(save_highscores());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(table_text(table_in(path_)), table_text(expected));
    }
}

// ---- a save held up by the system: another lands meanwhile ------------------------

// strace holds the game's second open of the table (the first is its read
// at the start) for a while after the open: meanwhile the other game's
// save renames its new table over the name, and the held game's file has
// no name any more when it goes on.
constexpr const char* HOLD_SECOND_OPEN = "-e trace=openat -e inject=openat:delay_exit=1500000:when=2";

struct HeldCase {
    const char* what;
    bool held_as_nobody;  // the held game is a player who rewrites the table in place
};

TEST(HeldSave, ASaveWhoseFileWasRenamedAwayStartsAgainOnTheNewFile)
{
    if (std::system("command -v strace >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no strace (scripts/deps.sh installs it)";
    const HeldCase cases[] = {
        {"the held game saves beside the table", false},
        {"the held game, another user, rewrites the table in place", true},
    };
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.held_as_nobody && ::geteuid() != 0) {
            std::cout << "[  SKIPPED ] " << c.what << ": needs a root suite\n";
            continue;
        }
        const TestUser nobody{"nobody", true, false};
        const char* as_nobody = c.held_as_nobody ? command_as(nobody) : "";
        if (!as_nobody) {
            std::cout << "[  SKIPPED ] " << c.what << ": no setpriv\n";
            continue;
        }
        const fs::path dir = test_directory() / (c.held_as_nobody ? "in_place" : "beside");
        fs::create_directories(dir);
        ::chmod(dir.c_str(), 01777);
        const fs::path table = dir / "dorvane.hsc";
        HighscoreTable start{};
        builtin_highscores(start);
        std::array<uint8_t, HIGHSCORE_FILE_BYTES> bytes{};
        encode_highscores(start, bytes);
        std::ofstream(table, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        ::chmod(table.c_str(), 0666);  // anyone may write it; only its owner may rename over it

        std::vector<std::string> held_prefix = words_of(as_nobody);
        const std::string strace =
            std::string("strace -f -qq -o /dev/null -P ") + table.string() + " " + HOLD_SECOND_OPEN;
        for (const std::string& word : words_of(strace.c_str()))
            held_prefix.push_back(word);
        Game held(held_prefix, table, "HELD", 30000);
        ASSERT_TRUE(held.started());
        held.save();
        // While the held game waits in its open, the other saves.
        const timespec pause{0, 200'000'000};
        ::nanosleep(&pause, nullptr);
        Game other({}, table, "OTHER", 25000);
        ASSERT_TRUE(other.started());
        other.save();
        EXPECT_EQ(other.finish(), 0);
        EXPECT_EQ(held.finish(), 0);
        const HighscoreTable now = table_in(table);
        EXPECT_TRUE(has_entry(now, "OTHER", 25000)) << table_text(now);
        EXPECT_TRUE(has_entry(now, "HELD", 30000)) << table_text(now);
    }
}

}  // namespace
