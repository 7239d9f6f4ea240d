/*
 * Turns the window's settings into a short KEY=VALUE text and back, and moves that text between
 * memory and disk. Loading opens the file with a size limit, reads it into a stack buffer and
 * hands the bytes to the parser, which works on a copy and commits it only at the end. Saving
 * formats first, then makes the directories, then writes through a begin, write, commit or cancel
 * sequence. Loading and saving report a failure as one line on stderr and through their result.
 */
#include "pc/window/window_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/printable.h"
#include "pc/safe_file.h"
#include "pc/xdg_dirs.h"

namespace {

constexpr const char* FILE_NAME = "window.conf";
constexpr const char* HEADER = "# The DORVANE window as it was last closed; rewritten at each close.\n";
constexpr size_t VALUE_CHARS = 16;
constexpr size_t WHY_CHARS = 120;

// An empty value leaves end at value, and trailing text as in "3x" leaves *end nonzero. strtol
// accepts signs, so the first character is tested for them here. A number too big for long comes
// back as LONG_MAX and fails the range test.
bool parse_scale(const char* value, int& scale)
{
    char* end = nullptr;
    const long parsed = std::strtol(value, &end, 10);
    if (end == value || *end != '\0' || value[0] == '+' || value[0] == '-' || parsed < 1 ||
        parsed > WINDOW_SCALE_MAX)
        return false;
    scale = static_cast<int>(parsed);
    return true;
}

bool parse_flag(const char* value, bool& flag)
{
    if (std::strcmp(value, "yes") == 0 || std::strcmp(value, "no") == 0) {
        // After the exact comparisons the first letter alone tells the two words apart.
        flag = value[0] == 'y';
        return true;
    }
    return false;
}

void say(char* why, size_t size, int line, const char* what)
{
    std::snprintf(why, size, "line %d: %s", line, what);
}

}  // namespace

bool window_settings_parse(const char* text, size_t length, WindowSettings& settings, char* why, size_t why_size)
{
    // Lines are read into a copy, so damage found on a late line leaves the caller's settings as
    // they were, and keys not given keep the caller's values.
    WindowSettings read = settings;
    bool scale_seen = false;
    bool fullscreen_seen = false;
    int number = 0;
    for (size_t at = 0; at < length;) {
        ++number;
        const char* start = text + at;
        const void* newline = std::memchr(start, '\n', length - at);
        const size_t line_length = newline ? static_cast<const char*>(newline) - start : length - at;
        // Steps over the newline too. A last line without one puts this at length + 1, which also
        // ends the loop.
        at += line_length + 1;
        size_t used = line_length;
        // A file saved with CRLF line ends reads the same as one with LF.
        if (used > 0 && start[used - 1] == '\r')
            --used;
        if (used == 0 || start[0] == '#')
            continue;
        // The value is later read as a C string, where a NUL would hide whatever follows it: "3",
        // NUL, "x" would pass as 3.
        if (std::memchr(start, '\0', used)) {
            say(why, why_size, number, "a NUL byte");
            return false;
        }
        const char* equals = static_cast<const char*>(std::memchr(start, '=', used));
        if (!equals || equals == start) {
            say(why, why_size, number, "not KEY=VALUE");
            return false;
        }
        const size_t key_length = equals - start;
        // For "scale=3", used is 7 and key_length 5, which leaves 7 - 5 - 1 = 1 character of
        // value.
        const size_t value_length = used - key_length - 1;
        char value[VALUE_CHARS];
        // At most 15 characters fit beside the terminator. The limit holds for unknown keys as
        // well, since the key is looked at only afterwards.
        if (value_length >= sizeof value) {
            say(why, why_size, number, "the value is too long");
            return false;
        }
        std::memcpy(value, equals + 1, value_length);
        value[value_length] = '\0';
        // The key is not NUL-terminated inside the text, so the lengths are compared first;
        // "scaled" does not pass for "scale".
        auto key_is = [&](const char* key) {
            return key_length == std::strlen(key) && std::memcmp(start, key, key_length) == 0;
        };
        if (key_is("scale")) {
            // A repeated key is refused before its value is parsed, and the same flag then picks
            // the message.
            if (scale_seen || !parse_scale(value, read.scale)) {
                say(why, why_size, number, scale_seen ? "scale given twice" : "scale is not 1 to 8");
                return false;
            }
            scale_seen = true;
        } else if (key_is("fullscreen")) {
            if (fullscreen_seen || !parse_flag(value, read.fullscreen)) {
                say(why, why_size, number, fullscreen_seen ? "fullscreen given twice" : "fullscreen is not yes or no");
                return false;
            }
            fullscreen_seen = true;
        }
        // Any other key belongs to a later version.
    }
    settings = read;
    return true;
}

size_t window_settings_format(const WindowSettings& settings, char* out, size_t size)
{
    const int written = std::snprintf(out, size, "%sscale=%d\nfullscreen=%s\n", HEADER, settings.scale,
                                      settings.fullscreen ? "yes" : "no");
    // snprintf returns the length the whole text needs, so a result equal to size already means
    // that the last character was cut off.
    if (written < 0 || static_cast<size_t>(written) >= size)
        return 0;
    return static_cast<size_t>(written);
}

const char* window_settings_file()
{
    // Static, so that the returned pointer outlives the call; each call writes the same buffer
    // again.
    static char path[SAFE_FILE_PATH_BYTES];
    return xdg_user_file(XdgBase::config, FILE_NAME, path, sizeof path) ? path : nullptr;
}

bool window_settings_load(const char* path, WindowSettings& settings)
{
    FileProblem problem;
    std::FILE* file = safe_read_open(path, WINDOW_SETTINGS_MAX_BYTES, problem);
    char why[WHY_CHARS];
    if (!file) {
        // No file to read, as on a first run: the caller's settings stand.
        if (!problem.exists)
            return true;
        file_problem_text(problem, why, sizeof why);
    } else {
        char text[WINDOW_SETTINGS_MAX_BYTES];
        const size_t got = std::fread(text, 1, sizeof text, file);
        // The error flag belongs to the stream and must be read before fclose ends it.
        const bool failed = std::ferror(file) != 0;
        std::fclose(file);
        if (failed)
            std::snprintf(why, sizeof why, "cannot read the file");
        else if (window_settings_parse(text, got, settings, why, sizeof why))
            return true;
    }
    // Reached by a refused open, a failed read and a damaged text, each of which has filled why by
    // now.
    std::fprintf(stderr, "dorvane: ignoring the window settings in %s: %s\n", Printable(path).c_str(), why);
    return false;
}

bool window_settings_save(const char* path, const WindowSettings& settings)
{
    char text[WINDOW_SETTINGS_MAX_BYTES];
    const size_t length = window_settings_format(settings, text, sizeof text);
    FileProblem problem;
    SafeWrite write;
    bool saved = length > 0 && xdg_make_parent_directories(path, problem);
    if (saved) {
        std::FILE* file = safe_write_begin(write, path);
        // A short write counts as a failure, so only the complete text reaches the commit.
        saved = file && std::fwrite(text, 1, length, file) == length;
        if (file && !saved)
            safe_write_cancel(write);
        else if (saved)
            saved = safe_write_commit(write);
        // The reason for a failed write is kept in write; copying it lets the message below serve
        // directory failures and write failures alike.
        if (!saved)
            problem = write.problem;
    }
    if (!saved) {
        char why[WHY_CHARS];
        std::fprintf(stderr, "dorvane: cannot save the window settings to %s: %s\n", Printable(path).c_str(),
                     file_problem_text(problem, why, sizeof why));
    }
    return saved;
}
