// The interrupted game's slot (docs/replay.md): while a window game a
// player plays is under way (pc_set_game_under_way), its recording so far
// (pc/game_recording.h) is kept in one file, $XDG_STATE_HOME/dorvane/
// interrupted.replay, written at least once a second and when the window
// closes, each time as a whole new file renamed over the old one, so that a
// kill at any moment leaves the one before or the new one, complete. A game
// that ends by its own keys (F10 to its end, Alt-X, game over to the menu)
// removes it; a new game replaces it; --resume plays it and hands over to
// live input, and the continued game is kept there from then on.
//
// Only a file this program can take for a recording (a regular file that
// begins with the replay format's first line and ends with a whole line)
// is replaced or removed; anything else at that name is left alone and the
// game is then not kept.
#pragma once

#include "pc/host.h"

// The slot's path ($XDG_STATE_HOME or ~/.local/state, dorvane/
// interrupted.replay), or nullptr when no home directory is known.
const char* resume_slot_default_path();
// A whole recording is at `path`: a regular file beginning with the replay
// format's first line and ending with a line's end.
bool resume_slot_holds_recording(const char* path);

// ---- the input door's side -----------------------------------------------------------
// Start-up: whether this run keeps the slot (HostOptions::resume_slot_path),
// what is there now; says on stderr, once, that an interrupted game can be
// continued with --resume (or that another build recorded it and this one
// cannot continue it, or that the file there is not one of ours).
void resume_slot_open(const HostOptions& options);
bool resume_slot_kept();
// The recording could not be started: nothing is kept.
void resume_slot_drop();
// At each pump: written when a second has passed and the recording grew.
void resume_slot_keep_due();
// --resume: the replay has handed over to live input.
void resume_slot_handed_over();
// The machine closes: kept when the window was closed (or a signal came)
// with a game under way, removed when the game ended it (Alt-X).
void resume_slot_close();
