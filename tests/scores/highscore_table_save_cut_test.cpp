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
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scores/highscore_table.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
        std::pair{HighscoreSaveStep::create, "create"},   std::pair{HighscoreSaveStep::write, "write"},
        std::pair{HighscoreSaveStep::flush, "flush"},     std::pair{HighscoreSaveStep::close, "close"},
        std::pair{HighscoreSaveStep::rename, "rename"},
        std::pair{HighscoreSaveStep::sync_directory, "sync"}, std::pair{HighscoreSaveStep::done, "done"},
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

}  // namespace
