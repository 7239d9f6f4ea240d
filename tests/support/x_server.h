// A real X server of a test's own (Xvfb on a free display), and a real
// window manager on it when the test wants one. Tests skip when the
// programs are not installed; the project's packages include them.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

extern char** environ;

// Starts a program (argv[0], looked up on PATH) with stderr thrown away,
// close_fd (when given) closed in it; -1 when it cannot.
inline pid_t spawn_quietly(const char* const argv[], int close_fd = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (close_fd >= 0)
        posix_spawn_file_actions_addclose(&actions, close_fd);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Ends a process this test started (by its id) and waits for it.
inline void stop_process(pid_t& pid)
{
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// Starts Xvfb on a free display of the given screen ("1024x768x24"): its
// name (":N"), or "" when it cannot run here.
inline std::string start_xvfb(pid_t& pid, const char* screen = "1024x768x24")
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "";
    const std::string fd_text = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", screen, "-nolisten", "tcp", nullptr};
    pid = spawn_quietly(argv, fds[0]);
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (pid <= 0 || number.empty()) {
        stop_process(pid);
        return "";
    }
    return ":" + number;
}

// The window manager has taken the display: it names itself on the root
// window (_NET_SUPPORTING_WM_CHECK), as the desktop's standard says.
inline bool window_manager_running(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data);
    const bool running = status == Success && data && count == 1;
    if (data)
        XFree(data);
    return running;
}

// Starts openbox on the display and waits (up to five seconds) until it
// manages it; -1 when openbox is not installed or never came.
inline pid_t start_window_manager(const std::string& display_name)
{
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display)
        return -1;
    const std::string display_arg = "DISPLAY=" + display_name;
    const char* argv[] = {"env", display_arg.c_str(), "openbox", "--sm-disable", nullptr};
    pid_t pid = spawn_quietly(argv);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool running = false;
    while (pid > 0 && !running && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        running = window_manager_running(display);
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            pid = -1;  // it ended: not installed, or refused the display
    }
    XCloseDisplay(display);
    if (!running)
        stop_process(pid);
    return pid;
}
