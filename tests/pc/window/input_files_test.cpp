// The input devices' files the window's wait sleeps on where SDL has no
// wait of its own: news on one ends the wait at once and is read away, so
// the next wait sleeps again; a device that goes away is watched no more
// (or every wait would end at once); only event devices are watched. Pipes
// in a directory of the test's own stand in for /dev/input's devices.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pc/window/input_files.h"

namespace {

// Long enough that a wait ending on its time-out instead of on news fails
// the test by its result, not by a clock.
constexpr int LONG_MS = 5000;
constexpr int SHORT_MS = 20;

class InputFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/dorvane-input-files.XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
        input_files_close();
    }
    void TearDown() override
    {
        input_files_close();
        for (const int fd : writers)
            ::close(fd);
        for (const std::string& path : made)
            ::unlink(path.c_str());
        ::rmdir(dir.c_str());
    }
    // A pipe named name in the directory; writer() opens its writing end.
    void device(const std::string& name)
    {
        const std::string path = dir + "/" + name;
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        made.push_back(path);
    }
    // (Read and write: it opens whether or not the pipe is watched.)
    int writer(const std::string& name)
    {
        const int fd = ::open((dir + "/" + name).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        writers.push_back(fd);
        return fd;
    }
    void regular_file(const std::string& name)
    {
        const std::string path = dir + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
        made.push_back(path);
    }
    static void send(int fd) { ASSERT_EQ(::write(fd, "abc", 3), 3); }

    std::string dir;
    std::vector<std::string> made;
    std::vector<int> writers;
};

TEST_F(InputFilesTest, NewsEndsTheWaitAtOnceAndIsReadAway)
{
    device("event0");
    device("event1");
    ASSERT_TRUE(input_files_watch_directory(dir.c_str()));
    const int first = writer("event0");
    const int second = writer("event1");
    EXPECT_FALSE(input_files_wait(SHORT_MS)) << "nothing sent yet";
    for (const int fd : {first, second}) {
        send(fd);
        EXPECT_TRUE(input_files_wait(LONG_MS));
        EXPECT_FALSE(input_files_wait(SHORT_MS)) << "what was sent is read away";
    }
}

TEST_F(InputFilesTest, OnlyEventDevicesAreWatched)
{
    device("mouse0");
    regular_file("event7");
    ASSERT_TRUE(input_files_watch_directory(dir.c_str()));
    send(writer("mouse0"));
    EXPECT_FALSE(input_files_wait(SHORT_MS)) << "neither the mouse0 pipe nor a regular file is watched";
    pollfd fds[INPUT_FILES_MOST];
    EXPECT_EQ(input_files_poll_set(fds, INPUT_FILES_MOST), 0u);
}

TEST_F(InputFilesTest, ADeviceWatchedTwiceIsPolledOnce)
{
    device("event0");
    ASSERT_TRUE(input_files_watch_directory(dir.c_str()));
    ASSERT_TRUE(input_files_watch_directory(dir.c_str()));
    pollfd fds[INPUT_FILES_MOST];
    EXPECT_EQ(input_files_poll_set(fds, INPUT_FILES_MOST), 1u);
}

TEST_F(InputFilesTest, ADeviceThatGoesAwayIsWatchedNoMore)
{
    device("event0");
    ASSERT_TRUE(input_files_watch_directory(dir.c_str()));
    const int fd = writer("event0");
    ::close(fd);
    writers.clear();
    EXPECT_TRUE(input_files_wait(LONG_MS)) << "the hang-up is news";
    EXPECT_FALSE(input_files_wait(SHORT_MS)) << "a device gone must not end every wait";
    pollfd fds[INPUT_FILES_MOST];
    EXPECT_EQ(input_files_poll_set(fds, INPUT_FILES_MOST), 0u);
}

TEST_F(InputFilesTest, TheControllersFileIsWatchedUntilItIsLetGo)
{
    device("js-pad");
    input_files_watch_controller((dir + "/js-pad").c_str());
    const int fd = writer("js-pad");
    send(fd);
    EXPECT_TRUE(input_files_wait(LONG_MS));
    input_files_watch_controller(nullptr);
    send(fd);
    EXPECT_FALSE(input_files_wait(SHORT_MS)) << "a controller let go wakes nothing";
    input_files_watch_controller((dir + "/no-such-pad").c_str());
    EXPECT_FALSE(input_files_wait(SHORT_MS)) << "a path that cannot be opened is no file to watch";
}

TEST_F(InputFilesTest, AMissingDirectoryIsNoFileToWatch)
{
    EXPECT_FALSE(input_files_watch_directory((dir + "/missing").c_str()));
    EXPECT_FALSE(input_files_wait(SHORT_MS));
}

}  // namespace
