// A save cut short anywhere (the process dies before any of its steps, or in
// the middle of its write) leaves on disk either the old table or the new
// one, byte for byte, never a damaged file; and the next save still works.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <csignal>
#include <ctime>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scores/highscore_table.h"
#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

Bytes encoded(const HighscoreTable& table)
{
    std::array<uint8_t, HIGHSCORE_FILE_BYTES> bytes{};
    encode_highscores(table, bytes);
    return {bytes.begin(), bytes.end()};
}

HighscoreSaveStep cut_at = HighscoreSaveStep::done;

// The process ends on the spot, as if the power failed: no clean-up runs.
void die_at_the_cut(HighscoreSaveStep step)
{
    if (step == cut_at)
        ::_exit(0);
}

class CutSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::path(::testing::TempDir()) / ("dorvane-save-cut." + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "dorvane.hsc").string();
        highscore_set_file(path.c_str());

        builtin_highscores(highscores);
        ASSERT_TRUE(save_highscores());
        old_bytes = read_bytes(path);
        // The new table: a new best score and a changed lowest row.
        insert_highscore(31337);
        std::strcpy(highscores.rows[HIGHSCORE_ROWS - 1].name.data(), "NEW BEST");
        new_table = highscores;
        new_bytes = encoded(new_table);
        ASSERT_NE(old_bytes, new_bytes);
    }

    void TearDown() override
    {
        highscore_set_save_hook(nullptr);
        highscore_set_file(nullptr);
        fs::remove_all(dir);
    }

    // Saves the new table in a child that `prepare` sets up to die somewhere.
    template <typename Prepare>
    void save_in_a_dying_child(Prepare prepare)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            highscores = new_table;
            prepare();
            save_highscores();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
    }

    // What is on disk is one of the two tables, and it loads as that table.
    void expect_old_or_new(const std::string& where)
    {
        const Bytes on_disk = read_bytes(path);
        EXPECT_TRUE(on_disk == old_bytes || on_disk == new_bytes)
            << where << ": " << on_disk.size() << " bytes on disk, neither table";
        highscores = {};
        load_highscores();
        const Bytes loaded = encoded(highscores);
        EXPECT_TRUE(loaded == old_bytes || loaded == new_bytes) << where;
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    // After the cut, the game saves again as usual. A save killed after it
    // made its temporary file leaves that file (nobody knows it is garbage);
    // the next save neither removes it nor leaves one of its own.
    void expect_next_save_works(const std::string& where)
    {
        std::vector<std::string> before = names();
        for (const std::string& name : before)
            EXPECT_TRUE(name == "dorvane.hsc" || name.rfind("dorvane.hsc.tmp-", 0) == 0) << where << ": " << name;
        highscores = new_table;
        EXPECT_TRUE(save_highscores()) << where;
        EXPECT_EQ(read_bytes(path), new_bytes) << where;
        EXPECT_EQ(names(), before) << where;
        for (const std::string& name : before)
            if (name != "dorvane.hsc")
                fs::remove(dir / name);
    }

    fs::path dir;
    std::string path;
    Bytes old_bytes;
    Bytes new_bytes;
    HighscoreTable new_table{};
};

TEST_F(CutSave, DyingBeforeAnyStepLeavesTheOldOrTheNewTable)
{
    constexpr std::array STEPS = {
        std::pair{HighscoreSaveStep::create, "create"}, std::pair{HighscoreSaveStep::write, "write"},
        std::pair{HighscoreSaveStep::flush, "flush"},   std::pair{HighscoreSaveStep::close, "close"},
        std::pair{HighscoreSaveStep::rename, "rename"}, std::pair{HighscoreSaveStep::sync_directory, "sync"},
        std::pair{HighscoreSaveStep::done, "done"},
    };
    for (const auto& [step, name] : STEPS) {
        ASSERT_NO_FATAL_FAILURE(save_in_a_dying_child([step = step] {
            cut_at = step;
            highscore_set_save_hook(die_at_the_cut);
        }));
        expect_old_or_new(std::string("cut before ") + name);
        expect_next_save_works(std::string("after a cut before ") + name);
        // Back to the old table on disk for the next cut.
        builtin_highscores(highscores);
        ASSERT_TRUE(save_highscores());
    }
}

TEST_F(CutSave, DyingInTheMiddleOfTheWriteLeavesTheOldTable)
{
    // The file size limit kills the child (SIGXFSZ) once it has written that
    // many bytes of the new file.
    for (const rlim_t written : {rlim_t{0}, rlim_t{1}, rlim_t{19}, rlim_t{20}, rlim_t{100}, rlim_t{199}}) {
        ASSERT_NO_FATAL_FAILURE(save_in_a_dying_child([written] {
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{written, written};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }));
        expect_old_or_new("killed after " + std::to_string(written) + " bytes");
        EXPECT_EQ(read_bytes(path), old_bytes) << "a save that never completed replaced the table";
        expect_next_save_works("after a kill at " + std::to_string(written) + " bytes");
        builtin_highscores(highscores);
        ASSERT_TRUE(save_highscores());
    }
}

// ---- two games saving at the same moment ----------------------------------------------

HighscoreTable table_of(const char* name, int32_t first_score)
{
    HighscoreTable table{};
    for (int row = 0; row < HIGHSCORE_ROWS; ++row) {
        std::strcpy(table.rows[row].name.data(), name);
        table.rows[row].score = first_score + row;
    }
    return table;
}

// The file as a reader that respects the save's lock sees it.
Bytes read_locked(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    ::flock(fd, LOCK_SH);
    Bytes bytes(HIGHSCORE_FILE_BYTES + 1);
    size_t got = 0;
    ssize_t n = 0;
    while (got < bytes.size() && (n = ::read(fd, bytes.data() + got, bytes.size() - got)) > 0)
        got += static_cast<size_t>(n);
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

constexpr int SAVES_EACH = 300;
constexpr int KILL_ROUNDS = 30;
constexpr int SAVE_FAILED = 1;
constexpr int SAW_ANOTHER_TABLE = 2;

struct RaceSetup {
    const char* what;
    bool second_name;  // a hard link: the saves rewrite the file in place
};

class SavingRace : public ::testing::TestWithParam<RaceSetup> {
protected:
    void SetUp() override
    {
        dir = fs::path(::testing::TempDir()) / ("dorvane-save-race." + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "dorvane.hsc").string();
        highscore_set_file(path.c_str());
        tables = {table_of("FIRST GAME", 1000), table_of("SECOND GAME", 2000)};
        for (const HighscoreTable& table : tables)
            both.push_back(encoded(table));
        highscores = tables[0];
        ASSERT_TRUE(save_highscores());
        if (GetParam().second_name)
            fs::create_hard_link(path, dir / "second.hsc");
    }
    void TearDown() override
    {
        highscore_set_file(nullptr);
        fs::remove_all(dir);
    }
    bool whole(const Bytes& bytes) const { return bytes == both[0] || bytes == both[1]; }

    // A game saving its table `saves` times (or until killed, when
    // negative), looking at the file after every save. It reads the file
    // first, as a game does: its table beyond what it read is its own and
    // goes into whatever the other game saved meanwhile (the second game's
    // rows all rank above the first's, so either way the file holds one of
    // the two tables).
    pid_t start_saver(int which, int saves)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            load_highscores();
            highscores = tables[which];
            for (int i = 0; saves < 0 || i < saves; ++i) {
                if (!save_highscores())
                    ::_exit(SAVE_FAILED);
                if (!whole(read_locked(path)))
                    ::_exit(SAW_ANOTHER_TABLE);
            }
            ::_exit(0);
        }
        return child;
    }

    fs::path dir;
    std::string path;
    std::vector<HighscoreTable> tables;
    std::vector<Bytes> both;
};

TEST_P(SavingRace, TwoGamesSavingAtOnceAlwaysLeaveOneWholeTable)
{
    const pid_t first = start_saver(0, SAVES_EACH);
    const pid_t second = start_saver(1, SAVES_EACH);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    // Meanwhile the file is looked at as often as it can be: beside the
    // table even by a reader that takes no lock, in place by one that does.
    int looks = 0, bad_looks = 0;
    std::vector<pid_t> running = {first, second};
    while (!running.empty()) {
        bad_looks += whole(GetParam().second_name ? read_locked(path) : read_bytes(path)) ? 0 : 1;
        ++looks;
        for (auto child = running.begin(); child != running.end();) {
            int status = 0;
            if (::waitpid(*child, &status, WNOHANG) != *child) {
                ++child;
                continue;
            }
            child = running.erase(child);
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 0)
                << (WEXITSTATUS(status) == SAVE_FAILED ? "a save reported failure"
                                                       : "a game saw neither table after its save");
        }
    }
    EXPECT_EQ(bad_looks, 0) << "of " << looks << " looks";
    EXPECT_TRUE(whole(read_bytes(path)));
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "dorvane.hsc" || name == "second.hsc") << name << " left behind";
    }
}

TEST_P(SavingRace, KillingBothGamesAtAnyMomentLeavesOneWholeTable)
{
    std::mt19937 rng(20);  // fixed: a failure comes back on the next run
    for (int round = 0; round < KILL_ROUNDS; ++round) {
        const pid_t first = start_saver(0, -1);
        const pid_t second = start_saver(1, -1);
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        const timespec pause{0, static_cast<long>(rng() % 20'000'000)};
        ::nanosleep(&pause, nullptr);
        ::kill(first, SIGKILL);
        ::kill(second, SIGKILL);
        for (const pid_t child : {first, second}) {
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFSIGNALED(status)) << "round " << round << ": a game ended on its own: " << status;
        }
        const Bytes on_disk = read_bytes(path);
        ASSERT_TRUE(whole(on_disk)) << "round " << round << ": " << on_disk.size() << " bytes, neither table";
        // A killed save may leave its own temp file; nothing else changes.
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("dorvane.hsc.tmp-", 0) == 0)
                fs::remove(entry.path());
            else
                EXPECT_TRUE(name == "dorvane.hsc" || name == "second.hsc") << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, SavingRace,
                         ::testing::Values(RaceSetup{"beside the table", false},
                                           RaceSetup{"in place, the table having a second name", true}),
                         [](const ::testing::TestParamInfo<RaceSetup>& info) {
                             return std::string(info.param.second_name ? "in_place" : "beside");
                         });


}  // namespace
