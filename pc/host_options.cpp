// The command line of the harness: options begin with "--" and are taken out
// before the game's own rule ("ADLIB") sees what remains.
#include "pc/host.h"
#include "pc/printable.h"
#include "pc/replay.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Walks argv once, left to right: option values go straight into the caller's HostOptions, and the
// other arguments are gathered in a static array that game_argv points to at the end. A bad
// argument is reported through fail() and ends the walk at once, so after a false return the
// options may be partly filled. A recording is loaded only when the whole line has been accepted.
HostOptions host_options;

namespace {

// A day: more than any board could need, and no overflow of the clock.
constexpr double SOLVE_LIMIT_MAX_S = 86400.0;

bool parse_number(const char* text, unsigned long max, unsigned long& value)
{
    // strtoul would take a minus sign and wrap the number round, and empty text would pass the end
    // test below as 0.
    if (!text || !*text || *text == '-' || *text == '+')
        return false;
    // strtoul sets errno on overflow but does not clear it on success, so an old error would look
    // like a new one.
    errno = 0;
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    // The end test refuses trailing characters: "12x" stops at the x. value is written only after
    // all tests pass.
    if (errno != 0 || *end != '\0' || parsed > max)
        return false;
    value = parsed;
    return true;
}

// Seconds as a decimal number, more than 0 and at most max_s.
bool parse_seconds(const char* text, double max_s, double& value)
{
    if (!text || !*text || *text == '-' || *text == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text, &end);
    // strtod also reads "inf" and "nan"; a NaN compares false with both bounds, so only isfinite
    // stops it.
    if (errno != 0 || *end != '\0' || !std::isfinite(parsed) || parsed <= 0.0 || parsed > max_s)
        return false;
    value = parsed;
    return true;
}

// The result is always false, so that a caller can report and give up in one return statement.
bool fail(const char* what, const char* arg)
{
    std::fprintf(stderr, "dorvane: %s: %s\n", what, Printable(arg).c_str());
    return false;
}

}  // namespace

bool host_parse_options(int argc, char** argv, HostOptions& options)
{
    // Static because options.game_argv still points here after the return; a second call
    // overwrites the list of the first.
    static char* remaining[256];
    int kept = 0;
    remaining[kept++] = argc > 0 ? argv[0] : const_cast<char*>("dorvane");

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--", 2) != 0) {
            // At most 255 entries, program name included, so that index 255 is left for the
            // closing null.
            if (kept >= 255)
                return fail("too many arguments", arg);
            remaining[kept++] = argv[i];
            continue;
        }
        // Takes the next argument whatever it looks like: "--script --headless" makes "--headless"
        // the script path. i is captured by reference, so the loop then skips the value.
        auto value = [&](const char* option) -> const char* {
            if (i + 1 >= argc) {
                fail("option needs a value", option);
                return nullptr;
            }
            return argv[++i];
        };
        unsigned long number = 0;
        if (std::strcmp(arg, "--help") == 0) {
            options.help = true;
        } else if (std::strcmp(arg, "--version") == 0) {
            options.version = true;
        } else if (std::strcmp(arg, "--seed") == 0) {
            const char* text = value(arg);
            if (!text)
                return false;
            if (!parse_number(text, 65535, number))
                return fail("--seed takes a number from 0 to 65535, not", text);
            options.seed_given = true;
            options.seed = static_cast<uint16_t>(number);
        } else if (std::strcmp(arg, "--headless") == 0) {
            options.headless = true;
        } else if (std::strcmp(arg, "--script") == 0) {
            if (!(options.script_path = value(arg)))
                return false;
        } else if (std::strcmp(arg, "--audio-out") == 0) {
            if (!(options.audio_out_path = value(arg)))
                return false;
        } else if (std::strcmp(arg, "--hsc") == 0) {
            if (!(options.hsc_path = value(arg)))
                return false;
        } else if (std::strcmp(arg, "--desktop") == 0) {
            options.desktop = true;
        } else if (std::strcmp(arg, "--no-mouse") == 0) {
            options.no_mouse = true;
        } else if (std::strcmp(arg, "--joystick") == 0) {
            options.joystick = true;
        } else if (std::strcmp(arg, "--dump-boards") == 0) {
            options.dump_boards = true;
        } else if (std::strcmp(arg, "--fullscreen") == 0) {
            options.fullscreen = true;
        } else if (std::strcmp(arg, "--scale") == 0) {
            const char* text = value(arg);
            if (!text)
                return false;
            // parse_number checks only the upper bound, so 0 is refused here.
            if (!parse_number(text, static_cast<unsigned long>(WINDOW_SCALE_MAX), number) || number == 0)
                return fail("--scale takes a number from 1 to 8, not", text);
            options.window_scale = static_cast<int>(number);
            options.window_scale_given = true;
        } else if (std::strcmp(arg, "--record") == 0) {
            if (!(options.record_path = value(arg)))
                return false;
        } else if (std::strcmp(arg, "--replay") == 0) {
            if (!(options.replay_path = value(arg)))
                return false;
        } else if (std::strcmp(arg, "--solve") == 0) {
            options.solve = true;
        } else if (std::strcmp(arg, "--solve-limit") == 0) {
            const char* text = value(arg);
            if (!text)
                return false;
            if (!parse_seconds(text, SOLVE_LIMIT_MAX_S, options.solve_limit_s))
                return fail("--solve-limit takes seconds above 0 and up to 86400, not", text);
        } else if (std::strcmp(arg, "--far-heap") == 0) {
            const char* text = value(arg);
            if (!text)
                return false;
            // 0 is accepted, unlike for --scale.
            if (!parse_number(text, 0xA0000, number))
                return fail("--far-heap takes a byte count up to 655360, not", text);
            options.far_heap_bytes = static_cast<uint32_t>(number);
        } else {
            return fail("unknown option", arg);
        }
    }
    // Ends the list as argv does; game_argc does not count this entry.
    remaining[kept] = nullptr;
    // Set before replay_load(), so that a recording's arguments replace these and not the other
    // way round.
    options.game_argc = kept;
    options.game_argv = remaining;
    // The recording's own options and arguments replace those of the command line.
    if (options.replay_path && !replay_load(options.replay_path, options))
        return false;
    return true;
}
