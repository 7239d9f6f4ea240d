#include "rules/route.h"

#include <cstdlib>

namespace {

struct Spot {
    int row;
    int column;
};

// How far a stone can see along its row and its column: the free runs of
// the search. A run stops at the first blocked cell or at the grid's edge;
// the stone's own cell is never tested.
struct Runs {
    int left, right, up, down;
};

bool is_free(const RouteGrid& grid, int row, int column)
{
    return grid[row * COLUMNS + column] == 0;
}

Runs free_runs(const RouteGrid& grid, Spot s)
{
    Runs runs{s.column, s.column, s.row, s.row};
    while (runs.left > 0 && is_free(grid, s.row, runs.left - 1))
        --runs.left;
    while (runs.right < COLUMNS - 1 && is_free(grid, s.row, runs.right + 1))
        ++runs.right;
    while (runs.up > 0 && is_free(grid, runs.up - 1, s.column))
        --runs.up;
    while (runs.down < ROWS - 1 && is_free(grid, runs.down + 1, s.column))
        ++runs.down;
    return runs;
}

bool column_free_between(const RouteGrid& grid, int column, int row_a, int row_b)
{
    const int top = row_a < row_b ? row_a : row_b;
    const int bottom = row_a < row_b ? row_b : row_a;
    for (int row = top + 1; row < bottom; ++row)
        if (!is_free(grid, row, column))
            return false;
    return true;
}

bool row_free_between(const RouteGrid& grid, int row, int column_a, int column_b)
{
    const int left = column_a < column_b ? column_a : column_b;
    const int right = column_a < column_b ? column_b : column_a;
    for (int column = left + 1; column < right; ++column)
        if (!is_free(grid, row, column))
            return false;
    return true;
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Walks the route one cell at a time and lists every cell it reaches except
// the far stone itself.
struct PathWriter {
    std::span<CellIndex> path;
    Spot at;
    Spot end;
    int written = 0;

    void walk_to(Spot to)
    {
        const int step_row = sign(to.row - at.row);
        const int step_column = sign(to.column - at.column);
        while (at.row != to.row || at.column != to.column) {
            at.row += step_row;
            at.column += step_column;
            if (at.row == end.row && at.column == end.column)
                return;
            if (written < static_cast<int>(path.size()))
                path[written] = static_cast<CellIndex>(at.row * COLUMNS + at.column);
            ++written;
        }
    }
};

}  // namespace

int16_t find_route(const RouteGrid& grid, int16_t a, int16_t b, std::span<CellIndex> path)
{
    const Spot sa{a / COLUMNS, a % COLUMNS};
    const Spot sb{b / COLUMNS, b % COLUMNS};
    const Runs ra = free_runs(grid, sa);
    const Runs rb = free_runs(grid, sb);

    enum class Shape { none, column, row };
    Shape shape = Shape::none;
    int through = 0;  // the column or row the route's middle segment runs along
    int best_cost = 0;

    const int column_from = ra.left > rb.left ? ra.left : rb.left;
    const int column_to = ra.right < rb.right ? ra.right : rb.right;
    for (int c = column_from; c <= column_to; ++c) {
        if (!column_free_between(grid, c, sa.row, sb.row))
            continue;
        const int cost = std::abs(c - sa.column) + std::abs(c - sb.column) + std::abs(sa.row - sb.row) - 1;
        if (shape == Shape::none || cost < best_cost) {
            shape = Shape::column;
            through = c;
            best_cost = cost;
        }
    }

    // The first valid row route displaces any column route, whatever it costs.
    const int row_from = ra.up > rb.up ? ra.up : rb.up;
    const int row_to = ra.down < rb.down ? ra.down : rb.down;
    for (int r = row_from; r <= row_to; ++r) {
        if (!row_free_between(grid, r, sa.column, sb.column))
            continue;
        const int cost = std::abs(r - sa.row) + std::abs(r - sb.row) + std::abs(sa.column - sb.column) - 1;
        if (shape != Shape::row || cost < best_cost) {
            shape = Shape::row;
            through = r;
            best_cost = cost;
        }
    }

    if (shape == Shape::none)
        return ROUTE_NONE;

    PathWriter writer{path, sa, sb};
    if (shape == Shape::column) {
        writer.walk_to({sa.row, through});
        writer.walk_to({sb.row, through});
    } else {
        writer.walk_to({through, sa.column});
        writer.walk_to({through, sb.column});
    }
    writer.walk_to(sb);
    return static_cast<int16_t>(best_cost);
}

int16_t try_connect(const Board& board, CellIndex a, CellIndex b, std::span<CellIndex> path, uint16_t game_mode)
{
    const int layer_a = cell_layer(a);
    const int layer_b = cell_layer(b);
    if (a == b || board[a] != board[b] || (layer_a != layer_b && game_mode != GAME_B))
        return ROUTE_NOT_PAIR;
    const int layer = layer_a > layer_b ? layer_a : layer_b;
    if (is_covered(board, a) || is_covered(board, b))
        return ROUTE_NONE;

    // try_connect runs from the main program and from the timer tick (the
    // bonus search), which may interrupt it: each call merges into a grid of
    // its own, so neither needs interrupts off.
    RouteGrid merged_grid;
    // A stone of layer L or above blocks its position; a lower stone that is
    // uncovered has nothing above it, so in Game B a route may pass over the
    // position of the pair's own lower stone.
    for (int position = 0; position < CELLS_PER_LAYER; ++position) {
        uint8_t blocked = 0;
        for (int above = layer; above < LAYERS; ++above)
            blocked |= board[above * CELLS_PER_LAYER + position];
        merged_grid[position] = blocked;
    }
    const int16_t cost =
        find_route(merged_grid, static_cast<int16_t>(cell_position(a)), static_cast<int16_t>(cell_position(b)), path);
    for (int i = 0; i < cost && i < static_cast<int>(path.size()); ++i)
        path[i] = static_cast<CellIndex>(path[i] + layer * CELLS_PER_LAYER);
    return cost;
}
