#include "pc/window/input_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// What a drain reads at a time; an event device's records are 24 bytes.
constexpr size_t DRAIN_BYTES = 1024;
// The event devices' names: event0, event1 ...
constexpr char EVENT_PREFIX[] = "event";

struct Watched {
    int fd = -1;
    uint64_t identity = 0;  // the device's number (a pipe's inode): each is watched once
};

struct InputFiles {
    std::array<Watched, INPUT_FILES_MOST> files{};
    size_t count = 0;
    int controller_fd = -1;
};
InputFiles input_files;

int open_quietly(const char* path)
{
    return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

bool watched_already(uint64_t identity)
{
    for (size_t i = 0; i < input_files.count; ++i)
        if (input_files.files[i].identity == identity)
            return true;
    return false;
}

// An event device with keys or buttons (a keyboard, a mouse, a pad); one
// that only reports positions (an accelerometer streams them all the time)
// would end every wait. What does not answer the question is kept.
bool has_keys(int fd)
{
    std::array<unsigned long, 1> types{};
    if (::ioctl(fd, EVIOCGBIT(0, sizeof types), types.data()) < 0)
        return true;
    return (types[0] >> EV_KEY) & 1u;
}

// Reads everything fd holds now; false when it held nothing (or is gone).
bool drain(int fd)
{
    std::array<char, DRAIN_BYTES> buffer{};
    bool any = false;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            any = true;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return any;
    }
}

// Stops watching fd.
void forget(int fd)
{
    ::close(fd);
    if (fd == input_files.controller_fd) {
        input_files.controller_fd = -1;
        return;
    }
    for (size_t i = 0; i < input_files.count; ++i) {
        if (input_files.files[i].fd == fd) {
            input_files.files[i] = input_files.files[--input_files.count];
            input_files.files[input_files.count] = Watched{};
            return;
        }
    }
}

}  // namespace

void input_files_close()
{
    for (size_t i = 0; i < input_files.count; ++i)
        ::close(input_files.files[i].fd);
    if (input_files.controller_fd >= 0)
        ::close(input_files.controller_fd);
    input_files = InputFiles{};
}

bool input_files_watch_directory(const char* dir)
{
    DIR* listing = ::opendir(dir);
    if (!listing)
        return false;
    while (const dirent* entry = ::readdir(listing)) {
        if (input_files.count == INPUT_FILES_MOST)
            break;
        if (std::strncmp(entry->d_name, EVENT_PREFIX, sizeof EVENT_PREFIX - 1) != 0)
            continue;
        std::array<char, 512> path{};
        if (std::snprintf(path.data(), path.size(), "%s/%s", dir, entry->d_name) >= static_cast<int>(path.size()))
            continue;
        const int fd = open_quietly(path.data());
        if (fd < 0)
            continue;
        struct stat info {};
        // Only devices and pipes (a test's stand-in): a regular file is always readable.
        const bool device = ::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode);
        const bool pipe = !device && S_ISFIFO(info.st_mode);
        const uint64_t identity = device ? info.st_rdev : info.st_ino;
        if (!(device || pipe) || watched_already(identity) || (device && !has_keys(fd))) {
            ::close(fd);
            continue;
        }
        input_files.files[input_files.count++] = {fd, identity};
    }
    ::closedir(listing);
    return true;
}

void input_files_watch_controller(const char* path)
{
    if (input_files.controller_fd >= 0)
        ::close(input_files.controller_fd);
    input_files.controller_fd = path ? open_quietly(path) : -1;
}

size_t input_files_poll_set(pollfd* fds, size_t room)
{
    size_t n = 0;
    if (input_files.controller_fd >= 0 && n < room)
        fds[n++] = {input_files.controller_fd, POLLIN, 0};
    for (size_t i = 0; i < input_files.count && n < room; ++i)
        fds[n++] = {input_files.files[i].fd, POLLIN, 0};
    return n;
}

bool input_files_drain(const pollfd* fds, size_t count)
{
    bool news = false;
    for (size_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0)
            continue;
        news = true;
        // A device unplugged reports an error, or is readable with nothing
        // to read: it is watched no more, or every wait would end at once.
        if ((fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) == 0 && drain(fds[i].fd))
            continue;
        forget(fds[i].fd);
    }
    return news;
}

bool input_files_wait(int timeout_ms)
{
    std::array<pollfd, INPUT_FILES_MOST + 1> fds{};
    const size_t count = input_files_poll_set(fds.data(), fds.size());
    const int ready = ::poll(fds.data(), count, timeout_ms < 0 ? 0 : timeout_ms);
    // A signal ends the wait like a timeout: the core then sees it.
    return ready > 0 && input_files_drain(fds.data(), count);
}
