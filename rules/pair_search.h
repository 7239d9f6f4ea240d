// The joinable pair search: a stone, drawn at random, that can be removed
// right now, and its partner. The bonus stone is the first of such a pair.
#pragma once

#include <cstdint>

#include "rules/board.h"

struct JoinablePair {
    CellIndex first;
    CellIndex second;
};

// Both NO_CELL when the board holds no removable pair. Draws one random
// number per stone tried as first. Runs inside the timer tick.
JoinablePair find_joinable_pair(const Board& board, uint16_t game_mode);
