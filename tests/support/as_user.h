// Who a file case is tried as. Root may write where a player may not, so a
// suite run as root tries each case as root and again as the unprivileged
// user nobody (a child process that drops to it); a suite run as another
// user tries them as that user only.
#pragma once

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

constexpr uid_t NOBODY_UID = 65534;
constexpr gid_t NOBODY_GID = 65534;

struct TestUser {
    const char* name;
    bool drop_to_nobody;  // the suite is root and this run is as nobody
    bool privileged;      // root: writes where the modes say no
};

inline std::vector<TestUser> test_users()
{
    if (::geteuid() != 0)
        return {{"the suite's own user", false, false}};
    return {{"root", false, true}, {"nobody", true, false}};
}

// What a case's directory is owned by, so that the user can work in it.
inline void give_to(const std::filesystem::path& path, const TestUser& user)
{
    if (user.drop_to_nobody) {
        ASSERT_EQ(::lchown(path.c_str(), NOBODY_UID, NOBODY_GID), 0) << path;
    }
}

// Runs body() in a child process as the user; returns its exit code
// (body's result), or -1 when the child died otherwise.
template <typename Body>
int run_as(const TestUser& user, Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (user.drop_to_nobody &&
            (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY_GID) != 0 || ::setuid(NOBODY_UID) != 0))
            ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The command prefix that runs a program as the user (setpriv), or "" for
// the suite's own user; nullptr when it cannot be done here.
inline const char* command_as(const TestUser& user)
{
    if (!user.drop_to_nobody)
        return "";
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0)
        return nullptr;
    return "setpriv --reuid=65534 --regid=65534 --clear-groups ";
}
