// The game's options: the highscore file, and the board dump and the solver
// that answer instead of playing.
#include "flow/game_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

GameOptions game_options;

namespace {

constexpr const char* TAKEN = nullptr;
// A day: more than any board could need, and no overflow of the clock.
constexpr double SOLVE_LIMIT_MAX_S = 86400.0;

GameOptions& game(void* options)
{
    return *static_cast<GameOptions*>(options);
}

// Seconds as a decimal number, more than 0 and at most max_s.
bool parse_seconds(const char* text, double max_s, double& value)
{
    if (!text || !*text || *text == '-' || *text == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text, &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(parsed) || parsed <= 0.0 || parsed > max_s)
        return false;
    value = parsed;
    return true;
}

const OptionEntry GAME_OPTIONS[] = {
    {"--hsc", "FILE", "the highscore file (default: dorvane.hsc in this directory)",
     [](void* o, const char* path) {
         game(o).hsc_path = path;
         return TAKEN;
     }},
    {"--desktop", nullptr, "as from the menu entry: the highscores in the data directory",
     [](void* o, const char*) {
         game(o).desktop = true;
         return TAKEN;
     },
     "That is $XDG_DATA_HOME/dorvane/dorvane.hsc (~/.local/share/dorvane/dorvane.hsc when the "
     "variable is not set), whose directory is made when the table is first saved. --hsc still wins."},
    {"--dump-boards", nullptr, "print the boards of stages 0 to 4, Game A then B, and exit",
     [](void* o, const char*) {
         game(o).dump_boards = true;
         return TAKEN;
     }},
    {"--solve", nullptr, "say how each board of --dump-boards can be cleared, and exit",
     [](void* o, const char*) {
         game(o).solve = true;
         return TAKEN;
     },
     "For each board of --dump-boards (same seed, same order) one line: \"clearable\", "
     "\"clearable with 1 joker\" or \"clearable with 2 jokers\" (with the codes), \"not clearable\" "
     "(even with two jokers: an exhausted search) or \"unknown\" (not settled in time); then the "
     "number of removals of the solution found (pairs plus jokers), the time spent and the limit. "
     "The memory stage has no route or cover rules and is always clearable. Exit 0."},
    {"--solve-limit", "S", "the solver's time per board in seconds (default 10)",
     [](void* o, const char* text) {
         if (!parse_seconds(text, SOLVE_LIMIT_MAX_S, game(o).solve_limit_s))
             return "--solve-limit takes seconds above 0 and up to 86400, not";
         return TAKEN;
     }},
};

}  // namespace

OptionTable game_option_table(GameOptions& options)
{
    return option_table("Game options", GAME_OPTIONS, &options);
}
