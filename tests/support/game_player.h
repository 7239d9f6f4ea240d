// Players that drive the game in-process, at the clock's own moments, through
// the host_* doors (machine_set_input_source_for_test): a solving player that
// plays through a plan (the recorded games of tests/replays/) and the hooks
// the soak test's random player shares with it. They act at whole
// milliseconds of virtual time, so that a script can stop at the same moments.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gfx/geometry.h"
#include "pc/host.h"
#include "pc/keymap.h"
#include "pc/machine.h"
#include "rules/board.h"
#include "rules/game_state.h"
#include "rules/pair_search.h"
#include "rules/route.h"

namespace player {

constexpr uint64_t US_PER_MS = 1000;

inline void press(std::string_view name)
{
    KeyStroke stroke;
    bool delivers = false;
    if (!keymap_from_name(name, stroke, delivers) && !(name.size() == 1 && keymap_from_char(name[0], stroke)))
        return;
    host_key_down(stroke.key_id, stroke.ascii, stroke.scan);
    host_key_up(stroke.key_id);
}

inline void type_char(char c)
{
    KeyStroke stroke;
    if (!keymap_from_char(c, stroke))
        return;
    host_key_down(stroke.key_id, stroke.ascii, stroke.scan);
    host_key_up(stroke.key_id);
}

// The screen pixel at the middle of a cell's column and row: the play loop
// picks the topmost stone there.
inline int cell_x(CellIndex cell)
{
    return board_x + cell_column(cell) * cell_w + cell_w / 2;
}
inline int cell_y(CellIndex cell)
{
    return board_y + cell_row(cell) * cell_h + cell_h / 2;
}

// A removable pair by the game's rules, found without the game's own pair
// search: that one draws from the game's random generator (and try_connect
// touches the interrupt flag), which would make the recorded game differ
// from its replay.
inline JoinablePair removable_pair(const Board& board, uint16_t game_mode)
{
    for (CellIndex a = 0; a < CELLS; ++a) {
        if (board[a] == 0 || is_covered(board, a))
            continue;
        for (CellIndex b = static_cast<CellIndex>(a + 1); b < CELLS; ++b) {
            if (board[b] != board[a] || is_covered(board, b) || cell_position(a) == cell_position(b))
                continue;
            if (cell_layer(a) != cell_layer(b) && game_mode != GAME_B)
                continue;
            const int layer = std::max(cell_layer(a), cell_layer(b));
            RouteGrid grid{};
            for (int position = 0; position < CELLS_PER_LAYER; ++position)
                for (int above = layer; above < LAYERS; ++above)
                    grid[position] |= board[above * CELLS_PER_LAYER + position];
            PathList path{};
            if (find_route(grid, static_cast<int16_t>(cell_position(a)), static_cast<int16_t>(cell_position(b)),
                           path) >= 0)
                return {a, b};
        }
    }
    return {NO_CELL, NO_CELL};
}

// Two face-down stones of one kind in the memory stage (the player knows the
// board, as a perfect memory would).
inline JoinablePair memory_pair(const Board& board)
{
    for (CellIndex a = 0; a < CELLS; ++a) {
        if (board[a] == 0 || topmost_stone(board, cell_position(a)) != a)
            continue;
        for (CellIndex b = static_cast<CellIndex>(a + 1); b < CELLS; ++b)
            if (board[b] == board[a] && topmost_stone(board, cell_position(b)) == b)
                return {a, b};
    }
    return {NO_CELL, NO_CELL};
}

// What one recorded game does.
struct Plan {
    const char* name;
    uint16_t seed;
    bool game_b = false;
    bool training = false;
    bool keyboard_picks = false;  // Space picks at the pointer's cell instead of a click
    int pause_in_stage = -1;
    int jokers = 0;                      // jokers called (each on the first stone found)
    bool toggle_music = false;           // Alt-S once in the first stage
    int surrender_stage = -1;            // F10 in this stage: out of time
    bool show_highscores_first = false;  // F3 and F4 in the menu before the game
    const char* player_name = "ADA";
    bool fm = false;
};

class SolvingPlayer {
public:
    explicit SolvingPlayer(const Plan& plan) : plan_(plan) {}

    uint64_t next_us() const { return done_ ? NEVER_US : next_us_; }
    bool done() const { return done_; }
    // Set when the game is back in the menu after its game: the player then
    // writes the state and the frame through `on_end` and closes the window.
    void (*on_end)() = nullptr;

    void act(uint64_t now_us)
    {
        uint64_t wait_ms = STEP_MS;
        if (release_button_ >= 0) {
            host_mouse_button(release_button_, false);
            release_button_ = -1;
        } else {
            wait_ms = step();
        }
        next_us_ = (now_us / US_PER_MS + wait_ms) * US_PER_MS;
    }

private:
    static constexpr uint64_t STEP_MS = 60;
    static constexpr uint64_t SCREEN_WAIT_MS = 700;
    static constexpr uint64_t AFTER_PAIR_MS = 700;
    static constexpr uint64_t START_WAIT_MS = 4000;

    void pick(CellIndex cell)
    {
        host_mouse_position(cell_x(cell), cell_y(cell));
        if (plan_.keyboard_picks) {
            press("Space");
        } else {
            host_mouse_button(0, true);
            release_button_ = 0;
        }
    }

    uint64_t step()
    {
        const Screen screen = game.screen;
        if (screen != last_screen_) {
            if (std::getenv("DORVANE_PLAYER_TRACE"))
                std::fprintf(stderr, "player: %s -> %s stage %d score %d time %d stones %d at %llu ms\n",
                             screen_name(last_screen_), screen_name(screen), game.stage, game.score, game.time_left,
                             game.remaining_stones, static_cast<unsigned long long>(next_us_ / US_PER_MS));
            last_screen_ = screen;
            // Let a new screen fade in before acting on it.
            return SCREEN_WAIT_MS;
        }
        switch (screen) {
        case Screen::title:
            press("Space");
            return SCREEN_WAIT_MS;
        case Screen::menu:
            return menu();
        case Screen::play:
            return play();
        case Screen::memory:
            return memory();
        case Screen::pause:
            press("p");
            return SCREEN_WAIT_MS * 3;
        case Screen::name_entry:
            for (const char* c = plan_.player_name; *c; ++c)
                type_char(*c);
            press("Enter");
            return SCREEN_WAIT_MS;
        case Screen::highscores:
            if (game_over_seen_ && !saved_) {
                saved_ = true;
                press("S");
            } else {
                press("Space");
            }
            return SCREEN_WAIT_MS;
        default:
            if (screen == Screen::game_over || screen == Screen::out_of_time)
                game_over_seen_ = true;
            press("Space");
            return SCREEN_WAIT_MS;
        }
    }

    uint64_t menu()
    {
        if (game_started_) {
            if (on_end)
                on_end();
            host_request_close();
            done_ = true;
            return STEP_MS;
        }
        if (plan_.show_highscores_first && menu_visits_ < 2) {
            press(menu_visits_++ == 0 ? "F3" : "F4");
            return SCREEN_WAIT_MS;
        }
        if (plan_.training && !game.training_mode) {
            press("F5");
            return SCREEN_WAIT_MS;
        }
        press(plan_.game_b ? "F2" : "F1");
        // The menu fades out before the first stage shows.
        return START_WAIT_MS;
    }

    uint64_t play()
    {
        game_started_ = true;
        const int stage = game.stage;
        if (plan_.toggle_music && !music_toggled_) {
            music_toggled_ = true;
            press("Alt-S");
            return STEP_MS;
        }
        if (stage == plan_.pause_in_stage && pause_steps_ < 2 && game.marked_cell == NO_CELL) {
            // A quiet moment first, so that the key is the pass's only input.
            if (pause_steps_++ == 0)
                return SCREEN_WAIT_MS * 2;
            press("P");
            return SCREEN_WAIT_MS;
        }
        if (stage == plan_.surrender_stage) {
            press("F10");
            return SCREEN_WAIT_MS;
        }
        if (game.marked_cell != NO_CELL && pending_second_ != NO_CELL) {
            pick(pending_second_);
            pending_second_ = NO_CELL;
            return AFTER_PAIR_MS;
        }
        const JoinablePair pair = removable_pair(game.board, game.game_mode);
        if (jokers_called_ < plan_.jokers && game.jokers_left > 0 && !game.joker_armed) {
            ++jokers_called_;
            press("Backspace");
            return STEP_MS;
        }
        if (game.joker_armed && pair.first != NO_CELL) {
            pick(pair.first);
            return AFTER_PAIR_MS;
        }
        if (pair.first == NO_CELL) {
            // Nothing joins: a joker if there is one, or give the stage up.
            if (game.jokers_left > 0 && !game.joker_armed) {
                press("Backspace");
                return STEP_MS;
            }
            if (game.joker_armed) {
                for (CellIndex c = 0; c < CELLS; ++c)
                    if (game.board[c] && topmost_stone(game.board, cell_position(c)) == c) {
                        pick(c);
                        return AFTER_PAIR_MS;
                    }
            }
            press("F10");
            return SCREEN_WAIT_MS;
        }
        if (game.marked_cell != NO_CELL && game.marked_cell != pair.first) {
            pick(pair.first);  // moves the mark (or is refused): the next pass starts afresh
            pending_second_ = pair.second;
            return STEP_MS * 2;
        }
        if (game.marked_cell == pair.first) {
            pick(pair.second);
            return AFTER_PAIR_MS;
        }
        pick(pair.first);
        pending_second_ = pair.second;
        return STEP_MS * 2;
    }

    uint64_t memory()
    {
        game_started_ = true;
        if (stage_memory_second_ != NO_CELL) {
            pick(stage_memory_second_);
            stage_memory_second_ = NO_CELL;
            return AFTER_PAIR_MS * 2;
        }
        const JoinablePair pair = memory_pair(game.board);
        if (pair.first == NO_CELL)
            return SCREEN_WAIT_MS;
        pick(pair.first);
        stage_memory_second_ = pair.second;
        return SCREEN_WAIT_MS;
    }

    Plan plan_;
    uint64_t next_us_ = 0;
    bool done_ = false;
    int release_button_ = -1;
    Screen last_screen_ = Screen::title;
    bool game_started_ = false;
    bool game_over_seen_ = false;
    bool saved_ = false;
    int pause_steps_ = 0;
    bool music_toggled_ = false;
    int jokers_called_ = 0;
    int menu_visits_ = 0;
    CellIndex pending_second_ = NO_CELL;
    CellIndex stage_memory_second_ = NO_CELL;
};

}  // namespace player
