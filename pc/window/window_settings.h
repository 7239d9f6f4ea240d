// What the window remembers between runs: its scale and whether it was
// fullscreen, in a small text file of the player's settings directory
// ($XDG_CONFIG_HOME/dorvane/window.conf). Only the window's own comforts: the
// game's settings (the music, the table) are none of its business.
//
//   # lines starting with # are comments; blank lines are ignored
//   scale=3          1 to 8: the window is this many times 320 x 240
//   fullscreen=no    yes or no
//
// Keys of a later version are passed over; a line that is not KEY=VALUE, a
// value out of range or a key given twice makes the file damaged: it is
// ignored whole, with one line on stderr, and left as it is (the window
// does not save over it, so that a hand-edited file is not lost to a typo).
#pragma once

#include <cstddef>

#include "pc/host.h"

struct WindowSettings {
    int scale = WINDOW_SCALE_DEFAULT;  // 1 to WINDOW_SCALE_MAX
    bool fullscreen = false;
};

constexpr size_t WINDOW_SETTINGS_MAX_BYTES = 4096;

// Parses the file's text into `settings` (keys not given keep their value).
// False when the text is damaged: `settings` is untouched and `why` names
// the first fault and its line.
bool window_settings_parse(const char* text, size_t length, WindowSettings& settings, char* why, size_t why_size);
// The file's text for `settings`, NUL-terminated; the length (or 0 when it
// does not fit).
size_t window_settings_format(const WindowSettings& settings, char* out, size_t size);

// The file where a window started for a player remembers its settings, or
// nullptr (the settings directory cannot be named). The path stays valid.
const char* window_settings_file();

// Reads the file at `path` into `settings`. A missing file is no news: true,
// nothing said. A damaged or unreadable one: one line on stderr, false, and
// `settings` as they were.
bool window_settings_load(const char* path, WindowSettings& settings);
// Writes `settings` to `path` (its directory made on the first save) by the
// rules of pc/safe_file.h; a failure is one line on stderr.
bool window_settings_save(const char* path, const WindowSettings& settings);
