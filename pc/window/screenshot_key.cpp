// The window's F12: the screen as a script's `shot` would save it, in the
// first free dorvane-NNNN.png of the current directory, and beside it the
// same screen at the monitor's 4:3 (dorvane-NNNN-4x3.png, 1600 x 1200). The
// window's title says where for two seconds.
#include <fcntl.h>
#include <limits.h>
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
constexpr uint64_t TITLE_SHOWN_US = 2000000;

// The name, taken with O_EXCL: a file that exists (or appears meanwhile) is
// never replaced. -1 with errno EEXIST when it is taken.
std::FILE* create_new(const char* name)
{
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, SCREENSHOT_FILE_MODE);
    if (fd < 0)
        return nullptr;
    std::FILE* out = ::fdopen(fd, "wb");
    if (!out) {
        const int error = errno;
        ::close(fd);
        ::unlink(name);
        errno = error;
    }
    return out;
}

// Writes and closes; a picture that could not be written is taken away again.
bool finish(std::FILE* out, const char* name, bool (*write)(std::FILE*))
{
    const bool written = write(out);
    const bool closed = std::fclose(out) == 0;
    if (written && closed)
        return true;
    ::unlink(name);
    return false;
}

}  // namespace

// A failure is told on one line; the game goes on. It is saved at once,
// not queued for pump(): a queued call would end the wait early, and the
// game's extra poll would shift its virtual timeline. While the game waits,
// its frame and DAC are those of the wait's start.
void window_save_numbered_screenshot()
{
    std::array<char, SCREENSHOT_NAME_BYTES> name{};
    std::array<char, SCREENSHOT_NAME_BYTES> wide_name{};
    for (int number = 1; number <= SCREENSHOT_NUMBER_MAX; ++number) {
        std::snprintf(name.data(), name.size(), "%s-%04d.png", SCREENSHOT_PREFIX, number);
        std::snprintf(wide_name.data(), wide_name.size(), "%s-%04d-4x3.png", SCREENSHOT_PREFIX, number);
        std::FILE* out = create_new(name.data());
        if (!out && errno == EEXIST)
            continue;
        if (!out) {
            std::fprintf(stderr, "dorvane: cannot save the screenshot %s: %s\n", name.data(), std::strerror(errno));
            return;
        }
        if (!finish(out, name.data(), host_write_screenshot)) {
            std::fprintf(stderr, "dorvane: cannot save the screenshot %s\n", name.data());
            return;
        }
        // The 4:3 picture never replaces a file either; without it the
        // 320 x 200 one still counts.
        std::FILE* wide = create_new(wide_name.data());
        const bool wide_saved = wide && finish(wide, wide_name.data(), host_write_screenshot_4x3);
        if (!wide_saved)
            std::fprintf(stderr, "dorvane: cannot save the screenshot %s\n", wide_name.data());
        std::array<char, PATH_MAX> here{};
        std::array<char, PATH_MAX + 64> said{};
        std::snprintf(said.data(), said.size(), "saved %s/%s%s", ::getcwd(here.data(), here.size()) ? here.data() : ".",
                      name.data(), wide_saved ? " (and -4x3)" : "");
        window_video_say(said.data(), window_wall_us() + TITLE_SHOWN_US);
        return;
    }
    std::fprintf(stderr, "dorvane: no screenshot saved: %s-0001.png to -%04d.png are all taken\n", SCREENSHOT_PREFIX,
                 SCREENSHOT_NUMBER_MAX);
}
