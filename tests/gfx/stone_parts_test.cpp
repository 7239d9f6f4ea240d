// The floor recomposition of an empty cell against the drawing itself: for
// every arrangement of stones in the cells that can show in the cell's
// rectangle or throw a shadow into it (the lower cells of its own column and
// all layers of the columns to the left, above and diagonally), the
// recomposed floor equals, pixel for pixel, what draw_board shows there.
#include <gtest/gtest.h>

#include "gfx/stone_parts.h"
#include "tests/support/case_name.h"
#include "tests/support/stones_fixture.h"

using namespace stones_test;

namespace {

struct FloorCase {
    int layer, row, column;
};
void PrintTo(const FloorCase& c, std::ostream* out)
{
    *out << "layer " << c.layer << " row " << c.row << " column " << c.column;
}

class FloorRecomposition : public StonesTest, public ::testing::WithParamInterface<FloorCase> {};

TEST_P(FloorRecomposition, EqualsTheDrawingForEveryArrangementOfNeighbours)
{
    const FloorCase& c = GetParam();
    const CellIndex empty = make_cell(c.layer, c.row, c.column);
    std::vector<CellIndex> neighbours;
    for (int layer = 0; layer < LAYERS; ++layer)
        for (int rows = -1; rows <= 0; ++rows)
            for (int columns = -1; columns <= 0; ++columns) {
                const int row = c.row + rows, column = c.column + columns;
                if (row < 0 || column < 0)
                    continue;
                if (rows == 0 && columns == 0 && layer >= c.layer)
                    continue;  // the cell itself, and the stones that would cover it
                neighbours.push_back(make_cell(layer, row, column));
            }
    const StonePlace p = stone_place(empty);
    StoneImage floor{};
    for (uint32_t subset = 0; subset < (1u << neighbours.size()); ++subset) {
        Board board{};
        for (size_t i = 0; i < neighbours.size(); ++i)
            if (subset & (1u << i))
                board[neighbours[i]] = static_cast<StoneCode>(30 + i);
        draw_board(board, 0, nullptr);
        recompose_floor(board, empty, floor);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(floor[y * 16 + x], pc_frame_buffer()[(p.origin_y + y) * 320 + p.origin_x + x])
                    << "floor pixel " << x << "," << y << "\n"
                    << board_text(board);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLayerInsideAndAtTheEdges, FloorRecomposition,
                         ::testing::Values(FloorCase{0, 2, 5}, FloorCase{1, 2, 5}, FloorCase{2, 2, 5},
                                           FloorCase{2, 0, 7}, FloorCase{2, 3, 0}, FloorCase{2, 0, 0},
                                           FloorCase{1, 0, 9}, FloorCase{1, 4, 0}, FloorCase{0, 5, 15},
                                           FloorCase{2, 5, 15}),
                         PrintedCaseName{});

}  // namespace
