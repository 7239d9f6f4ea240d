// Recording and replaying a game (docs/replay.md): every input that passes
// the input door (host_input, pc/host.h) is written with its virtual time,
// together with what else decides the game (the BIOS tick count at
// power-on, the seed, the game's arguments, the mouse and joystick options,
// the highscore file); a replay hands the same input back to the door at the
// same moments. Only the input door (pc/input_door.cpp) runs it while the
// game runs; the file itself is pc/replay_file.h.
#pragma once

#include <cstdint>

#include "pc/host.h"

// ---- command line and start-up -----------------------------------------------------
// Reads a replay file and puts the options it holds into `options` (the game's
// arguments, --no-mouse, the joystick, --far-heap, the seed, the BIOS tick
// count, a private copy of the highscore file). One line on stderr and false
// for a file that is missing or not a replay.
// A path holding "#r=" or beginning with "r=" is a replay link (pc/replay_link.h).
bool replay_load(const char* path, HostOptions& options);
// Opens the record file and writes what the machine starts with (the machine
// is powered on, the game has not run). One line on stderr and false on failure.
bool replay_record_start(const char* path, const HostOptions& options);
// Flushes and closes the record file; the replay's highscore copy stays until exit.
void replay_finish();
// The game's seed, as the game took it (host_note_seed).
void replay_note_seed(uint16_t seed);
// True while the game is recorded (--record, or kept for --resume).
bool replay_recording();
// Writes the recording as far as it has come (every line so far, the
// header first) to the file `out_fd`: a replay of it plays the game up to
// this moment. False, with one line on stderr, when it cannot be read or
// written; false with no line when nothing is recorded.
bool replay_copy_recording(int out_fd);

// ---- the input door ------------------------------------------------------------------
bool replay_playing();
// --resume: when every line of the recording has been handed over, the
// replay ends and live input is taken from then on; true at that moment.
bool replay_hand_over_if_done();
// Recording: an input that passed the door, at the current moment.
void replay_record(const HostInput& input);
// Inputs of the clock's own moments (script lines, a test's player): when the
// next is due, and the next one due at now_us (false: none is left).
uint64_t replay_next_clock_us();
bool replay_take_clock_input(uint64_t now_us, HostInput& input);
// The idle with this index (counted from 1) ends at the recorded moment of its
// input when the recording has one for it.
uint64_t replay_idle_target(uint64_t idle_index, uint64_t now_us, uint64_t target_us);
// The next recorded input of that idle, as the backend's pump handed it over.
bool replay_take_pumped_input(uint64_t idle_index, uint64_t now_us, HostInput& input);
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
