// The input script's timeline: what script_load (below) builds
// from the file and script_run_due plays. The parse is complete at load and
// lives in fixed storage, so nothing is allocated while the game runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "pc/host.h"

// The most events one script may hold (a `key` is two, a `click` two, a
// `type` two per character) and the room for the file names of shots and
// state dumps together.
constexpr uint32_t SCRIPT_MAX_EVENTS = 200000;
constexpr uint32_t SCRIPT_TEXT_BYTES = 1u << 20;
constexpr uint32_t SCRIPT_MAX_LINE_CHARS = 4095;
// The largest script file read: a regular file of at most 16 MiB (anything
// else is refused at load, so that a device or FIFO can never hang the start).
constexpr uint64_t SCRIPT_MAX_FILE_BYTES = 16u << 20;

// Script timing, in milliseconds of virtual time.
constexpr uint32_t SCRIPT_KEY_HOLD_MS = 20;        // key: pressed this long...
constexpr uint32_t SCRIPT_KEY_AFTER_MS = 20;       // ...then this long released
constexpr uint32_t SCRIPT_CLICK_HOLD_MS = 50;      // click: pressed this long...
constexpr uint32_t SCRIPT_CLICK_AFTER_MS = 50;     // ...then this long released
constexpr uint32_t SCRIPT_MAX_WAIT_MS = 86400000;  // one day; longer is surely a slip

// A script line gives input (keys, mouse, joystick, and `quit` as a close),
// which goes through the input door as the window's does, or asks for a
// capture.
enum class ScriptAction : uint8_t {
    input,  // input
    shot,   // text = file
    state,  // text = file
};

struct ScriptEvent {
    uint64_t offset_us;  // virtual time after the load
    uint32_t line;       // in the script file, for messages
    uint32_t text;       // offset of a NUL-terminated file name in the text pool
    ScriptAction action;
    HostInput input;
};

// Parses the script read from `in` (named `name` in messages) into the
// timeline, replacing what was there. On a bad script prints one line,
// "dorvane: NAME:LINE: what is wrong" (control characters of the name and of
// quoted words escaped), leaves the timeline empty and returns false. Reads
// at most SCRIPT_MAX_FILE_BYTES.
bool script_parse(const char* name, std::FILE* in);
// The virtual time the whole script takes (a trailing wait included).
uint64_t script_length_us();
// Empties the timeline.
void script_clear();
std::span<const ScriptEvent> script_events();
const char* script_text(uint32_t offset);
// The name of the script in messages.
const char* script_name();

// ---- at run time (pc/script.cpp) ----------------------------------------------
// Parses the whole file of the script format (docs/script.md) into a timeline that
// starts at the current virtual time. On a bad script prints one line
// ("dorvane: FILE:LINE: what is wrong") to stderr and returns false.
bool script_load(const char* path);
// Virtual time of the next scripted event; UINT64_MAX when none is left.
uint64_t script_next_time_us();
// Runs every scripted event due at now_us (input through the door, shot, state).
void script_run_due(uint64_t now_us);
// True once every line of the script has run.
bool script_done();
