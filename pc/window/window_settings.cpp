#include "pc/window/window_settings.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "pc/printable.h"
#include "pc/safe_file.h"
#include "pc/text_lines.h"
#include "pc/xdg_dirs.h"

namespace {

constexpr const char* FILE_NAME = "window.conf";
constexpr const char* HEADER = "# The DORVANE window as it was last closed; rewritten at each close.\n";
constexpr size_t VALUE_CHARS = 16;
constexpr size_t WHY_CHARS = 120;

bool parse_scale(std::string_view value, int& scale)
{
    // Blanks before the number are let pass, as they always were.
    TextWords words{value};
    int64_t parsed = 0;
    if (text_integer(words.rest(), 1, WINDOW_SCALE_MAX, parsed) != TextNumber::ok)
        return false;
    scale = static_cast<int>(parsed);
    return true;
}

bool parse_flag(std::string_view value, bool& flag)
{
    if (value == "yes" || value == "no") {
        flag = value == "yes";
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
    WindowSettings read = settings;
    bool scale_seen = false;
    bool fullscreen_seen = false;
    // KEY=VALUE lines; only the length of a value is limited.
    std::array<char, WINDOW_SETTINGS_MAX_BYTES + 2> buffer;
    TextLines lines(std::string_view(text, length), buffer.data(), WINDOW_SETTINGS_MAX_BYTES);
    std::string_view line;
    for (TextLineStatus status; (status = lines.next(line)) != TextLineStatus::end;) {
        const int number = static_cast<int>(lines.line_number());
        if (line.empty() || line.front() == '#')
            continue;
        if (status == TextLineStatus::nul) {
            say(why, why_size, number, "a NUL byte");
            return false;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0) {
            say(why, why_size, number, "not KEY=VALUE");
            return false;
        }
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (value.size() >= VALUE_CHARS) {
            say(why, why_size, number, "the value is too long");
            return false;
        }
        if (key == "scale") {
            if (scale_seen || !parse_scale(value, read.scale)) {
                say(why, why_size, number, scale_seen ? "scale given twice" : "scale is not 1 to 8");
                return false;
            }
            scale_seen = true;
        } else if (key == "fullscreen") {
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
