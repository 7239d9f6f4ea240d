#include "rules/solver.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "rules/board_builder.h"
#include "rules/layouts.h"
#include "rules/route.h"

// Why the search may cut corners without losing a proof: taking stones off
// only ever frees cells, so a removable pair stays removable until one of its
// stones goes, and an uncovered stone stays uncovered. Three consequences are
// used below.
//
// 1. Any order of the same moves that is possible at all is as good as any
//    other; the state of the search is the set of stones left (and the
//    jokers left), and a set once found hopeless is hopeless however it is
//    reached again.
// 2. A group (stones that may pair with each other: one code in one layer in
//    Game A, one code in Game B) whose stones can all be paired off right
//    now may be taken off at once: every other move of any solution stays
//    possible. With jokers left this holds only when the group holds every
//    remaining stone of its code, since a joker on that code might still
//    have needed one of them to be picked on.
// 3. A forced pair (a group of exactly two stones) must wait for every
//    forced pair it cannot be taken off beside. Such a wait is decided on a
//    board holding the two pairs alone, the best case there could ever be;
//    a cycle of waits can never be broken without a joker.
namespace {

using Clock = std::chrono::steady_clock;

constexpr int SET_WORDS = (CELLS + 63) / 64;
// Failed sets remembered at most (about 60 bytes each); past this the search
// goes on unremembered, which costs time but never soundness.
constexpr size_t FAILED_SETS_MAX = size_t{1} << 20;
// Waits between forced pairs remembered at most; past this they are worked
// out afresh each time.
constexpr size_t WAITS_CACHED_MAX = size_t{1} << 20;
// Groups larger than this are not tried for an all-at-once pairing.
constexpr int MATCHING_STONES_MAX = 16;
constexpr int CODES = 256;

struct CellSet {
    std::array<uint64_t, SET_WORDS> words{};
    bool operator==(const CellSet&) const = default;
    void insert(int cell) { words[cell >> 6] |= uint64_t{1} << (cell & 63); }
    void erase(int cell) { words[cell >> 6] &= ~(uint64_t{1} << (cell & 63)); }
    bool empty() const
    {
        return std::all_of(words.begin(), words.end(), [](uint64_t w) { return w == 0; });
    }
};

struct CellSetHash {
    size_t operator()(const CellSet& set) const
    {
        uint64_t hash = 0x9E3779B97F4A7C15ull;
        for (uint64_t word : set.words) {
            hash ^= word;
            hash *= 0xFF51AFD7ED558CCDull;
            hash ^= hash >> 32;
        }
        return static_cast<size_t>(hash);
    }
};

// The positions of a route's cells, as a 96-bit mask.
struct PositionMask {
    uint64_t low = 0, high = 0;
    void insert(int position) { (position < 64 ? low : high) |= uint64_t{1} << (position & 63); }
    bool contains(int position) const { return ((position < 64 ? low : high) >> (position & 63)) & 1; }
};

struct Group {
    StoneCode code = 0;
    std::vector<CellIndex> members;
    int16_t remaining = 0;
};

struct Move {
    SolveStep step;
    int priority = 0;
};

int max_layer(CellIndex a, CellIndex b)
{
    return std::max(cell_layer(a), cell_layer(b));
}

int stones_below(const Board& board, CellIndex cell)
{
    int count = 0;
    for (int below = cell - CELLS_PER_LAYER; below >= 0; below -= CELLS_PER_LAYER)
        count += board[below] != 0;
    return count;
}

// The merged grid of try_connect for layer L: a position is blocked when a
// stone lies there in layer L or above.
void merge_grid(const Board& board, int layer, RouteGrid& grid)
{
    for (int position = 0; position < CELLS_PER_LAYER; ++position) {
        uint8_t blocked = 0;
        for (int above = layer; above < LAYERS; ++above)
            blocked |= board[above * CELLS_PER_LAYER + position];
        grid[position] = blocked;
    }
}

class Search {
public:
    Search(const Board& board, uint16_t game_mode, double limit_s);
    // One attempt with at most `jokers` jokers: true with the steps found,
    // false when exhausted or out of time (see out_of_time).
    bool run(int16_t jokers);

    std::vector<SolveStep> steps;
    bool out_of_time = false;
    uint64_t nodes = 0;
    bool odd_group = false;  // some group has an odd number of stones at the start

private:
    bool node(int16_t jokers_left);
    void take(CellIndex cell);
    void undo_to(size_t mark);
    void build_grids();
    bool removable(CellIndex a, CellIndex b);
    bool pair_off(const std::vector<CellIndex>& stones, uint32_t used, std::vector<SolveStep>& out);
    void close(int16_t jokers_left);
    bool hopeless(int16_t jokers_left);
    bool forced_cycle();
    bool waits_for(CellIndex a, CellIndex b, CellIndex c, CellIndex d);
    PositionMask lone_route(CellIndex a, CellIndex b);
    CellIndex uncovered_stone(StoneCode code) const;

    const Board start_;
    Board board_;
    uint16_t mode_;
    Clock::time_point deadline_;
    CellSet left_;
    std::vector<Group> groups_;
    std::array<int16_t, CELLS> group_of_{};
    std::array<int16_t, CODES> code_stones_{};
    std::vector<CellIndex> undo_;
    // Most jokers left with which a set of stones was found hopeless.
    std::unordered_map<CellSet, int16_t, CellSetHash> failed_;
    std::unordered_map<uint64_t, bool> waits_;
    std::unordered_map<uint32_t, PositionMask> lone_routes_;
    std::array<RouteGrid, LAYERS> grids_{};
    PathList scratch_{};
};

Search::Search(const Board& board, uint16_t game_mode, double limit_s) : start_(board), board_(board), mode_(game_mode)
{
    const auto budget = std::chrono::duration<double>(std::max(limit_s, 0.0));
    deadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(budget);
    group_of_.fill(-1);
    // Groups are keyed by code, and by layer too outside Game B.
    std::array<std::array<int16_t, LAYERS>, CODES> index{};
    for (auto& row : index)
        row.fill(-1);
    for (int cell = 0; cell < CELLS; ++cell) {
        const StoneCode code = board[cell];
        if (code == 0)
            continue;
        const int layer = mode_ == GAME_B ? 0 : cell_layer(static_cast<CellIndex>(cell));
        int16_t& g = index[code][layer];
        if (g < 0) {
            g = static_cast<int16_t>(groups_.size());
            groups_.push_back(Group{code, {}, 0});
        }
        groups_[g].members.push_back(static_cast<CellIndex>(cell));
        ++groups_[g].remaining;
        group_of_[cell] = g;
        ++code_stones_[code];
        left_.insert(cell);
    }
    for (const Group& group : groups_)
        odd_group = odd_group || group.remaining % 2 != 0;
}

void Search::take(CellIndex cell)
{
    board_[cell] = 0;
    left_.erase(cell);
    --groups_[group_of_[cell]].remaining;
    --code_stones_[start_[cell]];
    undo_.push_back(cell);
}

void Search::undo_to(size_t mark)
{
    while (undo_.size() > mark) {
        const CellIndex cell = undo_.back();
        undo_.pop_back();
        board_[cell] = start_[cell];
        left_.insert(cell);
        ++groups_[group_of_[cell]].remaining;
        ++code_stones_[start_[cell]];
    }
}

void Search::build_grids()
{
    for (int layer = 0; layer < LAYERS; ++layer)
        merge_grid(board_, layer, grids_[layer]);
}

// try_connect's rules for two remaining stones of one group, on grids built
// since the last change or before it (older grids block more, so a yes from
// them is still a yes).
bool Search::removable(CellIndex a, CellIndex b)
{
    if (cell_position(a) == cell_position(b) || is_covered(board_, a) || is_covered(board_, b))
        return false;
    return find_route(grids_[max_layer(a, b)], static_cast<int16_t>(cell_position(a)),
                      static_cast<int16_t>(cell_position(b)), scratch_) >= 0;
}

// Pairs off all of `stones` with pairs removable now, if that can be done.
bool Search::pair_off(const std::vector<CellIndex>& stones, uint32_t used, std::vector<SolveStep>& out)
{
    const int n = static_cast<int>(stones.size());
    int first = 0;
    while (first < n && (used >> first & 1))
        ++first;
    if (first == n)
        return true;
    for (int other = first + 1; other < n; ++other) {
        if ((used >> other & 1) || !removable(stones[first], stones[other]))
            continue;
        out.push_back({stones[first], stones[other]});
        if (pair_off(stones, used | 1u << first | 1u << other, out))
            return true;
        out.pop_back();
    }
    return false;
}

// Takes off every group that can be paired off whole right now, until none can.
void Search::close(int16_t jokers_left)
{
    std::vector<CellIndex> stones;
    std::vector<SolveStep> pairs;
    bool changed = true;
    while (changed) {
        changed = false;
        build_grids();
        for (Group& group : groups_) {
            if (group.remaining == 0 || group.remaining % 2 != 0 || group.remaining > MATCHING_STONES_MAX)
                continue;
            if (jokers_left > 0 && code_stones_[group.code] != group.remaining)
                continue;
            stones.clear();
            for (CellIndex cell : group.members)
                if (board_[cell] != 0)
                    stones.push_back(cell);
            pairs.clear();
            if (!pair_off(stones, 0, pairs))
                continue;
            for (const SolveStep& pair : pairs) {
                take(pair.first);
                take(pair.second);
                steps.push_back(pair);
            }
            changed = true;
        }
    }
}

CellIndex Search::uncovered_stone(StoneCode code) const
{
    for (int position = 0; position < CELLS_PER_LAYER; ++position) {
        const CellIndex top = topmost_stone(board_, position);
        if (top != NO_CELL && board_[top] == code)
            return top;
    }
    return NO_CELL;
}

// The route a lone pair would take on an otherwise empty board.
PositionMask Search::lone_route(CellIndex a, CellIndex b)
{
    const uint32_t key = static_cast<uint32_t>(a) * CELLS + static_cast<uint32_t>(b);
    if (auto found = lone_routes_.find(key); found != lone_routes_.end())
        return found->second;
    RouteGrid empty{};
    PathList path{};
    PositionMask mask;
    const int16_t cost =
        find_route(empty, static_cast<int16_t>(cell_position(a)), static_cast<int16_t>(cell_position(b)), path);
    for (int i = 0; i < cost; ++i)
        mask.insert(path[i]);
    lone_routes_.emplace(key, mask);
    return mask;
}

// Must the forced pair (a, b) wait for the forced pair (c, d) to go? Only if
// it cannot be taken off on a board holding these four stones alone.
bool Search::waits_for(CellIndex a, CellIndex b, CellIndex c, CellIndex d)
{
    // Quick no: (c, d) neither covers a or b nor lies on the route the pair
    // would take alone, so that route stays open beside them.
    const int layer = max_layer(a, b);
    const PositionMask route = lone_route(a, b);
    bool touches = false;
    for (CellIndex other : {c, d}) {
        const int position = cell_position(other);
        touches = touches || position == cell_position(a) || position == cell_position(b) ||
            (cell_layer(other) >= layer && route.contains(position));
    }
    if (!touches)
        return false;

    const uint64_t pair_ab = static_cast<uint64_t>(a) * CELLS + static_cast<uint64_t>(b);
    const uint64_t pair_cd = static_cast<uint64_t>(c) * CELLS + static_cast<uint64_t>(d);
    const uint64_t key = pair_ab * CELLS * CELLS + pair_cd;
    if (auto found = waits_.find(key); found != waits_.end())
        return found->second;
    Board alone{};
    for (CellIndex cell : {a, b, c, d})
        alone[cell] = start_[cell];
    RouteGrid grid{};
    merge_grid(alone, layer, grid);
    PathList path{};
    const bool waits = is_covered(alone, a) || is_covered(alone, b) ||
        find_route(grid, static_cast<int16_t>(cell_position(a)), static_cast<int16_t>(cell_position(b)), path) < 0;
    if (waits_.size() < WAITS_CACHED_MAX)
        waits_.emplace(key, waits);
    return waits;
}

bool Search::forced_cycle()
{
    struct Forced {
        CellIndex a, b;
    };
    std::vector<Forced> forced;
    for (const Group& group : groups_) {
        if (group.remaining != 2)
            continue;
        Forced pair{NO_CELL, NO_CELL};
        for (CellIndex cell : group.members) {
            if (board_[cell] == 0)
                continue;
            (pair.a == NO_CELL ? pair.a : pair.b) = cell;
        }
        // Stacked at one position, one stone covers the other for good.
        if (cell_position(pair.a) == cell_position(pair.b))
            return true;
        forced.push_back(pair);
    }
    const int n = static_cast<int>(forced.size());
    std::vector<std::vector<int>> waits(n);
    for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q)
            if (p != q && waits_for(forced[p].a, forced[p].b, forced[q].a, forced[q].b))
                waits[p].push_back(q);

    // Depth-first search for a cycle: 0 unvisited, 1 on the stack, 2 done.
    std::vector<uint8_t> colour(n, 0);
    std::vector<std::pair<int, size_t>> stack;
    for (int root = 0; root < n; ++root) {
        if (colour[root] != 0)
            continue;
        stack.push_back({root, 0});
        colour[root] = 1;
        while (!stack.empty()) {
            auto& [at, next] = stack.back();
            if (next < waits[at].size()) {
                const int to = waits[at][next++];
                if (colour[to] == 1)
                    return true;
                if (colour[to] == 0) {
                    colour[to] = 1;
                    stack.push_back({to, 0});
                }
            } else {
                colour[at] = 2;
                stack.pop_back();
            }
        }
    }
    return false;
}

// True impossibilities only. Stones go in pairs, so a group's parity never
// changes except by a joker on its code.
bool Search::hopeless(int16_t jokers_left)
{
    std::array<bool, CODES> odd_code{};
    int odd_codes = 0;
    for (const Group& group : groups_) {
        if (group.remaining % 2 != 0 && !odd_code[group.code]) {
            odd_code[group.code] = true;
            ++odd_codes;
        }
    }
    if (odd_codes > jokers_left)
        return true;
    return jokers_left == 0 && forced_cycle();
}

bool Search::node(int16_t jokers_left)
{
    ++nodes;
    if (Clock::now() >= deadline_) {
        out_of_time = true;
        return false;
    }
    const size_t step_mark = steps.size();
    const size_t undo_mark = undo_.size();
    auto give_up = [&](bool remember) {
        if (remember && failed_.size() < FAILED_SETS_MAX) {
            int16_t& most = failed_.try_emplace(left_, jokers_left).first->second;
            most = std::max(most, jokers_left);
        }
        undo_to(undo_mark);
        steps.resize(step_mark);
        return false;
    };

    close(jokers_left);
    if (left_.empty())
        return true;
    if (auto found = failed_.find(left_); found != failed_.end() && found->second >= jokers_left)
        return give_up(false);
    if (hopeless(jokers_left))
        return give_up(true);

    // Jokers first: a joker is best called as soon as its code can be picked
    // (calling it earlier only takes stones off sooner), and a round with
    // jokers runs only once fewer have failed.
    std::vector<Move> moves;
    if (jokers_left > 0) {
        for (int code = 1; code < CODES; ++code) {
            if (code_stones_[code] == 0)
                continue;
            const CellIndex pick = uncovered_stone(static_cast<StoneCode>(code));
            if (pick != NO_CELL)
                moves.push_back({{pick, NO_CELL}, 1000 + code_stones_[code]});
        }
    }
    // Then pairs from the top down, those that uncover most first.
    build_grids();
    for (const Group& group : groups_) {
        if (group.remaining < 2)
            continue;
        for (size_t i = 0; i < group.members.size(); ++i) {
            const CellIndex a = group.members[i];
            if (board_[a] == 0 || is_covered(board_, a))
                continue;
            for (size_t j = i + 1; j < group.members.size(); ++j) {
                const CellIndex b = group.members[j];
                if (board_[b] == 0 || !removable(a, b))
                    continue;
                const int priority = 100 * max_layer(a, b) + 10 * std::min(cell_layer(a), cell_layer(b)) +
                    stones_below(board_, a) + stones_below(board_, b);
                moves.push_back({{a, b}, priority});
            }
        }
    }
    std::stable_sort(moves.begin(), moves.end(), [](const Move& x, const Move& y) { return x.priority > y.priority; });

    for (const Move& move : moves) {
        const size_t move_undo = undo_.size();
        int16_t jokers_after = jokers_left;
        if (move.step.second == NO_CELL) {
            const StoneCode code = board_[move.step.first];
            for (int cell = 0; cell < CELLS; ++cell)
                if (board_[cell] == code)
                    take(static_cast<CellIndex>(cell));
            --jokers_after;
        } else {
            take(move.step.first);
            take(move.step.second);
        }
        steps.push_back(move.step);
        if (node(jokers_after))
            return true;
        steps.pop_back();
        undo_to(move_undo);
        if (out_of_time)
            return give_up(false);
    }
    return give_up(true);
}

bool Search::run(int16_t jokers)
{
    steps.clear();
    return node(jokers);
}

}  // namespace

SolveResult solve_board(const Board& board, uint16_t game_mode, double limit_s, int16_t max_jokers)
{
    const Clock::time_point started = Clock::now();
    SolveResult result;
    Search search(board, game_mode, limit_s);
    for (int16_t jokers = 0; jokers <= max_jokers; ++jokers) {
        if (search.run(jokers)) {
            result.verdict = SolveVerdict::clearable;
            result.steps = search.steps;
            for (const SolveStep& step : result.steps) {
                if (step.second == NO_CELL && result.jokers_used < SOLVE_JOKERS_MAX)
                    result.joker_codes[result.jokers_used++] = board[step.first];
            }
            break;
        }
        if (search.out_of_time)
            break;
        result.proven_not_clearable_with = jokers;
    }
    if (result.verdict != SolveVerdict::clearable && result.proven_not_clearable_with == max_jokers)
        result.verdict = SolveVerdict::not_clearable;
    result.states = search.nodes;
    result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return result;
}

SolveResult solve_memory_board(const Board& board)
{
    const Clock::time_point started = Clock::now();
    SolveResult result;
    // Each code's stones in cell order, paired first with second, third with fourth.
    std::array<CellIndex, CODES> waiting{};
    waiting.fill(NO_CELL);
    for (int cell = 0; cell < CELLS; ++cell) {
        const StoneCode code = board[cell];
        if (code == 0)
            continue;
        if (waiting[code] == NO_CELL) {
            waiting[code] = static_cast<CellIndex>(cell);
        } else {
            result.steps.push_back({waiting[code], static_cast<CellIndex>(cell)});
            waiting[code] = NO_CELL;
        }
    }
    const bool paired = std::all_of(waiting.begin(), waiting.end(), [](CellIndex cell) { return cell == NO_CELL; });
    if (paired) {
        result.verdict = SolveVerdict::clearable;
    } else {
        // The memory stage has no jokers: an unpaired stone stays for good.
        result.verdict = SolveVerdict::not_clearable;
        result.proven_not_clearable_with = 0;
        result.steps.clear();
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return result;
}
