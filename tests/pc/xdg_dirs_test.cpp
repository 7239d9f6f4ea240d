// The player's data and settings directories: which path the variables and
// the home directory give, and the directories made on the first save.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pc/xdg_dirs.h"
#include "tests/support/exe_runner.h"

namespace {

namespace fs = std::filesystem;

TEST(XdgFilePath, TheVariableWinsWhenAbsoluteElseTheHomeDirectoryGivesTheDefault)
{
    struct Case {
        XdgBase base;
        const char* xdg;
        const char* home;
        const char* expected;  // nullptr: no path
    };
    const Case cases[] = {
        {XdgBase::data, "/data", "/home/p", "/data/dorvane/f"},
        {XdgBase::config, "/conf", "/home/p", "/conf/dorvane/f"},
        {XdgBase::data, nullptr, "/home/p", "/home/p/.local/share/dorvane/f"},
        {XdgBase::config, nullptr, "/home/p", "/home/p/.config/dorvane/f"},
        {XdgBase::state, "/st", "/home/p", "/st/dorvane/f"},
        {XdgBase::state, nullptr, "/home/p", "/home/p/.local/state/dorvane/f"},
        {XdgBase::state, "st", "/home/p", "/home/p/.local/state/dorvane/f"},
        // Empty or relative values count as unset.
        {XdgBase::data, "", "/home/p", "/home/p/.local/share/dorvane/f"},
        {XdgBase::config, "relative/conf", "/home/p", "/home/p/.config/dorvane/f"},
        {XdgBase::data, "/data", nullptr, "/data/dorvane/f"},
        {XdgBase::data, nullptr, nullptr, nullptr},
        {XdgBase::data, "", "", nullptr},
        {XdgBase::config, "conf", "home", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " / " + (c.home ? c.home : "(unset)"));
        char out[256] = "junk";
        EXPECT_EQ(xdg_file_path(c.base, c.xdg, c.home, "f", out, sizeof out), c.expected != nullptr);
        EXPECT_STREQ(out, c.expected ? c.expected : "");
    }
}

TEST(XdgFilePath, APathThatDoesNotFitIsNone)
{
    // The first path has 22 characters and needs 23 bytes with its terminator, so it fits. The
    // second has 39 and must be refused whole, not cut short.
    char out[24];
    EXPECT_TRUE(xdg_file_path(XdgBase::data, "/d", nullptr, "dorvane.hsc", out, sizeof out));
    EXPECT_STREQ(out, "/d/dorvane/dorvane.hsc");
    EXPECT_FALSE(xdg_file_path(XdgBase::data, "/a-longer-directory", nullptr, "dorvane.hsc", out, sizeof out));
    EXPECT_STREQ(out, "");
}

TEST(XdgMakeParentDirectories, MakesTheMissingLevelsForThePlayerAloneAndKeepsTheOthers)
{
    const fs::path dir = test_directory();
    // create_directories is subject to the umask, so the mode is then set outright; otherwise the
    // 0755 check below would depend on who runs the test.
    fs::create_directories(dir / "there");
    ::chmod((dir / "there").c_str(), 0755);
    const fs::path file = dir / "there/new/dorvane/dorvane.hsc";
    FileProblem problem;
    ASSERT_TRUE(xdg_make_parent_directories(file.c_str(), problem)) << problem.what;
    for (const fs::path& made : {dir / "there/new", dir / "there/new/dorvane"}) {
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0) << made;
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
    struct stat kept {};
    ASSERT_EQ(::stat((dir / "there").c_str(), &kept), 0);
    EXPECT_EQ(kept.st_mode & 0777, 0755u);
    EXPECT_FALSE(fs::exists(file)) << "only directories are made";
    // Again: everything is there already.
    EXPECT_TRUE(xdg_make_parent_directories(file.c_str(), problem));
}

TEST(XdgMakeParentDirectories, AFileInTheWayIsAProblemAndStaysAsItIs)
{
    const fs::path dir = test_directory();
    // A plain file takes the name that the wanted path needs as a directory.
    std::ofstream(dir / "dorvane") << "mine";
    FileProblem problem;
    EXPECT_FALSE(xdg_make_parent_directories((dir / "dorvane/dorvane.hsc").c_str(), problem));
    EXPECT_NE(problem.what, nullptr);
    EXPECT_EQ(read_text_file(dir / "dorvane"), "mine");
}

}  // namespace
