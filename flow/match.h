// What a second pick does in an ordinary stage: the mark moves, the pick is
// refused ("No Way  !"), or the pair goes with its route, its speed points
// and, when it holds the bonus stone, ten more seconds.
#pragma once

#include "rules/board.h"

constexpr int16_t BONUS_SECONDS = 10;

// c: the topmost stone at the cursor; called only while a stone is marked.
void resolve_match(CellIndex c);
