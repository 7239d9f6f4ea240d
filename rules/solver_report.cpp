// The harness's --solve: one verdict line for every board --dump-boards prints.
#include <cstdio>

#include "rules/board_builder.h"
#include "rules/layouts.h"
#include "rules/route.h"
#include "rules/solver.h"

namespace {

// Room for the longest verdict and both numbers of an ordinary line; snprintf cuts anything
// longer.
constexpr int SOLVE_LINE_CHARS = 200;
constexpr double MS_PER_S = 1000.0;

}  // namespace

void format_solve_line(char* text, int size, int16_t stage, uint16_t game_mode, const SolveResult& result,
                       double limit_s)
{
    char verdict[96];
    switch (result.verdict) {
    case SolveVerdict::clearable:
        if (stage == MEMORY_STAGE)
            std::snprintf(verdict, sizeof verdict, "clearable (memory stage: any two equal stones pair)");
        else if (result.jokers_used == 0)
            std::snprintf(verdict, sizeof verdict, "clearable");
        else if (result.jokers_used == 1)
            std::snprintf(verdict, sizeof verdict, "clearable with 1 joker (code %d)", result.joker_codes[0]);
        else
            std::snprintf(verdict, sizeof verdict, "clearable with %d jokers (codes %d, %d)", result.jokers_used,
                          result.joker_codes[0], result.joker_codes[1]);
        break;
    case SolveVerdict::not_clearable:
        if (stage == MEMORY_STAGE || result.proven_not_clearable_with == 0)
            std::snprintf(verdict, sizeof verdict, "not clearable");
        else
            std::snprintf(verdict, sizeof verdict, "not clearable (not even with %d jokers)",
                          result.proven_not_clearable_with);
        break;
    case SolveVerdict::unknown:
        if (result.proven_not_clearable_with < 0)
            std::snprintf(verdict, sizeof verdict, "unknown (gave up)");
        else if (result.proven_not_clearable_with == 0)
            std::snprintf(verdict, sizeof verdict, "unknown (not clearable without jokers; gave up)");
        else
            std::snprintf(verdict, sizeof verdict, "unknown (not clearable with %d joker; gave up)",
                          result.proven_not_clearable_with);
        break;
    }
    char solution[32];
    if (result.verdict == SolveVerdict::clearable)
        std::snprintf(solution, sizeof solution, "%zu removals", result.steps.size());
    else
        std::snprintf(solution, sizeof solution, "no solution");
    std::snprintf(text, static_cast<size_t>(size), "stage %d mode %c: %s, %s, %.1f ms (limit %g s)", stage,
                  game_mode == GAME_B ? 'B' : 'A', verdict, solution, result.seconds * MS_PER_S, limit_s);
}

void solve_deals(std::FILE* out, double limit_s)
{
    // The boards are built exactly as --dump-boards builds them; the solver
    // itself draws nothing from the generator.
    static Board board;
    char line[SOLVE_LINE_CHARS];
    for (uint16_t mode : {GAME_A, GAME_B}) {
        for (int16_t stage = 0; stage < STAGES; ++stage) {
            generate_board(board, stage, mode);
            const SolveResult result =
                stage == MEMORY_STAGE ? solve_memory_board(board) : solve_board(board, mode, limit_s);
            format_solve_line(line, sizeof line, stage, mode, result, limit_s);
            std::fprintf(out, "%s\n", line);
            std::fflush(out);
        }
    }
}
