// Where a desktop program keeps the player's files (the XDG base directory
// rules): data in $XDG_DATA_HOME (~/.local/share when unset), settings in
// $XDG_CONFIG_HOME (~/.config when unset), state that outlives a run but is
// no document of the player's (the interrupted game) in $XDG_STATE_HOME
// (~/.local/state when unset), each in a directory of the program's own
// that is made only when the first file is saved into it.
#pragma once

#include <cstddef>

#include "pc/safe_file.h"

enum class XdgBase { data, config, state };

// DIR/dorvane/NAME, DIR being the variable's value when it is an absolute
// path, else HOME/.local/share (data), HOME/.config (config) or
// HOME/.local/state (state). A value that
// is empty or relative counts as unset, as the rules ask. False (and `out`
// empty) when neither gives an absolute directory or the path does not fit.
// Pure: the caller hands in the variable's value and the home directory.
bool xdg_file_path(XdgBase base, const char* xdg_value, const char* home, const char* name, char* out, size_t size);

// The same from this process's environment ($XDG_DATA_HOME, $XDG_CONFIG_HOME
// or $XDG_STATE_HOME, $HOME, else the user's home in the password database).
bool xdg_user_file(XdgBase base, const char* name, char* out, size_t size);

// Makes the missing directories above `path` (mode 0700: the player's own,
// as the rules ask); those that are there are left as they are. False and
// the reason when one cannot be made.
bool xdg_make_parent_directories(const char* path, FileProblem& problem);
