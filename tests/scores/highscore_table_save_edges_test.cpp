// The edges of a save beside the table: the new file keeps the old one's
// ACL and extended attributes, a save clears away only its own old
// leftovers, names at the length limits, and a full disk. As root and as
// an unprivileged player where the user makes a difference.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "scores/highscore_table.h"
#include "tests/support/as_user.h"
#include "tests/support/exe_runner.h"
#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uid_t STRANGER_UID = 4242;

Bytes table_bytes(int32_t best)
{
    HighscoreTable table{};
    builtin_highscores(table);
    table.rows[9].score = best;
    std::array<uint8_t, HIGHSCORE_FILE_BYTES> bytes{};
    encode_highscores(table, bytes);
    return {bytes.begin(), bytes.end()};
}

void write_bytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<std::string> names_in(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// In a child as the user: loads the table, enters a best score, saves;
// stderr goes to `err`. Returns 1 saved, 0 refused, else the child failed.
int save_as(const TestUser& user, const fs::path& table, const fs::path& err)
{
    std::ofstream{err};
    give_to(err, user);
    const std::string table_text = table.string();
    return run_as(user, [&] {
        if (!std::freopen(err.c_str(), "w", stderr))
            return 98;
        highscore_set_file(table_text.c_str());
        load_highscores();
        insert_highscore(88888);
        const bool saved = save_highscores();
        std::fflush(stderr);
        return saved ? 1 : 0;
    });
}

// ---- ACL and extended attributes ----------------------------------------------------

// A POSIX ACL in the kernel's extended attribute form.
struct AclEntry {
    uint16_t tag;
    uint16_t perm;
    uint32_t id;
};
constexpr uint16_t ACL_USER_OBJ_TAG = 0x01, ACL_USER_TAG = 0x02, ACL_GROUP_OBJ_TAG = 0x04, ACL_MASK_TAG = 0x10,
                   ACL_OTHER_TAG = 0x20;
constexpr uint32_t NO_ID = 0xFFFFFFFFu;

std::string acl_value(const std::vector<AclEntry>& entries)
{
    std::string value;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            value += static_cast<char>(v >> (8 * i));
    };
    put(2, 4);  // the format's version
    for (const AclEntry& e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return value;
}

std::map<std::string, std::string> attributes_of(const fs::path& path)
{
    std::map<std::string, std::string> found;
    char names[4096];
    const ssize_t length = ::llistxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; at > -1 && at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        char value[4096];
        const ssize_t size = ::lgetxattr(path.c_str(), names + at, value, sizeof value);
        found[names + at] = size < 0 ? "?" : std::string(value, static_cast<size_t>(size));
    }
    return found;
}

TEST(SaveEdges, TheNewTableKeepsTheOldOnesAclAndAttributes)
{
    for (const TestUser& user : test_users()) {
        SCOPED_TRACE(std::string("as ") + user.name);
        const fs::path dir = test_directory() / user.name;
        fs::create_directories(dir);
        const fs::path table = dir / "dorvane.hsc";
        write_bytes(table, table_bytes(30000));
        ::chmod(table.c_str(), 0640);
        const std::string acl = acl_value({{ACL_USER_OBJ_TAG, 6, NO_ID},
                                           {ACL_USER_TAG, 6, STRANGER_UID},
                                           {ACL_GROUP_OBJ_TAG, 4, NO_ID},
                                           {ACL_MASK_TAG, 6, NO_ID},
                                           {ACL_OTHER_TAG, 0, NO_ID}});
        if (::setxattr(table.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
            ::setxattr(table.c_str(), "user.origin", "hall", 4, 0) != 0) {
            GTEST_SKIP() << "the temporary directory's file system takes no ACL or user attributes";
        }
        // The directory gives new files an ACL of its own, with a wider mask.
        const std::string inherited = acl_value({{ACL_USER_OBJ_TAG, 7, NO_ID},
                                                 {ACL_GROUP_OBJ_TAG, 7, NO_ID},
                                                 {ACL_MASK_TAG, 7, NO_ID},
                                                 {ACL_OTHER_TAG, 5, NO_ID}});
        ASSERT_EQ(::setxattr(dir.c_str(), "system.posix_acl_default", inherited.data(), inherited.size(), 0), 0);
        give_to(dir, user);
        give_to(table, user);
        struct stat before {};
        ::stat(table.c_str(), &before);
        const auto attributes_before = attributes_of(table);

        EXPECT_EQ(save_as(user, table, dir.parent_path() / (std::string(user.name) + ".err")), 1);
        struct stat after {};
        ::stat(table.c_str(), &after);
        EXPECT_EQ(read_bytes(table).size(), static_cast<size_t>(HIGHSCORE_FILE_BYTES));
        EXPECT_NE(read_bytes(table), table_bytes(30000)) << "saved";
        EXPECT_EQ(after.st_mode, before.st_mode) << "the group bits stay the ACL's mask";
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(attributes_of(table), attributes_before);
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"dorvane.hsc"});

        // A table without an ACL gets none from the directory either.
        const fs::path plain = dir / "plain.hsc";
        write_bytes(plain, table_bytes(30000));
        ::chmod(plain.c_str(), 0644);
        ::removexattr(plain.c_str(), "system.posix_acl_access");
        give_to(plain, user);
        EXPECT_EQ(save_as(user, plain, dir.parent_path() / (std::string(user.name) + "-plain.err")), 1);
        struct stat plain_after {};
        ::stat(plain.c_str(), &plain_after);
        EXPECT_EQ(plain_after.st_mode & 07777, 0644u);
        EXPECT_EQ(attributes_of(plain).count("system.posix_acl_access"), 0u);
    }
}

// ---- a killed save's leftovers --------------------------------------------------------

struct LeftoverCase {
    const char* name;
    int age_s;
    enum Kind { file, directory, link, second_name } kind;
    bool strangers;
    bool removed;
};

TEST(SaveEdges, ASaveRemovesOnlyItsOwnLeftoversOlderThanAnHour)
{
    const LeftoverCase cases[] = {
        {"dorvane.hsc.tmp-Ab3XyZ", 7200, LeftoverCase::file, false, true},
        {"dorvane.hsc.tmp-009911", 3700, LeftoverCase::file, false, true},
        {"dorvane.hsc.tmp-Young1", 600, LeftoverCase::file, false, false},
        {"dorvane.hsc.tmp-Other1", 7200, LeftoverCase::file, true, false},
        {"dorvane.hsc.tmp-Short", 7200, LeftoverCase::file, false, false},
        {"dorvane.hsc.tmp-Longer1", 7200, LeftoverCase::file, false, false},
        {"dorvane.hsc.tmp-Dot.12", 7200, LeftoverCase::file, false, false},
        {"other.hsc.tmp-Ab3XyZ", 7200, LeftoverCase::file, false, false},
        {"dorvane.hsc.tmp-Dir123", 7200, LeftoverCase::directory, false, false},
        {"dorvane.hsc.tmp-Link12", 7200, LeftoverCase::link, false, false},
        {"dorvane.hsc.tmp-Twice1", 7200, LeftoverCase::second_name, false, false},
    };
    for (const TestUser& user : test_users()) {
        SCOPED_TRACE(std::string("as ") + user.name);
        const fs::path dir = test_directory() / user.name;
        fs::create_directories(dir);
        give_to(dir, user);
        const fs::path table = dir / "dorvane.hsc";
        write_bytes(table, table_bytes(30000));
        give_to(table, user);
        std::vector<const LeftoverCase*> made;
        for (const LeftoverCase& c : cases) {
            if (c.strangers && ::geteuid() != 0) {
                std::cout << "[  SKIPPED ] another user's leftover: only root can make one\n";
                continue;
            }
            made.push_back(&c);
            const fs::path path = dir / c.name;
            switch (c.kind) {
            case LeftoverCase::directory:
                fs::create_directory(path);
                break;
            case LeftoverCase::link:
                fs::create_symlink("dorvane.hsc", path);
                break;
            case LeftoverCase::second_name:
                write_bytes(dir / "keep.hsc", table_bytes(1));
                fs::create_hard_link(dir / "keep.hsc", path);
                give_to(dir / "keep.hsc", user);
                break;
            case LeftoverCase::file:
                write_bytes(path, table_bytes(1));
                break;
            }
            give_to(path, user);
            if (c.strangers) {
                ASSERT_EQ(::lchown(path.c_str(), STRANGER_UID, STRANGER_UID), 0);
            }
            const timespec when[2] = {{std::time(nullptr) - c.age_s, 0}, {std::time(nullptr) - c.age_s, 0}};
            ::utimensat(AT_FDCWD, path.c_str(), when, AT_SYMLINK_NOFOLLOW);
        }
        ASSERT_EQ(save_as(user, table, dir.parent_path() / (std::string(user.name) + ".err")), 1);
        const std::vector<std::string> left = names_in(dir);
        for (const LeftoverCase* c : made)
            EXPECT_EQ(std::count(left.begin(), left.end(), c->name), c->removed ? 0 : 1) << c->name;
    }
}

// ---- names at the length limits ----------------------------------------------------------

TEST(SaveEdges, NamesUpToTheLimitSaveAndALongerPathIsRefusedAsTooLong)
{
    const fs::path dir = test_directory();
    for (const size_t length : {244u, 245u, 250u, 255u}) {
        const fs::path table = dir / std::string(length, 'n');
        highscore_set_file(table.c_str());
        load_highscores();
        insert_highscore(50000);
        EXPECT_TRUE(save_highscores()) << length << " bytes";
        EXPECT_EQ(read_bytes(table).size(), static_cast<size_t>(HIGHSCORE_FILE_BYTES)) << length;
        fs::remove(table);
        EXPECT_TRUE(fs::is_empty(dir)) << length << ": a temporary file stayed";
    }
    // Paths of 4085 to 4095 characters: the name itself may be made, but
    // no temporary name beside it fits within the path limit.
    fs::path deep = dir;
    while (deep.string().size() < 3600)
        deep /= std::string(200, 'd');
    deep /= std::string(3900 - deep.string().size() - 1, 'e');  // the names below: 184 to 194 bytes
    fs::create_directories(deep);
    for (const size_t length : {4085u, 4090u, 4095u}) {
        const std::string path = deep.string() + "/" + std::string(length - deep.string().size() - 1, 'f');
        ASSERT_EQ(path.size(), length);
        highscore_set_file(path.c_str());
        load_highscores();
        insert_highscore(50000);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(save_highscores()) << length;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(count_lines(said), 1) << said;
        EXPECT_NE(said.find("the name is too long"), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(path));
    }
    highscore_set_file(nullptr);
}

// ---- a full disk ------------------------------------------------------------------------

TEST(SaveEdges, OnAFullDiskTheTableIsRewrittenInPlaceWhereItFits)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    const fs::path disk = test_directory() / "disk";
    fs::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k,mode=0777") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    struct Case {
        const char* what;
        size_t old_size;
        bool saved;
    };
    const Case cases[] = {
        {"the old table's room holds the new one", HIGHSCORE_FILE_BYTES, true},
        {"an empty old file has no room", 0, false},
    };
    for (const TestUser& user : test_users()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", as " + user.name);
            const fs::path table = disk / "dorvane.hsc";
            const Bytes old_bytes = c.old_size ? table_bytes(30000) : Bytes{};
            write_bytes(table, old_bytes);
            give_to(table, user);
            // Fill the disk to the last block.
            {
                std::ofstream filler(disk / "filler", std::ios::binary);
                const std::string block(4096, 'x');
                while (filler.write(block.data(), block.size()))
                    ;
            }
            std::ofstream(disk / "crumbs", std::ios::binary) << std::string(1, 'x');
            const int result = save_as(user, table, disk.parent_path() / "err.txt");
            const Bytes err = read_bytes(disk.parent_path() / "err.txt");
            const std::string said(err.begin(), err.end());
            EXPECT_EQ(result, c.saved ? 1 : 0) << said;
            if (c.saved) {
                EXPECT_EQ(read_bytes(table).size(), static_cast<size_t>(HIGHSCORE_FILE_BYTES));
                EXPECT_NE(read_bytes(table), old_bytes);
            } else {
                EXPECT_EQ(read_bytes(table), old_bytes) << "the old file stays as it was";
                EXPECT_NE(said.find("No space left"), std::string::npos) << said;
            }
            fs::remove(disk / "filler");
            fs::remove(disk / "crumbs");
            std::vector<std::string> left = names_in(disk);
            EXPECT_EQ(left, std::vector<std::string>{"dorvane.hsc"}) << "no temporary file stays";
            fs::remove(table);
        }
    }
    ::umount(disk.c_str());
}

}  // namespace
