/*
 * Answers questions about the stones on a board by stepping through its flat array, where cells
 * one layer apart differ by CELLS_PER_LAYER.
 */
#include "rules/board.h"

bool is_covered(const Board& board, CellIndex cell)
{
    // From cell 5 this looks at 101 and 197; from the top layer it looks at none.
    for (int above = cell + CELLS_PER_LAYER; above < CELLS; above += CELLS_PER_LAYER)
        if (board[above] != 0)
            return true;
    return false;
}

CellIndex topmost_stone(const Board& board, int position)
{
    for (int layer = LAYERS - 1; layer >= 0; --layer) {
        const int cell = layer * CELLS_PER_LAYER + position;
        if (board[cell] != 0)
            return static_cast<CellIndex>(cell);
    }
    return NO_CELL;
}

int16_t count_stones(const Board& board)
{
    int16_t count = 0;
    for (StoneCode code : board)
        count += code != 0;
    return count;
}
