// The program's spine: the harness's own options, start-up in the designed
// order, the main menu, a game of five stages with its result screens, and
// the orderly shutdown.
#pragma once

#include "pc/host.h"

// The executable's entry after the command line has been parsed: --help,
// --version and --dump-boards are answered here; otherwise the machine is
// started and the game runs. Returns only on a bad script (2).
int dorvane_main(const HostOptions& options);

// The game's own entry: FM when exactly one argument (after argv[0]) equals
// "ADLIB" in any letter case. Ends through shutdown (0) or the start-up
// failure (1).
[[noreturn]] void program_entry(int argc, char** argv);

// Graphics start-up: mode 13h, black palette, the mouse limited to the
// board, the fast key repeat.
void init_screen();
// The menu loop; F10 and Alt-X end the program.
[[noreturn]] void main_menu();
// One game: stages 0 to 4 with their result screens, then the end of game.
void run_game();
// Music off, mouse reset, tick handler removed, text mode, normal key
// repeat, exit code 0. Also the window's close handler.
[[noreturn]] void shutdown();

// Exactly one argument, equal to "ADLIB" ignoring case.
bool fm_requested(int argc, char** argv);
