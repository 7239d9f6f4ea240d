// The board model: cell numbering, covering, and the topmost stone.
#include <gtest/gtest.h>

#include "rules/board.h"

namespace {

// Checks the index arithmetic both ways, then places single stones on empty boards and asks what
// lies above or on top. Indices run by column, then row, then layer: 16 * 3 + 7 + 192 is 247,
// which is layer 2, row 3, column 7.
TEST(CellIndex, LayerRowAndColumn)
{
    struct Case {
        CellIndex cell;
        int layer, row, column;
    };
    for (Case c : {Case{0, 0, 0, 0}, Case{95, 0, 5, 15}, Case{96, 1, 0, 0}, Case{287, 2, 5, 15},
                   Case{16 * 3 + 7 + 192, 2, 3, 7}}) {
        EXPECT_EQ(cell_layer(c.cell), c.layer) << c.cell;
        EXPECT_EQ(cell_row(c.cell), c.row) << c.cell;
        EXPECT_EQ(cell_column(c.cell), c.column) << c.cell;
        EXPECT_EQ(make_cell(c.layer, c.row, c.column), c.cell);
    }
}

TEST(Board, CoveredByAnyStoneAboveEvenAcrossAGap)
{
    Board board{};
    const CellIndex bottom = make_cell(0, 2, 4);
    board[bottom] = 30;
    EXPECT_FALSE(is_covered(board, bottom));
    board[make_cell(2, 2, 4)] = 31;  // layer 1 stays empty
    EXPECT_TRUE(is_covered(board, bottom));
    EXPECT_FALSE(is_covered(board, make_cell(2, 2, 4))) << "the top layer is never covered";
    board[make_cell(0, 2, 6)] = 33;
    // Column 5 of layer 1 is one column left of the stone under test, so only a stone at the same
    // row and column may count.
    board[make_cell(1, 2, 5)] = 32;
    EXPECT_FALSE(is_covered(board, make_cell(0, 2, 6))) << "a neighbour's stone does not cover";
}

TEST(Board, TopmostStoneLooksFromTheTopDown)
{
    Board board{};
    // Position 3 * 16 + 9 = 57 is also its layer 0 index; two layers up it becomes 249.
    const int position = 3 * COLUMNS + 9;
    EXPECT_EQ(topmost_stone(board, position), NO_CELL);
    board[position] = 40;
    EXPECT_EQ(topmost_stone(board, position), position);
    board[position + 2 * CELLS_PER_LAYER] = 41;
    EXPECT_EQ(topmost_stone(board, position), position + 2 * CELLS_PER_LAYER);
    EXPECT_FALSE(is_covered(board, topmost_stone(board, position)));
    EXPECT_EQ(count_stones(board), 2);
}

}  // namespace
