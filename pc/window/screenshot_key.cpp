// The window's F12: the screen as a script's `shot` would save it, in the
// first free dorvane-NNNN.png of the current directory.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/host.h"
#include "pc/window/window.h"

namespace {

// F12 saves the screen as the first free SCREENSHOT_PREFIX-0001.png ..
// -9999.png in the current directory.
constexpr const char* SCREENSHOT_PREFIX = "dorvane";
constexpr int SCREENSHOT_NUMBER_MAX = 9999;
constexpr size_t SCREENSHOT_NAME_BYTES = 32;
constexpr mode_t SCREENSHOT_FILE_MODE = 0644;  // less the umask

}  // namespace

// The first free name, taken with O_EXCL: a file that exists (or appears
// meanwhile) is never replaced. A failure is told on one line; the game goes on.
// It is saved at once, not queued for pump(): a queued call would end the
// wait early, and the game's extra poll would shift its virtual timeline.
// While the game waits, its frame and DAC are those of the wait's start.
void window_save_numbered_screenshot()
{
    std::array<char, SCREENSHOT_NAME_BYTES> name{};
    for (int number = 1; number <= SCREENSHOT_NUMBER_MAX; ++number) {
        std::snprintf(name.data(), name.size(), "%s-%04d.png", SCREENSHOT_PREFIX, number);
        const int fd = ::open(name.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, SCREENSHOT_FILE_MODE);
        if (fd < 0 && errno == EEXIST)
            continue;
        std::FILE* out = fd < 0 ? nullptr : ::fdopen(fd, "wb");
        if (!out) {
            std::fprintf(stderr, "dorvane: cannot save the screenshot %s: %s\n", name.data(), std::strerror(errno));
            if (fd >= 0) {
                ::close(fd);
                ::unlink(name.data());
            }
            return;
        }
        const bool written = host_write_screenshot(out);
        const bool closed = std::fclose(out) == 0;
        if (!written || !closed) {
            std::fprintf(stderr, "dorvane: cannot save the screenshot %s\n", name.data());
            ::unlink(name.data());
        }
        return;
    }
    std::fprintf(stderr, "dorvane: no screenshot saved: %s-0001.png to -%04d.png are all taken\n", SCREENSHOT_PREFIX,
                 SCREENSHOT_NUMBER_MAX);
}
