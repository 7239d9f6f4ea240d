// --verify: a recording replayed headless at full speed, and how its game
// ended said in lines a player (or a script) can check.
#pragma once

#include "pc/host.h"

// Takes the place of the game's close handler when options.verify is set.
void verify_set_up(const HostOptions& options);
