// The game reading a foreign highscore file named by --hsc: it starts, shows
// its menu, and reports names cut to 15 characters and the scores as held.
// Which file the game reads: --hsc, else dorvane.hsc in the current
// directory; a recording keeps the table of that same file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include "tests/support/as_user.h"
#include "tests/support/exe_runner.h"

namespace fs = std::filesystem;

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
    const ExeResult r =
        run_dorvane(dir, std::string("--seed 3 ") + GetParam().args, "wait 100\nkey Space\nwait 4000\nstate s.json\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string json = read_text_file(dir / "s.json");
    EXPECT_NE(json.find(std::string("\"hud_highscore\":") + GetParam().hud), std::string::npos) << json;
}

INSTANTIATE_TEST_SUITE_P(Cases, HighscoreFileChoice,
                         ::testing::Values(FileChoice{"NoOptionReadsTheDefaultFile", "", "77777"},
                                           FileChoice{"HscNamesAnother", "--hsc other.hsc", "55555"}),
                         [](const ::testing::TestParamInfo<FileChoice>& info) { return std::string(info.param.name); });

TEST(HighscoreFileInTheGame, ARecordingWithoutHscKeepsTheDefaultFilesTable)
{
    const auto dir = test_directory();
    write_table(dir / "dorvane.hsc", 'D', 77777);
    const ExeResult recorded =
        run_dorvane(dir, "--seed 3 --record game.replay", "wait 100\nkey Space\nwait 4000\nstate recorded.json\n");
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
    const ExeResult replayed = run_dorvane(elsewhere, "--replay game.replay", "wait " + end_ms + "\nstate s.json\n");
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
    std::ofstream(dir / "foreign.hsc", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    const ExeResult r = run_dorvane(dir, "--seed 3 --hsc foreign.hsc",
                                    "wait 100\nkey Space\nwait 4000\nkey F3\nwait 3000\nstate s.json\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string json = read_text_file(dir / "s.json");
    EXPECT_NE(json.find("\"hud_highscore\":2147483647"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"name\":\"AAAAAAAAAAAAAAA\",\"score\":0}"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"name\":\"BBBBBBBBBBBBBBB\",\"score\":-1000}"), std::string::npos) << json;
    EXPECT_EQ(read_text_file(dir / "foreign.hsc").size(), 201u) << "reading changes nothing";
}

// ---- the table's file in the game, tried as root and as a player -----------------------
//
// Each case puts something at t/dorvane.hsc in a directory of its own, runs
// the game as the user (title, highscores, S, leave, end), and compares
// what stood there before and after. The table on disk is 201 bytes long: a
// save writes exactly 200, so a save shows even where the table stays.

struct ExeKind {
    const char* what;
    // Makes what stands at the table's name; returns why it cannot be made here.
    const char* (*make)(const fs::path& t);
    const char* hsc;  // --hsc, relative to the run's directory
    bool builtin_as_root, builtin_as_player;
    bool saves_as_root, saves_as_player;
    const char* saved_to;  // where the saved table lands, relative to the run's directory
};

std::string old_table()
{
    std::string bytes;
    for (int row = 0; row < 10; ++row) {
        std::string record(20, '\0');
        std::memcpy(record.data(), "KEEP", 4);
        const auto score = static_cast<uint32_t>(3000 + 500 * row);
        for (int i = 0; i < 4; ++i)
            record[16 + i] = static_cast<char>(score >> (8 * i));
        bytes += record;
    }
    return bytes + "X";
}

const char* put_table(const fs::path& path, mode_t mode)
{
    std::ofstream(path, std::ios::binary) << old_table();
    ::chmod(path.c_str(), mode);
    return nullptr;
}

const std::vector<ExeKind>& exe_kinds()
{
    static const std::vector<ExeKind> kinds = {
        {"a FIFO",
         [](const fs::path& t) -> const char* {
             return ::mkfifo((t / "dorvane.hsc").c_str(), 0666) == 0 ? nullptr : "mkfifo failed";
         },
         "t/dorvane.hsc", true, true, false, false, ""},
        {"a device node of our own",
         [](const fs::path& t) -> const char* {
             return ::mknod((t / "dorvane.hsc").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0
                 ? nullptr
                 : "making a device node needs root";
         },
         "t/dorvane.hsc", true, true, false, false, ""},
        {"a directory",
         [](const fs::path& t) -> const char* {
             fs::create_directory(t / "dorvane.hsc");
             return nullptr;
         },
         "t/dorvane.hsc", true, true, false, false, ""},
        {"a read-only table", [](const fs::path& t) { return put_table(t / "dorvane.hsc", 0444); }, "t/dorvane.hsc",
         false, false, false, false, ""},
        {"a table its owner may write but not read",
         [](const fs::path& t) { return put_table(t / "dorvane.hsc", 0200); }, "t/dorvane.hsc", false, true, true,
         false, "t/dorvane.hsc"},
        {"a writable table in a read-only directory",
         [](const fs::path& t) {
             put_table(t / "dorvane.hsc", 0644);
             ::chmod(t.c_str(), 0555);
             return static_cast<const char*>(nullptr);
         },
         "t/dorvane.hsc", false, false, true, true, "t/dorvane.hsc"},
        {"a link to a shared table",
         [](const fs::path& t) {
             fs::create_directory(t / "shared");
             put_table(t / "shared" / "table.hsc", 0644);
             fs::create_symlink("shared/table.hsc", t / "dorvane.hsc");
             return static_cast<const char*>(nullptr);
         },
         "t/dorvane.hsc", false, false, true, true, "t/shared/table.hsc"},
        {"a table named notes beside notes.tmp",
         [](const fs::path& t) {
             put_table(t / "notes", 0644);
             std::ofstream(t / "notes.tmp") << "my notes";
             return static_cast<const char*>(nullptr);
         },
         "t/notes", false, false, true, true, "t/notes"},
    };
    return kinds;
}

constexpr const char* SAVE_ONCE =
    "wait 500\nkey Space\nwait 3000\nkey F3\nwait 2500\nstate before.json\nkey S\nwait 500\nkey Space\nwait 1000\n";

// Every name under dir with what stands there (kind, and a file's bytes).
std::map<std::string, std::string> snapshot(const fs::path& dir)
{
    std::map<std::string, std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        std::string what = std::to_string(status.st_mode & S_IFMT) + ":" + std::to_string(status.st_rdev);
        if (S_ISREG(status.st_mode))
            what += ":" + read_text_file(entry.path());
        if (S_ISLNK(status.st_mode))
            what += ":" + fs::read_symlink(entry.path()).string();
        found[entry.path().lexically_relative(dir).string()] = what;
    }
    return found;
}

TEST(HighscoreFileInTheGame, EachKindOfFileIsLoadedAndSavedByItsRules)
{
    const fs::path base = test_directory();
    ::chmod(base.c_str(), 0755);
    int number = 0;
    for (const TestUser& user : test_users()) {
        const char* as = command_as(user);
        if (!as) {
            std::cout << "[  SKIPPED ] the cases as nobody: setpriv is missing\n";
            continue;
        }
        for (const ExeKind& kind : exe_kinds()) {
            SCOPED_TRACE(std::string(kind.what) + ", as " + user.name);
            const fs::path run = base / ("run-" + std::to_string(++number));
            const fs::path t = run / "t";
            fs::create_directories(t);
            if (const char* why = kind.make(t)) {
                std::cout << "[  SKIPPED ] " << kind.what << " as " << user.name << ": " << why << "\n";
                continue;
            }
            std::ofstream(run / "script.txt") << SAVE_ONCE;
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(run))
                give_to(entry.path(), user);
            give_to(run, user);
            const auto before = snapshot(t);

            const std::string command = "cd '" + run.string() + "' && timeout 120 " + as +
                "'" DORVANE_EXE "' --headless --script script.txt --hsc " + kind.hsc + " >stdout.txt 2>stderr.txt";
            const int status = std::system(command.c_str());
            ::chmod(t.c_str(), 0755);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << read_text_file(run / "stderr.txt");
            const bool builtin = user.privileged ? kind.builtin_as_root : kind.builtin_as_player;
            const bool saves = user.privileged ? kind.saves_as_root : kind.saves_as_player;
            const std::string state = read_text_file(run / "before.json");
            EXPECT_NE(state.find(builtin ? "\"hud_highscore\":20000" : "\"hud_highscore\":7500"), std::string::npos)
                << state.substr(0, 300);
            const std::string err = read_text_file(run / "stderr.txt");
            EXPECT_EQ(count_lines(err), saves ? 0 : 1) << err;
            if (!saves) {
                EXPECT_NE(err.find("cannot save the highscores"), std::string::npos) << err;
            }

            auto expected = before;
            if (saves) {
                // The table as the game held it: the first 200 bytes of the old one.
                const std::string landed = fs::path(kind.saved_to).lexically_relative("t").string();
                expected[landed] = std::to_string(S_IFREG) + ":0:" + old_table().substr(0, 200);
            }
            EXPECT_EQ(snapshot(t), expected) << "what stood at the names changed otherwise than by the save";
        }
    }
}

}  // namespace
