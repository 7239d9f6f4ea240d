// The replay file (docs/replay.md): a header with what decides the game
// besides its input, then one line per input with its virtual time and the
// way it arrived ('-': at a moment of the clock; a number: handed over by
// the backend's pump after that idle). Reading and writing it, nothing more:
// the runtime of recording and playing is pc/replay.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "pc/host.h"

// Besides inputs, a recording holds two kinds of moments: a wait of the
// window that ended early with nothing to hand over, and a moment at which
// the clock stopped for a script line or a test's player that gave no input.
enum class ReplayLineKind : uint8_t { input, wake, mark };

struct ReplayLine {
    uint64_t at_us = 0;
    uint64_t idle = 0;  // 0: at a moment of the clock; otherwise the idle whose pump handed it over
    ReplayLineKind what = ReplayLineKind::input;
    HostInput input{HostInputKind::close};
};

// The first line: the format's number. Format 2 names keys by the PC's own
// key codes; a file of format 1 (the key numbers of USB HID) is read too, its
// keys translated (pc/replay_old_keys.h).
constexpr int REPLAY_FORMAT = 2;
constexpr const char* REPLAY_MAGIC = "dorvane-replay 2";
constexpr const char* REPLAY_MAGIC_FORMAT_1 = "dorvane-replay 1";
constexpr size_t REPLAY_HSC_MAX_BYTES = 65536;  // more than any highscore file needs

// The kind of line a word names ("key-down", "wake", ...): false for none.
bool replay_line_kind_of(const char* name, ReplayLine& line);

// Reads the whole file named `path` (`name` in messages, escaped) into the
// lines of the clock's moments and the lines of the pumps, and puts the
// options the file holds into `options` (the game's arguments, --no-mouse,
// the joystick, --far-heap, the seed, the BIOS tick count, and a private
// copy of the highscore file, removed at exit). One line on stderr and false
// for a file that is missing, too big or not a replay.
class ReplayEvents;
bool replay_file_read(const char* path, const char* name, HostOptions& options, ReplayEvents& clock_lines,
                      ReplayEvents& pump_lines);

// The header: what the machine starts with (it is powered on, the game has
// not run) and the highscore file the game will find.
void replay_file_write_header(std::FILE* out, const HostOptions& options);
void replay_file_write_line(std::FILE* out, const ReplayLine& line);
// One game argument of the args line: a blank, then the bytes, %XX for a
// byte outside '!'..'~' and for '%'.
void replay_file_write_arg(std::FILE* out, const char* bytes, size_t length);
// Reads a replay from `in` (already open; `name` in messages) as
// replay_file_read reads a file.
bool replay_file_read_stream(std::FILE* in, const char* name, HostOptions& options, ReplayEvents& clock_lines,
                             ReplayEvents& pump_lines);
void replay_file_write_seed(std::FILE* out, uint16_t seed);

// Whether a recording read into `options` (its replay_version and
// replay_fingerprint; none: version 1.0) plays exactly on the build that
// `options` names (game_version, game_fingerprint). When it does not, the
// reason, "recorded with DORVANE 1.0.0, this is 1.1.0", is put into `why`.
constexpr size_t REPLAY_BUILD_WHY_BYTES = 200;
bool replay_fits_build(const HostOptions& options, char* why, size_t why_bytes);
