// The running game's recording, kept as it grows: every line the input door
// records (pc/replay.h) goes into one stream, from power-on on, in the text
// form of the replay file (pc/replay_file.h). With --record the stream is
// the temporary file beside the record file, written line by line, that
// replaces the file when the game ends; without it, an unnamed temporary
// file that vanishes with the process. Whatever keeps a copy while the game
// runs (the interrupted game's slot, pc/resume_slot.h) copies it from here.
#pragma once

#include <cstdint>
#include <cstdio>

#include "pc/host.h"
#include "pc/replay_file.h"

// Starts the recording with the header of what the machine starts with (it
// is powered on, the game has not run); record_path nullptr: into an unnamed
// temporary file. One line on stderr and false when it cannot be written.
bool game_recording_start(const char* record_path, const HostOptions& options);
bool game_recording_running();
// One line, at its moment. Only the first close is written: the game is on
// its way out after it.
void game_recording_write(const ReplayLine& line);
void game_recording_write_seed(uint16_t seed);
// Lines of input, wake and mark written so far.
uint64_t game_recording_lines();

// How a copy ends: as written, or as a game to be continued, its close (the
// window closed, a signal) written as the moment it came at (a wake of its
// wait, or a mark), with nothing after it, so that a replay of the copy
// stops the clock where the close came and hands over there.
enum class RecordingCopy : uint8_t { as_written, to_continue };
// The recording so far into `out`; false when it could not be read or written.
bool game_recording_copy(std::FILE* out, RecordingCopy how);

// Ends the recording: --record's file is replaced by it (one line on stderr
// when that fails, or when it grew past what a replay reads).
void game_recording_finish();
