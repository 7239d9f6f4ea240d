// The host side of the virtual PC: the command line of the harness, the
// choice of backend, and the doors through which input, captures and state
// dumps pass. Used by flow/main.cpp, by the backends and by tests; game code
// proper uses pc/pc.h only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "pc/option_table.h"

// ---- command line -------------------------------------------------------------
// --scale: the window is 1 to 8 times 320 x 240; 8 is beyond any desktop of
// today, and a bigger factor would only be cut down by the window system.
constexpr int WINDOW_SCALE_MAX = 8;
constexpr int WINDOW_SCALE_DEFAULT = 3;  // 960 x 720
// --scaler: how the 320 x 200 frame reaches the 4:3 picture in the window.
// sharp: each pixel a whole number of times in both directions (the largest
// that fits), then a linear filter to the exact size, so that every row and
// column comes out the same height and width, with soft seams only where a
// device pixel falls between two; nearest: every device pixel takes the
// frame pixel under it (rows and columns a pixel taller or wider here and
// there).
enum class Scaler : uint8_t { sharp, nearest };

struct Backend;

// The host's options (pc/host_options.cpp has their table). Options begin
// with "--" and are taken out; what remains is handed to the game's own
// start-up (where exactly one "ADLIB" enables FM).
struct HostOptions {
    bool help = false;
    bool version = false;
    bool seed_given = false;
    uint16_t seed = 0;
    bool daily = false;  // the seed is the deal of the day's (pc/daily_seed.h)
    bool headless = false;
    const char* script_path = nullptr;
    const char* audio_out_path = nullptr;
    // The game's highscore file, whose content a recording carries: named by
    // the game's start before host_start, or by a replay (its private copy).
    const char* hsc_path = nullptr;
    bool no_mouse = false;
    bool joystick = false;                    // headless: a joystick is connected
    bool fullscreen = false;                  // the window starts in desktop fullscreen
    int window_scale = WINDOW_SCALE_DEFAULT;  // the window is this many times 320 x 240
    bool window_scale_given = false;          // --scale was given: it wins over the remembered one
    Scaler scaler = Scaler::sharp;
    // The file the window remembers its scale and fullscreen in between runs
    // (pc/window/window_settings.h); none: nothing remembered. The program's
    // start names it for a window a player uses, never for tests or scripts.
    const char* window_settings_path = nullptr;
    uint32_t far_heap_bytes = 0x60000;  // test hook: 0 makes the start-up reservation fail
    const char* record_path = nullptr;  // --record: write the game's input (docs/replay.md)
    const char* replay_path = nullptr;  // --replay: play a recording back (a file or a link)
    // --resume: the replay is an interrupted game's; at its end the input
    // door hands over to live input, the stage paused. Without a file: the
    // interrupted game's slot (pc/resume_slot.h).
    bool resume = false;
    // The interrupted game's slot this run keeps its game in while it is
    // under way (pc/resume_slot.h); none: nothing kept. The program's start
    // names it for a window game a player plays, never for tests, scripts
    // (but with --keep-slot, a test hook) or replays.
    const char* resume_slot_path = nullptr;
    bool keep_slot = false;           // --keep-slot: a scripted window game keeps the slot too
    const char* link_path = nullptr;  // --link: print the link of a recording and exit
    // --verify: replay headless and say how the game ended (flow/verify.h),
    // with --score N the score it claims.
    bool verify = false;
    bool score_claimed = false;
    int32_t claimed_score = 0;
    // This build's version and course fingerprint, named by the game before
    // host_start: a recording carries them, and one of another build is
    // refused (docs/replay.md).
    const char* game_version = nullptr;
    const char* game_fingerprint = nullptr;
    // The version and fingerprint a replay says it was recorded with (none:
    // a recording of version 1.0, which plays on every build of version 1).
    const char* replay_version = nullptr;
    const char* replay_fingerprint = nullptr;
    // The backend the program's main chose (the window's, the page's), which
    // host_start opens; none: the core's headless backend.
    const Backend* (*open_backend)(const HostOptions& options) = nullptr;
    // The BIOS tick count at power-on; the time of day unless a replay gives it.
    bool bios_ticks_given = false;
    uint32_t bios_ticks = 0;
    // What remains for the game (argv[0] first).
    int game_argc = 0;
    char** game_argv = nullptr;
};

extern HostOptions host_options;
// The host's table, filling in `options`.
OptionTable host_option_table(HostOptions& options = host_options);
// Parses argv through the host's table and the game's (none: the host's
// alone), then loads a --replay. On a bad command line prints one line to
// stderr and returns false (the caller exits with code 2).
bool host_parse_options(int argc, char** argv, HostOptions& options, const OptionTable& game = {});

// Opens the machine with the backend main chose (open_backend), loads the
// script if one is given (a bad script: one line on stderr naming the line,
// returns false; exit code 2). Nothing of the game has run yet.
bool host_start(const HostOptions& options);

// ---- input: one event type, one door ---------------------------------------
// Every input enters the virtual PC through host_input: the window's, the
// script's, a replay's and a test's. Recording and playing back replays
// happen there (pc/input_door.cpp); the device models behind it never see
// where an input came from.
enum class HostInputKind : uint8_t {
    // A key as the console will deliver it: ascii != 0 for an ordinary
    // character, ascii == 0 for an extended key delivered as 0 then scan.
    // key_id names the physical key so that its release stops the repeat.
    key_down,  // key_id, ascii, scan
    key_up,    // key_id
    // Mouse: relative motion in screen pixels (the driver moves 2 units per
    // pixel horizontally), an absolute screen position, buttons 0 left,
    // 1 right, 2 middle.
    mouse_motion,    // a = dx, b = dy
    mouse_position,  // a = x, b = y
    mouse_button,    // a = button, b = 1 down / 0 up
    // Joystick A: connected or not, stick -1000..1000 per axis, buttons 1, 2.
    joy_connect,  // a = 1 connected / 0 not
    joy_stick,    // a = x, b = y
    joy_button,   // a = button, b = 1 down / 0 up
    // The window was closed (or a signal arrived, or the headless script ended).
    close,
};

struct HostInput {
    HostInputKind kind;
    uint16_t key_id = 0;
    uint8_t ascii = 0;
    uint8_t scan = 0;
    int32_t a = 0;
    int32_t b = 0;
};

void host_input(const HostInput& input);

// The same door, spelled for the sources that give one input at a time.
inline void host_key_down(uint16_t key_id, uint8_t ascii, uint8_t scan)
{
    host_input({HostInputKind::key_down, key_id, ascii, scan});
}
inline void host_key_up(uint16_t key_id)
{
    host_input({HostInputKind::key_up, key_id});
}
inline void host_mouse_motion(int dx_pixels, int dy_pixels)
{
    host_input({HostInputKind::mouse_motion, 0, 0, 0, dx_pixels, dy_pixels});
}
inline void host_mouse_position(int x_pixel, int y_pixel)
{
    host_input({HostInputKind::mouse_position, 0, 0, 0, x_pixel, y_pixel});
}
inline void host_mouse_button(int button, bool down)
{
    host_input({HostInputKind::mouse_button, 0, 0, 0, button, down ? 1 : 0});
}
inline void host_joystick_connect(bool connected)
{
    host_input({HostInputKind::joy_connect, 0, 0, 0, connected ? 1 : 0, 0});
}
inline void host_joystick_stick(int x_permille, int y_permille)
{
    host_input({HostInputKind::joy_stick, 0, 0, 0, x_permille, y_permille});
}
inline void host_joystick_button(int button, bool down)
{
    host_input({HostInputKind::joy_button, 0, 0, 0, button, down ? 1 : 0});
}
inline void host_request_close()
{
    host_input({HostInputKind::close});
}
// True while a replay has played as recorded: the game followed it, and
// every input of it was handed over.
bool host_replay_followed();

// --link: prints the replay link of the recording `path` (pc/replay_link.h);
// the exit code: 0, or 2 with one line on stderr for a file that is not a replay.
int host_print_link(const char* path);

// The game tells the host the seed it took, for a recording.
void host_note_seed(uint16_t seed);

// ---- captures and state --------------------------------------------------------
// The screen as it is now, through the current DAC palette, as a PNG, saved
// by the rules of pc/safe_file.h; on failure `problem` says why.
struct FileProblem;
bool host_save_screenshot(const char* path, FileProblem* problem = nullptr);
// The same PNG into a file the caller has opened (the window's F12 opens
// its own, so that it never replaces an existing file).
bool host_write_screenshot(std::FILE* out);
// The same screen at the monitor's 4:3, 1600 x 1200: each pixel 5 wide and
// 6 high (the window's F12 saves it beside the 320 x 200 one).
bool host_write_screenshot_4x3(std::FILE* out);
// The game registers its state writer; a script's `state FILE` calls it.
using StateWriter = void (*)(std::FILE* out);
void host_set_state_writer(StateWriter writer);
