// The host's options (the machine, its backend and window, input, recording
// and captures) as one table, and the harness's command line read through it
// and the game's table: options begin with "--" and are taken out before the
// game's own rule ("ADLIB") sees what remains.
#include "pc/host.h"
#include "pc/replay.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/stat.h>

#include "pc/daily_seed.h"
#include "pc/printable.h"
#include "pc/resume_slot.h"

// Walks argv once, left to right: option values go straight into the caller's HostOptions, and the
// other arguments are gathered in a static array that game_argv points to at the end. A bad
// argument is reported through fail() and ends the walk at once, so after a false return the
// options may be partly filled. A recording is loaded only when the whole line has been accepted.
HostOptions host_options;

namespace {

constexpr const char* TAKEN = nullptr;

HostOptions& host(void* options)
{
    return *static_cast<HostOptions*>(options);
}

// --resume without a file: the slot's, when it holds a whole recording.
const char* interrupted_game()
{
    const char* path = resume_slot_default_path();
    struct stat status {};
    if (!path) {
        std::fprintf(stderr, "dorvane: --resume: no home directory to find the interrupted game in\n");
        return nullptr;
    }
    if (::lstat(path, &status) != 0) {
        std::fprintf(stderr, "dorvane: no interrupted game to continue (%s)\n", Printable(path).c_str());
        return nullptr;
    }
    if (!resume_slot_holds_recording(path)) {
        std::fprintf(stderr, "dorvane: %s: not an interrupted game's recording: left alone\n", Printable(path).c_str());
        return nullptr;
    }
    return path;
}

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

const OptionEntry HOST_OPTIONS[] = {
    {"--help", nullptr, "print this help and exit",
     [](void* o, const char*) {
         host(o).help = true;
         return TAKEN;
     }},
    {"--version", nullptr, "print the version and exit",
     [](void* o, const char*) {
         host(o).version = true;
         return TAKEN;
     }},
    {"--seed", "N", "seed the random generator with N (0..65535)",
     [](void* o, const char* text) {
         unsigned long number = 0;
         if (!parse_number(text, 65535, number))
             return "--seed takes a number from 0 to 65535, not";
         host(o).seed_given = true;
         host(o).seed = static_cast<uint16_t>(number);
         return TAKEN;
     },
     "Without it the seed is the clock's tick count."},
    {"--daily", nullptr, "play the deal of the day: the seed of today's UTC date",
     [](void* o, const char*) {
         host(o).daily = true;
         return TAKEN;
     },
     "Everyone gets the same first board that day; the seed is the days since 1970-01-01 times 40503, "
     "modulo 65536. Only the first board is the same for all: later boards depend on when bonus "
     "stones came."},
    {"--headless", nullptr, "no window and no audio; virtual time runs at full speed",
     [](void* o, const char*) {
         host(o).headless = true;
         return TAKEN;
     }},
    {"--script", "FILE", "read input from FILE (keys, mouse, joystick, waits, shots)",
     [](void* o, const char* path) {
         host(o).script_path = path;
         return TAKEN;
     },
     "One command a line: wait, key, type, mouse, press, release, click, joy, joybutton, shot, "
     "state, quit."},
    {"--audio-out", "FILE", "write the OPL2 and speaker output as a 16-bit mono WAV",
     [](void* o, const char* path) {
         host(o).audio_out_path = path;
         return TAKEN;
     }},
    {"--no-mouse", nullptr, "behave as if no mouse driver answered",
     [](void* o, const char*) {
         host(o).no_mouse = true;
         return TAKEN;
     },
     "The stage times change as they do on a PC without a mouse."},
    {"--joystick", nullptr, "headless: a joystick is connected",
     [](void* o, const char*) {
         host(o).joystick = true;
         return TAKEN;
     }},
    {"--fullscreen", nullptr, "start the window in desktop fullscreen (Alt-Enter toggles)",
     [](void* o, const char*) {
         host(o).fullscreen = true;
         return TAKEN;
     }},
    {"--scale", "N", "open the window N x 320 by N x 240 (1..8, default 3)",
     [](void* o, const char* text) {
         unsigned long number = 0;
         if (!parse_number(text, static_cast<unsigned long>(WINDOW_SCALE_MAX), number) || number == 0)
             return "--scale takes a number from 1 to 8, not";
         host(o).window_scale = static_cast<int>(number);
         host(o).window_scale_given = true;
         return TAKEN;
     },
     "The picture keeps its 4:3 shape at any window size, with black bars where the window is "
     "wider or taller."},
    {"--scaler", "S", "the window's scaling: sharp (the default) or nearest",
     [](void* o, const char* text) {
         if (std::strcmp(text, "sharp") == 0)
             host(o).scaler = Scaler::sharp;
         else if (std::strcmp(text, "nearest") == 0)
             host(o).scaler = Scaler::nearest;
         else
             return "--scaler takes sharp or nearest, not";
         return TAKEN;
     },
     "sharp repeats each pixel the largest whole number of times that fits, then filters linearly "
     "to the exact 4:3 size, so that every row and column is equally tall and wide; nearest gives "
     "each screen pixel the picture's pixel under it (some rows and columns a pixel taller or wider "
     "than others)."},
    {"--record", "FILE", "write the game's input with its timing to FILE",
     [](void* o, const char* path) {
         host(o).record_path = path;
         return TAKEN;
     },
     "With it goes what else decides the game: the seed, the arguments, the highscore file found."},
    {"--replay", "FILE|LINK", "play a recorded game back exactly (window or headless)",
     [](void* o, const char* path) {
         host(o).replay_path = path;
         return TAKEN;
     },
     "Live input is ignored and the highscore file is not touched. A replay link (text holding \"#r=\" "
     "or beginning with \"r=\", as --link prints it) plays as the recording it holds."},
    {"--verify", "FILE|LINK", "replay a recording headless and say how its game ended",
     [](void* o, const char* path) {
         host(o).replay_path = path;
         host(o).verify = true;
         host(o).headless = true;
         return TAKEN;
     },
     "One line each: the game mode, the stages reached, the final score, its place in the table, a "
     "digest of the final state. Exit code 0 when the recording played to its end, 1 when it did not "
     "(the reason on standard error)."},
    {"--score", "N", "with --verify: the score claimed, confirmed or refused",
     [](void* o, const char* text) {
         unsigned long number = 0;
         if (!parse_number(text, 99999, number))
             return "--score takes a number from 0 to 99999, not";
         host(o).score_claimed = true;
         host(o).claimed_score = static_cast<int32_t>(number);
         return TAKEN;
     },
     "Exit code 1 when the game did not end with that score."},
    {"--resume", "[FILE|LINK]", "continue an interrupted game: replay it, then play on",
     [](void* o, const char* path) {
         host(o).replay_path = path;
         host(o).resume = true;
         return TAKEN;
     },
     "The recording plays to its end at full speed; from there live input plays on, with a stage that "
     "was running paused (P continues). Without FILE it is the game interrupted last, kept in "
     "$XDG_STATE_HOME/dorvane/interrupted.replay (~/.local/state when the variable is unset) while a "
     "window game is under way, and removed when a game ends or a new one begins. With --record the "
     "continued game is recorded whole.",
     true},
    {"--keep-slot", nullptr, "with --script in a window: keep the game for --resume",
     [](void* o, const char*) {
         host(o).keep_slot = true;
         return TAKEN;
     },
     "A test hook: a scripted window game keeps its interrupted game as a played one does."},
    {"--link", "FILE", "print the replay link of the recording FILE and exit",
     [](void* o, const char* path) {
         host(o).link_path = path;
         return TAKEN;
     },
     "The link holds the whole recording, compressed, in one line that can be sent to anyone."},
    {"--far-heap", "BYTES", "the far heap's size (0 makes start-up fail)",
     [](void* o, const char* text) {
         unsigned long number = 0;
         if (!parse_number(text, 0xA0000, number))
             return "--far-heap takes a byte count up to 655360, not";
         host(o).far_heap_bytes = static_cast<uint32_t>(number);
         return TAKEN;
     },
     "A test hook: the start-up then fails as on a machine without memory."},
};

}  // namespace

OptionTable host_option_table(HostOptions& options)
{
    return option_table("Machine options", HOST_OPTIONS, &options);
}

bool host_parse_options(int argc, char** argv, HostOptions& options, const OptionTable& game)
{
    const OptionTable tables[] = {host_option_table(options), game};
    if (!options_parse(argc, argv, tables, game.count ? 2 : 1, options.game_argc, options.game_argv))
        return false;
    if (options.resume && options.verify) {
        std::fprintf(stderr, "dorvane: --resume does not go with --verify\n");
        return false;
    }
    if (options.resume && !options.replay_path && !(options.replay_path = interrupted_game()))
        return false;
    if (options.score_claimed && !options.verify) {
        std::fprintf(stderr, "dorvane: --score goes with --verify\n");
        return false;
    }
    if (options.daily) {
        if (options.seed_given) {
            std::fprintf(stderr, "dorvane: --daily and --seed both choose the seed; give one\n");
            return false;
        }
        options.seed_given = true;
        options.seed = daily_seed_at(std::time(nullptr));
    }
    // The recording's own options and arguments replace those of the command line.
    if (options.replay_path && !replay_load(options.replay_path, options))
        return false;
    return true;
}
