// A test player for whole games on the headless executable. It reads the
// board from the `state` dump, plans its picks with the game's own route
// rules on a copy of the board (its own choices come from its own fixed
// generator, never from the game's), and plays them as a player would: the
// mouse moved onto a stone and clicked. The game is run in steps: each run
// replays the script so far (the game is deterministic), and the state dump
// at its end tells the player what to do next.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "rules/board.h"
#include "rules/route.h"
#include "tests/support/exe_runner.h"

// The members of a state dump the player and the tests look at.
struct GameView {
    std::string screen;
    long stage = -1;
    long game_mode = -1;
    long training_mode = -1;
    long score = -1;
    long hud_highscore = -1;
    long time_left = -1;
    long remaining_stones = -1;
    long total_stones = -1;
    long jokers_left = -1;
    long joker_armed = -1;
    long marked_cell = -2;
    long bonus_cell = -2;
    long memory_stage = -1;
    long mouse_present = -1;
    Board board{};
    bool valid = false;
};

inline long json_member(const std::string& json, const std::string& name)
{
    const auto at = json.find("\"" + name + "\":");
    if (at == std::string::npos)
        return -999999;
    return std::stol(json.substr(at + name.size() + 3));
}

inline GameView parse_state(const std::string& json)
{
    GameView v;
    const auto at = json.find("\"screen\":\"");
    if (at == std::string::npos)
        return v;
    const auto start = at + 10;
    v.screen = json.substr(start, json.find('"', start) - start);
    v.stage = json_member(json, "stage");
    v.game_mode = json_member(json, "game_mode");
    v.training_mode = json_member(json, "training_mode");
    v.score = json_member(json, "score");
    v.hud_highscore = json_member(json, "hud_highscore");
    v.time_left = json_member(json, "time_left");
    v.remaining_stones = json_member(json, "remaining_stones");
    v.total_stones = json_member(json, "total_stones");
    v.jokers_left = json_member(json, "jokers_left");
    v.joker_armed = json_member(json, "joker_armed");
    v.marked_cell = json_member(json, "marked_cell");
    v.bonus_cell = json_member(json, "bonus_cell");
    v.memory_stage = json_member(json, "memory_stage");
    v.mouse_present = json_member(json, "mouse_present");
    auto pos = json.find("\"board\":[");
    if (pos == std::string::npos)
        return v;
    pos += 9;
    for (int i = 0; i < CELLS; ++i) {
        size_t used = 0;
        v.board[i] = static_cast<StoneCode>(std::stoi(json.substr(pos, 4), &used));
        pos += used + 1;
    }
    v.valid = true;
    return v;
}

// The screen pixel at the middle of a board position's bottom-layer cell.
inline int cell_pixel_x(CellIndex cell)
{
    return cell_column(cell) * 16 + 32 + 8;
}
inline int cell_pixel_y(CellIndex cell)
{
    return cell_row(cell) * 20 + 36 + 10;
}

inline std::string click_at(CellIndex cell, const char* button, int wait_ms)
{
    return "mouse " + std::to_string(cell_pixel_x(cell)) + " " + std::to_string(cell_pixel_y(cell)) + "\nclick " +
        button + "\nwait " + std::to_string(wait_ms) + "\n";
}

// One move of a plan: a pair to remove, or a joker on a kind (second = -1).
struct PlannedMove {
    CellIndex first;
    CellIndex second;
};

inline bool is_topmost(const Board& board, CellIndex cell)
{
    return board[cell] != 0 && !is_covered(board, cell);
}

// A whole clearing of an ordinary stage: random greedy orders from the
// player's own generator, the first that clears the board wins; jokers
// (up to jokers_left) take the kind whose stones are stuck.
inline std::vector<PlannedMove> plan_ordinary_stage(const Board& start, uint16_t game_mode, int jokers_left)
{
    std::mt19937 choose(12345);
    std::vector<PlannedMove> best;
    size_t best_left = CELLS + 1;
    PathList path{};
    for (int attempt = 0; attempt < 200; ++attempt) {
        Board board = start;
        int jokers = jokers_left;
        std::vector<PlannedMove> moves;
        for (;;) {
            std::vector<PlannedMove> options;
            for (CellIndex a = 0; a < CELLS; ++a) {
                if (!is_topmost(board, a))
                    continue;
                for (CellIndex b = static_cast<CellIndex>(a + 1); b < CELLS; ++b) {
                    if (board[b] == board[a] && is_topmost(board, b) && try_connect(board, a, b, path, game_mode) >= 0)
                        options.push_back({a, b});
                }
            }
            if (!options.empty()) {
                const PlannedMove m = options[choose() % options.size()];
                moves.push_back(m);
                board[m.first] = 0;
                board[m.second] = 0;
                continue;
            }
            if (count_stones(board) == 0 || jokers == 0)
                break;
            // A joker on the kind of some uncovered stone.
            std::vector<CellIndex> tops;
            for (CellIndex c = 0; c < CELLS; ++c)
                if (is_topmost(board, c))
                    tops.push_back(c);
            const CellIndex pick = tops[choose() % tops.size()];
            moves.push_back({pick, NO_CELL});
            const StoneCode code = board[pick];
            for (auto& s : board)
                if (s == code)
                    s = 0;
            --jokers;
        }
        const size_t left = static_cast<size_t>(count_stones(board));
        if (left < best_left) {
            best_left = left;
            best = moves;
        }
        if (left == 0)
            break;
    }
    return best;
}

// The memory stage: any two equal uncovered stones pair; planned greedily.
inline std::vector<PlannedMove> plan_memory_stage(const Board& start)
{
    Board board = start;
    std::vector<PlannedMove> moves;
    for (bool found = true; found;) {
        found = false;
        for (CellIndex a = 0; a < CELLS && !found; ++a) {
            if (!is_topmost(board, a))
                continue;
            for (CellIndex b = static_cast<CellIndex>(a + 1); b < CELLS; ++b) {
                if (board[b] == board[a] && is_topmost(board, b) && cell_position(a) != cell_position(b)) {
                    moves.push_back({a, b});
                    board[a] = 0;
                    board[b] = 0;
                    found = true;
                    break;
                }
            }
        }
    }
    return moves;
}

// Script text for a plan: a pair is two clicks; a joker is a right click
// (the call) and a left click on a stone of the kind. The waits cover the
// animations, so no click falls into one and is lost.
inline std::string play_plan(const std::vector<PlannedMove>& moves, bool memory)
{
    std::string script;
    for (const PlannedMove& m : moves) {
        if (m.second == NO_CELL) {
            script += click_at(m.first, "right", 300);
            script += click_at(m.first, "left", 1500);
            continue;
        }
        script += click_at(m.first, "left", memory ? 500 : 200);
        script += click_at(m.second, "left", memory ? 1200 : 900);
    }
    return script;
}

// Runs the executable in steps from a script prefix.
class SteppedGame {
public:
    SteppedGame(std::filesystem::path dir, std::string args, std::string script)
        : dir_(std::move(dir)), args_(std::move(args)), script_(std::move(script))
    {}

    // Replays the script so far and dumps the state at its end.
    GameView look()
    {
        const ExeResult r = run_dorvane(dir_, args_, script_ + "state look.json\n");
        last_exit_ = r.exit_code;
        view_ = parse_state(read_text_file(dir_ / "look.json"));
        seen_.push_back(view_.screen);
        return view_;
    }
    void add(const std::string& text) { script_ += text; }
    // Presses Enter (then waits) until the screen is `target`; false after
    // `tries` presses without it.
    bool advance_to(const std::string& target, int tries = 8)
    {
        for (int i = 0; i < tries; ++i) {
            if (look().screen == target)
                return true;
            add("key Enter\nwait 3000\n");
        }
        return look().screen == target;
    }
    bool saw(const std::string& screen) const { return std::find(seen_.begin(), seen_.end(), screen) != seen_.end(); }
    const std::string& script() const { return script_; }
    int last_exit() const { return last_exit_; }

private:
    std::filesystem::path dir_;
    std::string args_;
    std::string script_;
    GameView view_;
    std::vector<std::string> seen_;
    int last_exit_ = -1;
};

// Through the title and into the menu.
inline const std::string SCRIPT_TO_MENU = "wait 100\nkey Space\nwait 4000\n";
// From a key that starts a stage (or ends a result screen) to its board.
inline const std::string WAIT_FOR_STAGE = "wait 3500\n";
