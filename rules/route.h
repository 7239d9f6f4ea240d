// The route search: may two stones be joined by a route of at most three
// straight segments through empty cells of the 16 x 6 grid, and which one.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "rules/board.h"

// One byte per position (row * 16 + column): 0 free, anything else blocked.
using RouteGrid = std::array<uint8_t, CELLS_PER_LAYER>;

// The longest route has 34 cells between its ends; callers give room for 36.
constexpr int MAX_ROUTE_CELLS = 34;
constexpr int PATH_LIST_ENTRIES = 36;
using PathList = std::array<CellIndex, PATH_LIST_ENTRIES>;

// Results of try_connect besides a cost >= 0.
constexpr int16_t ROUTE_NONE = -1;      // a stone is covered, or no route exists
constexpr int16_t ROUTE_NOT_PAIR = -2;  // same cell, different codes, or layers in Game A

constexpr uint16_t GAME_A = 0;
constexpr uint16_t GAME_B = 1;

// Positions a and b (0..95, a != b). Returns the cost of the chosen route (the
// number of cells strictly between a and b) and writes those cells, from a to
// b, into path as positions; -1 when no route exists (path untouched). A row
// route always beats a column route; among routes of one shape the cheapest
// wins, ties to the topmost row or the leftmost column. path needs room for
// MAX_ROUTE_CELLS entries; it is never written beyond its size.
int16_t find_route(const RouteGrid& grid, int16_t a, int16_t b, std::span<CellIndex> path);

// The game's rules for cells a and b of the board: -2 not a pair, -1 covered
// or no route, n >= 0 removable at cost n with the route's cells (in the
// higher of the two layers) in path. Reentrant: the timer tick's bonus
// search may call it while the main program is inside it.
int16_t try_connect(const Board& board, CellIndex a, CellIndex b, std::span<CellIndex> path, uint16_t game_mode);
