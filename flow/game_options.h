// The game's own options (its files and its tools) as one table, read by the
// host's parser beside the host's table (pc/option_table.h).
#pragma once

#include "pc/option_table.h"

struct GameOptions {
    const char* hsc_path = nullptr;  // --hsc; none: the start picks the default
    bool desktop = false;            // --desktop: started from the menu entry (the table in the data directory)
    bool dump_boards = false;        // --dump-boards
    bool solve = false;              // --solve: a verdict for every board of --dump-boards
    double solve_limit_s = 0.0;      // --solve-limit: seconds per board; 0 = the solver's default
};
extern GameOptions game_options;

// The game's table, filling in `options`.
OptionTable game_option_table(GameOptions& options = game_options);
