#include "rules/pair_search.h"

#include <array>

#include "rules/random.h"
#include "rules/route.h"

namespace {

// Static: the search runs in the timer tick, which must not use much stack.
std::array<CellIndex, CELLS> candidates;

}  // namespace

JoinablePair find_joinable_pair(const Board& board, uint16_t game_mode)
{
    int16_t n = 0;
    for (int cell = 0; cell < CELLS; ++cell)
        if (board[cell] != 0)
            candidates[n++] = static_cast<CellIndex>(cell);

    PathList scratch{};
    while (n > 0) {
        const int16_t j = random_index(n);
        const CellIndex first = candidates[j];
        for (int k = j; k < n - 1; ++k)
            candidates[k] = candidates[k + 1];
        --n;
        // A stone tried as first and found without partner is not offered
        // again: removability is symmetric, so nothing is lost.
        for (int k = 0; k < n; ++k)
            if (try_connect(board, first, candidates[k], scratch, game_mode) >= 0)
                return {first, candidates[k]};
    }
    return {NO_CELL, NO_CELL};
}
