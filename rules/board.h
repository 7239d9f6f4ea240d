// The board: three layers of 6 rows by 16 columns of stones.
//
//   CellIndex = layer * 96 + row * 16 + column      (-1: no cell)
//   layer 0 is the bottom, row 0 the top row on the screen, column 0 the left.
//   StoneCode 0 = empty; equal nonzero codes pair.
#pragma once

#include <array>
#include <cstdint>

using CellIndex = int16_t;
using StoneCode = uint8_t;

constexpr int LAYERS = 3;
constexpr int ROWS = 6;
constexpr int COLUMNS = 16;
constexpr int CELLS_PER_LAYER = ROWS * COLUMNS;  // 96
constexpr int CELLS = LAYERS * CELLS_PER_LAYER;  // 288
constexpr CellIndex NO_CELL = -1;

using Board = std::array<StoneCode, CELLS>;

constexpr int cell_layer(CellIndex cell)
{
    return cell / CELLS_PER_LAYER;
}
constexpr int cell_position(CellIndex cell)
{
    return cell % CELLS_PER_LAYER;
}
constexpr int cell_row(CellIndex cell)
{
    return (cell % CELLS_PER_LAYER) / COLUMNS;
}
constexpr int cell_column(CellIndex cell)
{
    return cell % COLUMNS;
}
constexpr CellIndex make_cell(int layer, int row, int column)
{
    return static_cast<CellIndex>(layer * CELLS_PER_LAYER + row * COLUMNS + column);
}

// A stone is covered when a cell above it (c + 96, c + 192, below 288) holds a stone.
bool is_covered(const Board& board, CellIndex cell);
// The topmost stone at position 0..95 (p + 192, p + 96, p in that order), or NO_CELL.
CellIndex topmost_stone(const Board& board, int position);
// Number of non-empty cells.
int16_t count_stones(const Board& board);
