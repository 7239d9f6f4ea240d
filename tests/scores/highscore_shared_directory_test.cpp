// The table's name in a directory that everyone may write (the default
// table is ./dorvane.hsc, and a game may be started in /tmp): a symbolic
// link that another user put there is neither read nor written through,
// with one line that says why, and the file it points at stays as it was;
// the player's own links, and those of the directory's owner, work as
// anywhere else and stay links. Tried as root and as an unprivileged player.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "scores/highscore_table.h"
#include "tests/support/as_user.h"
#include "tests/support/exe_runner.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t STRANGER_UID = 4242;  // neither the player nor the directory's owner

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

enum class LinkOwner { stranger, player, directory_owner };

struct LinkCase {
    const char* what;
    LinkOwner owner;
    bool sticky;         // the directory: world-writable and sticky, else world-writable only
    bool target_exists;  // the link points at a file, else at a name not made yet
    bool followed;
};

const LinkCase LINK_CASES[] = {
    {"a stranger's link in a sticky shared directory", LinkOwner::stranger, true, true, false},
    {"a stranger's link there to a file not made yet", LinkOwner::stranger, true, false, false},
    {"the player's own link there", LinkOwner::player, true, true, true},
    {"the directory owner's link there", LinkOwner::directory_owner, true, true, true},
    {"a stranger's link in a shared directory without the sticky bit", LinkOwner::stranger, false, true, true},
};

constexpr int SAVED = 1;
constexpr int LOADED_THE_FILE = 2;

TEST(SharedDirectory, OnlyLinksTheKernelsRuleAllowsAreFollowed)
{
    const fs::path base = test_directory();
    ::chmod(base.c_str(), 0755);
    HighscoreTable builtin{};
    builtin_highscores(builtin);
    int number = 0;
    for (const TestUser& user : test_users()) {
        for (const LinkCase& c : LINK_CASES) {
            SCOPED_TRACE(std::string(c.what) + ", as " + user.name);
            const fs::path dir = base / ("case-" + std::to_string(++number));
            const fs::path shared = dir / "shared";
            const fs::path elsewhere = dir / "elsewhere";
            fs::create_directories(shared);
            fs::create_directories(elsewhere);
            give_to(elsewhere, user);
            ::chmod(shared.c_str(), c.sticky ? 01777 : 0777);
            const fs::path target = elsewhere / "file";
            // A table of its own, so that a followed link loads something
            // else than the built-in table.
            std::array<uint8_t, HIGHSCORE_FILE_BYTES> old_bytes{};
            HighscoreTable old_table = builtin;
            std::strcpy(old_table.rows[9].name.data(), "LINKED");
            encode_highscores(old_table, old_bytes);
            if (c.target_exists) {
                std::ofstream(target, std::ios::binary)
                    .write(reinterpret_cast<const char*>(old_bytes.data()), old_bytes.size());
                give_to(target, user);
            }
            const fs::path link = shared / "dorvane.hsc";
            fs::create_symlink(target, link);
            const uid_t player = user.drop_to_nobody ? NOBODY_UID : ::geteuid();
            const uid_t owner = c.owner == LinkOwner::stranger ? STRANGER_UID
                : c.owner == LinkOwner::player                 ? player
                                                               : ::geteuid();  // the directory's
            if (::geteuid() == 0) {
                ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
            } else if (owner != ::geteuid()) {
                std::cout << "[  SKIPPED ] " << c.what << ": only root can give a link to another user\n";
                continue;
            }
            const std::string before = read_text(target);
            const fs::path err = dir / "stderr.txt";
            std::ofstream{err};
            give_to(err, user);
            const std::string link_text = link.string();

            const int result = run_as(user, [&] {
                if (!std::freopen(err.c_str(), "w", stderr))
                    return 98;
                highscore_set_file(link_text.c_str());
                load_highscores();
                const bool loaded = std::strcmp(entry_name(9), "LINKED") == 0;
                insert_highscore(77777);
                const bool saved = save_highscores();
                std::fflush(stderr);
                return (saved ? SAVED : 0) | (loaded ? LOADED_THE_FILE : 0);
            });
            ASSERT_GE(result, 0) << "the child died";
            ASSERT_LT(result, 4) << "the child could not start as " << user.name;
            const std::string said = read_text(err);
            EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
            EXPECT_EQ(fs::read_symlink(link), target);
            if (c.followed) {
                EXPECT_EQ(result, SAVED | (c.target_exists ? LOADED_THE_FILE : 0)) << said;
                EXPECT_EQ(said, "");
                EXPECT_NE(read_text(target), before) << "the save went through the link";
                EXPECT_EQ(read_text(target).size(), static_cast<size_t>(HIGHSCORE_FILE_BYTES));
            } else {
                EXPECT_EQ(result, 0) << "neither read nor saved through the link";
                // One line at the start (the table is not read), one at S.
                EXPECT_EQ(count_lines(said), 2) << said;
                EXPECT_NE(said.find("link another user put in a shared directory"), std::string::npos) << said;
                EXPECT_EQ(read_text(target), before) << "the linked file is untouched";
                EXPECT_EQ(fs::exists(target), c.target_exists) << "nothing was made at the link's end";
            }
        }
    }
}

// The game itself, started as root in a shared directory where another
// user left a link named like the table to a file of root's.
TEST(SharedDirectory, TheGameStartedInASharedDirectoryLeavesAStrangersTargetAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can plant another user's link";
    const fs::path dir = test_directory();
    const fs::path shared = dir / "shared";
    fs::create_directories(shared);
    fs::create_directories(dir / "secret");
    ::chmod(shared.c_str(), 01777);
    ::chmod((dir / "secret").c_str(), 0700);
    const fs::path secret = dir / "secret" / "file";
    std::ofstream(secret) << "secret\n";
    ::chmod(secret.c_str(), 0640);
    fs::create_symlink(secret, shared / "dorvane.hsc");
    ASSERT_EQ(::lchown((shared / "dorvane.hsc").c_str(), NOBODY_UID, NOBODY_GID), 0);
    const ExeResult r = run_dorvane(shared, "--seed 1",
                                    "wait 500\nkey Space\nwait 3000\nkey F3\nwait 2500\nkey S\nwait 500\n"
                                    "key Space\nwait 1000\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_text(secret), "secret\n");
    EXPECT_TRUE(fs::is_symlink(shared / "dorvane.hsc"));
    EXPECT_EQ(count_lines(r.err), 2) << r.err;
    EXPECT_NE(r.err.find("not followed"), std::string::npos) << r.err;
}

}  // namespace
