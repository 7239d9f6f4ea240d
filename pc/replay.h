// Recording and replaying a game (docs/replay.md): every input that passes a
// host_* door (pc/host.h) is written with its virtual time, together
// with what else decides the game (the BIOS tick count at power-on, the seed,
// the game's arguments, the mouse and joystick options, the highscore file);
// a replay feeds the same input back through the same doors at the same
// moments. The machine's core (machine.cpp) calls the hooks below.
#pragma once

#include <cstdint>

#include "pc/host.h"

enum class HostInputKind : uint8_t {
    key_down,        // key_id, ascii, scan
    key_up,          // key_id
    mouse_motion,    // a = dx, b = dy (pixels)
    mouse_position,  // a = x, b = y (pixels)
    mouse_button,    // a = button 0..2, b = 1 down / 0 up
    joy_connect,     // a = 1 connected / 0 not
    joy_stick,       // a = x, b = y (-1000..1000)
    joy_button,      // a = button 1, 2; b = 1 down / 0 up
    close,           // the window was closed (or a signal came)
    wake,            // a wait ended early with nothing to hand over (window)
    mark,            // a moment at which the clock stopped for a script line or a test's player
};

struct HostInput {
    HostInputKind kind;
    uint16_t key_id = 0;
    uint8_t ascii = 0;
    uint8_t scan = 0;
    int32_t a = 0;
    int32_t b = 0;
};

// Every host_* input door asks first. While a replay plays, live input is
// refused (false), except a close; while recording, what passes is written.
bool replay_admit(const HostInput& input);

// ---- command line and start-up -----------------------------------------------------
// Reads a replay file and puts the options it holds into `options` (the game's
// arguments, --no-mouse, the joystick, --far-heap, the seed, the BIOS tick
// count, a private copy of the highscore file). One line on stderr and false
// for a file that is missing or not a replay.
bool replay_load(const char* path, HostOptions& options);
// Opens the record file and writes what the machine starts with (the machine
// is powered on, the game has not run). One line on stderr and false on failure.
bool replay_record_start(const char* path, const HostOptions& options);
// Flushes and closes the record file; the replay's highscore copy stays until exit.
void replay_finish();
// The game's seed, as the game took it (host_note_seed).
void replay_note_seed(uint16_t seed);

// ---- the machine's core ------------------------------------------------------------
bool replay_playing();
// Inputs of the clock's own moments (script lines, a test's player).
uint64_t replay_next_inline_us();
void replay_run_inline_due(uint64_t now_us);
// The idle with this index (counted from 1) ends at the recorded moment of its
// input when the recording has one for it.
uint64_t replay_idle_target(uint64_t idle_index, uint64_t now_us, uint64_t target_us);
// Hands over the recorded input of that idle, as the backend's pump did.
void replay_pump(uint64_t idle_index, uint64_t now_us);
// True while recorded input is left.
bool replay_pending();
// Recording: inputs handed over by the backend's pump belong to this idle
// (0: outside a pump, at the clock's own moments).
void replay_set_pump_idle(uint64_t idle_index);
// Recording: a wait of the window ended before its deadline.
void replay_note_early_wake(uint64_t idle_index, uint64_t at_us);
// Recording: the clock stops for a script line or a test's player; when
// that writes no input, the moment is written as a mark, so that a replay
// stops the clock at the same moments.
void replay_slot_begin();
void replay_slot_end(uint64_t now_us);
