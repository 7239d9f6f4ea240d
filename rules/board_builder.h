// Board building: every stage starts on a board filled pair by pair from its
// layout, each stone's partner being the place farthest from it by route.
#pragma once

#include <cstdint>

#include "rules/board.h"
#include "rules/layouts.h"

// Fills the places of `mask` in `layer` with pairs. The first `unique_pairs`
// pairs get a code of their own, starting at start_code; after that codes go
// to two pairs each. An empty mask draws no random number.
void fill_layer(Board& board, const LayerMask& mask, int layer, int unique_pairs, StoneCode start_code);

// Clears the board, then fills layers 0, 1, 2 of the stage's layout with the
// unique-code pair counts of game_mode.
void generate_board(Board& board, int16_t stage, uint16_t game_mode);
