// The deal solver: can a board be cleared under the rules of its game mode,
// and if not, do one or two jokers make it clearable? It answers with a
// removal sequence the game itself accepts, or with a proof by an exhausted
// search, or with "unknown" when its time runs out.
//
// A tool path, not a game path: it runs outside the game's start-up, it may
// allocate, and it never draws from the game's random generator. It reads
// the host's clock only to honour its own time limit.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "rules/board.h"

enum class SolveVerdict : uint8_t { clearable, not_clearable, unknown };

// One step of a solution: the pair (first, second) taken off through a
// route, or, with second == NO_CELL, a joker called and then picked on the
// uncovered stone at first (every stone of that code goes, in every layer).
struct SolveStep {
    CellIndex first = NO_CELL;
    CellIndex second = NO_CELL;
};

struct SolveResult {
    SolveVerdict verdict = SolveVerdict::unknown;
    // clearable: the steps in order and the jokers among them.
    std::vector<SolveStep> steps;
    int16_t jokers_used = 0;
    std::array<StoneCode, 2> joker_codes{};
    // The most jokers with which the board is proven not clearable, -1 when
    // not even the game without jokers was settled. A not_clearable verdict
    // has it equal to the jokers allowed.
    int16_t proven_not_clearable_with = -1;
    double seconds = 0.0;
    uint64_t states = 0;  // search nodes visited
};

constexpr double SOLVE_LIMIT_DEFAULT_S = 10.0;
constexpr int16_t SOLVE_JOKERS_MAX = 2;  // jokers per game

// An ordinary stage's board under the rules of game_mode (try_connect's:
// equal codes, both uncovered, a route of at most three segments; Game B
// also pairs across layers). Jokers are tried only when fewer do not
// suffice, at most max_jokers of them. A limit of 0 s settles nothing.
SolveResult solve_board(const Board& board, uint16_t game_mode, double limit_s, int16_t max_jokers = SOLVE_JOKERS_MAX);

// The memory stage: no route and no cover rules, any two equal stones pair,
// no jokers. Clearable exactly when every code occurs an even number of times.
SolveResult solve_memory_board(const Board& board);

// The harness's --solve: with the generator already seeded, builds the same
// boards as --dump-boards, in the same order (Game A stages 0..4, then
// Game B), and prints one verdict line per board.
void solve_deals(std::FILE* out, double limit_s);

// One line of that report (without the newline), for a board of `stage`.
void format_solve_line(char* text, int size, int16_t stage, uint16_t game_mode, const SolveResult& result,
                       double limit_s);
