// The deal solver: its solutions are replayed through the game's own
// try_connect, its proofs are checked against a plain exhaustive search
// written here without any of the solver's shortcuts, and its report is read
// from the executable as a player would run it.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>

#include "rules/board_builder.h"
#include "rules/board_dump.h"
#include "rules/layouts.h"
#include "rules/random.h"
#include "rules/route.h"
#include "rules/solver.h"
#include "tests/support/exe_runner.h"

namespace {

constexpr double LIMIT_S = 10.0;

struct Stone {
    int layer, row, column;
    StoneCode code;
};

Board board_of(std::initializer_list<Stone> stones)
{
    Board board{};
    for (const Stone& s : stones)
        board[make_cell(s.layer, s.row, s.column)] = s.code;
    return board;
}

// Plays a solution on a copy of the board by the game's rules: a pair must
// be accepted by try_connect, a joker must be picked on an uncovered stone
// and takes every stone of its code. Returns an empty string when the board
// ends empty, else what went wrong.
std::string replay(Board board, const SolveResult& result, uint16_t mode, int jokers_allowed)
{
    PathList path{};
    int jokers = 0;
    for (size_t i = 0; i < result.steps.size(); ++i) {
        const SolveStep& step = result.steps[i];
        const std::string where = "step " + std::to_string(i) + ": ";
        if (step.first < 0 || step.first >= CELLS || board[step.first] == 0)
            return where + "no stone at the first cell";
        if (step.second == NO_CELL) {
            if (topmost_stone(board, cell_position(step.first)) != step.first)
                return where + "a joker picked on a covered stone";
            if (++jokers > jokers_allowed)
                return where + "more jokers than allowed";
            const StoneCode code = board[step.first];
            for (StoneCode& cell : board)
                if (cell == code)
                    cell = 0;
            continue;
        }
        if (step.second < 0 || step.second >= CELLS)
            return where + "second cell out of the board";
        if (try_connect(board, step.first, step.second, path, mode) < 0)
            return where + "try_connect refuses the pair";
        board[step.first] = 0;
        board[step.second] = 0;
    }
    if (jokers != result.jokers_used)
        return "jokers_used says " + std::to_string(result.jokers_used) + ", the steps call " + std::to_string(jokers);
    if (count_stones(board) != 0)
        return std::to_string(count_stones(board)) + " stones left";
    return "";
}

// The fewest jokers that clear the board, by trying every move in every
// order (remembering only which boards were already tried): -1 when not even
// max_jokers do. No shortcut of the solver is used here.
int fewest_jokers_plainly(const Board& start, uint16_t mode, int max_jokers)
{
    std::set<std::pair<Board, int>> tried;
    PathList path{};
    auto clears = [&](auto&& self, const Board& board, int jokers) -> bool {
        if (count_stones(board) == 0)
            return true;
        if (!tried.insert({board, jokers}).second)
            return false;
        for (CellIndex a = 0; a < CELLS; ++a) {
            if (board[a] == 0)
                continue;
            for (CellIndex b = static_cast<CellIndex>(a + 1); b < CELLS; ++b) {
                if (board[b] == 0 || try_connect(board, a, b, path, mode) < 0)
                    continue;
                Board next = board;
                next[a] = next[b] = 0;
                if (self(self, next, jokers))
                    return true;
            }
            if (jokers > 0 && topmost_stone(board, cell_position(a)) == a) {
                Board next = board;
                for (StoneCode& cell : next)
                    if (cell == board[a])
                        cell = 0;
                if (self(self, next, jokers - 1))
                    return true;
            }
        }
        return false;
    };
    for (int jokers = 0; jokers <= max_jokers; ++jokers)
        if (clears(clears, start, jokers))
            return jokers;
    return -1;
}

// ---- hand-made boards ---------------------------------------------------------

TEST(Solver, TwoNeighboursAreClearedInOneRemoval)
{
    const Board board = board_of({{2, 3, 7, 40}, {2, 3, 8, 40}});
    const SolveResult result = solve_board(board, GAME_A, LIMIT_S);
    EXPECT_EQ(result.verdict, SolveVerdict::clearable);
    EXPECT_EQ(result.jokers_used, 0);
    ASSERT_EQ(result.steps.size(), 1u);
    EXPECT_EQ(replay(board, result, GAME_A, 0), "");
}

TEST(Solver, AnEmptyBoardIsClearedWithNoRemovals)
{
    const SolveResult result = solve_board(Board{}, GAME_B, LIMIT_S);
    EXPECT_EQ(result.verdict, SolveVerdict::clearable);
    EXPECT_TRUE(result.steps.empty());
}

// Two codes stacked crosswise: each code's lower stone lies under the other
// code's upper stone, so neither pair can ever be taken first.
TEST(Solver, CrosswiseStacksAreProvenNotClearableAndOneJokerClearsThem)
{
    const Board board = board_of({{0, 2, 3, 50}, {1, 2, 3, 51}, {0, 2, 10, 51}, {1, 2, 10, 50}});

    const SolveResult without = solve_board(board, GAME_B, LIMIT_S, 0);
    EXPECT_EQ(without.verdict, SolveVerdict::not_clearable);
    EXPECT_EQ(without.proven_not_clearable_with, 0);
    EXPECT_TRUE(without.steps.empty());

    const SolveResult with = solve_board(board, GAME_B, LIMIT_S);
    ASSERT_EQ(with.verdict, SolveVerdict::clearable);
    EXPECT_EQ(with.jokers_used, 1);
    EXPECT_EQ(with.proven_not_clearable_with, 0);
    EXPECT_EQ(replay(board, with, GAME_B, 1), "");

    // Game A never pairs across layers: each code needs a joker of its own.
    const SolveResult game_a = solve_board(board, GAME_A, LIMIT_S);
    ASSERT_EQ(game_a.verdict, SolveVerdict::clearable);
    EXPECT_EQ(game_a.jokers_used, 2);
    EXPECT_EQ(game_a.proven_not_clearable_with, 1);
    EXPECT_EQ(replay(board, game_a, GAME_A, 2), "");
}

// Four stones in a two-by-two chequer in one layer: each pair's every route
// runs through the other pair. Free pairs elsewhere do not help.
TEST(Solver, AChequerOfTwoPairsIsProvenNotClearableAmidFreePairs)
{
    const Board board = board_of({{2, 2, 2, 60},
                                  {2, 3, 3, 60},
                                  {2, 2, 3, 61},
                                  {2, 3, 2, 61},
                                  {2, 0, 10, 62},
                                  {2, 5, 14, 62},
                                  {1, 1, 12, 63},
                                  {1, 4, 12, 63}});
    for (uint16_t mode : {GAME_A, GAME_B}) {
        const SolveResult without = solve_board(board, mode, LIMIT_S, 0);
        EXPECT_EQ(without.verdict, SolveVerdict::not_clearable) << "mode " << mode;
        const SolveResult with = solve_board(board, mode, LIMIT_S);
        ASSERT_EQ(with.verdict, SolveVerdict::clearable) << "mode " << mode;
        EXPECT_EQ(with.jokers_used, 1);
        EXPECT_EQ(replay(board, with, mode, 1), "") << "mode " << mode;
    }
}

TEST(Solver, ThreeSeparateDeadlocksAreNotClearableEvenWithTwoJokers)
{
    Board board{};
    StoneCode code = 50;
    for (int column : {1, 6, 11}) {
        board[make_cell(2, 2, column)] = board[make_cell(2, 3, column + 1)] = code;
        board[make_cell(2, 2, column + 1)] = board[make_cell(2, 3, column)] = code + 1;
        code = static_cast<StoneCode>(code + 2);
    }
    const SolveResult result = solve_board(board, GAME_A, LIMIT_S);
    EXPECT_EQ(result.verdict, SolveVerdict::not_clearable);
    EXPECT_EQ(result.proven_not_clearable_with, 2);
    EXPECT_EQ(fewest_jokers_plainly(board, GAME_A, 2), -1);
}

// The joker's code must be picked on an uncovered stone: here code 71 lies
// only under the crosswise stacks of 50 and 51, so a joker on 71 cannot be
// had until one of them has gone.
TEST(Solver, AJokerIsPickedOnlyOnAnUncoveredStone)
{
    const Board board =
        board_of({{1, 2, 3, 50}, {2, 2, 3, 51}, {1, 2, 10, 51}, {2, 2, 10, 50}, {0, 2, 3, 71}, {0, 2, 10, 71}});
    const SolveResult result = solve_board(board, GAME_B, LIMIT_S);
    ASSERT_EQ(result.verdict, SolveVerdict::clearable);
    EXPECT_EQ(replay(board, result, GAME_B, 2), "");
    EXPECT_EQ(result.jokers_used, fewest_jokers_plainly(board, GAME_B, 2));
}

TEST(Solver, ANoughtSecondLimitSettlesNothing)
{
    const Board board = board_of({{2, 3, 7, 40}, {2, 3, 8, 40}});
    const SolveResult result = solve_board(board, GAME_A, 0.0);
    EXPECT_EQ(result.verdict, SolveVerdict::unknown);
    EXPECT_EQ(result.proven_not_clearable_with, -1);
    EXPECT_TRUE(result.steps.empty());
}

// Small random heaps in one corner of the board, where every order of every
// move can be tried: the solver's verdict (with its memory of failed sets,
// its whole-group removals and its cycle test) must be the plain one.
TEST(Solver, VerdictsAgreeWithAPlainSearchOnSmallRandomHeaps)
{
    std::mt19937 rng(20261222);
    std::map<int, int> seen;  // fewest jokers -> boards
    for (int trial = 0; trial < 300; ++trial) {
        Board board{};
        const int pairs = 2 + static_cast<int>(rng() % 5);
        const int codes = 1 + static_cast<int>(rng() % 5);
        for (int p = 0; p < pairs; ++p) {
            const auto code = static_cast<StoneCode>(30 + rng() % codes);
            const int layer_a = static_cast<int>(rng() % LAYERS);
            // Game A pairs stay in one layer; half the time Game B's cross.
            const int layer_b = rng() % 2 ? layer_a : static_cast<int>(rng() % LAYERS);
            for (int layer : {layer_a, layer_b}) {
                for (int attempt = 0; attempt < 20; ++attempt) {
                    const CellIndex cell = make_cell(layer, static_cast<int>(rng() % 3), static_cast<int>(rng() % 4));
                    if (board[cell] == 0) {
                        board[cell] = code;
                        break;
                    }
                }
            }
        }
        for (uint16_t mode : {GAME_A, GAME_B}) {
            const int plain = fewest_jokers_plainly(board, mode, 2);
            const SolveResult result = solve_board(board, mode, LIMIT_S);
            ++seen[plain];
            if (plain < 0) {
                EXPECT_EQ(result.verdict, SolveVerdict::not_clearable) << "trial " << trial;
                continue;
            }
            ASSERT_EQ(result.verdict, SolveVerdict::clearable) << "trial " << trial;
            EXPECT_EQ(result.jokers_used, plain) << "trial " << trial << " mode " << mode;
            EXPECT_EQ(replay(board, result, mode, 2), "") << "trial " << trial;
        }
    }
    // The heaps cover every verdict, or the comparison proves little.
    for (int jokers : {-1, 0, 1, 2})
        EXPECT_GT(seen[jokers], 5) << "fewest jokers " << jokers;
}

// ---- the game's own boards ------------------------------------------------------

TEST(Solver, BuiltBoardsAreClearedByStepsTheGameAccepts)
{
    for (uint16_t seed : {1, 2, 777, 65535}) {
        seed_random(seed);
        for (uint16_t mode : {GAME_A, GAME_B}) {
            for (int16_t stage = 0; stage < MEMORY_STAGE; ++stage) {
                Board board;
                generate_board(board, stage, mode);
                const SolveResult result = solve_board(board, mode, LIMIT_S);
                ASSERT_EQ(result.verdict, SolveVerdict::clearable)
                    << "seed " << seed << " stage " << stage << " mode " << mode;
                EXPECT_EQ(replay(board, result, mode, 2), "")
                    << "seed " << seed << " stage " << stage << " mode " << mode;
            }
        }
    }
}

// A deadlock beside a full stage-1 board, in the columns the layout leaves
// empty: the proof must come from the deadlock itself, since trying every
// order of the other 108 stones could never finish in time.
TEST(Solver, ADeadlockBesideAFullBoardIsProvenAtOnce)
{
    struct Case {
        const char* name;
        uint16_t mode;
        std::array<Stone, 4> deadlock;
    };
    const Case cases[] = {
        {"crosswise stacks", GAME_B, {{{0, 0, 0, 90}, {1, 0, 0, 91}, {0, 0, 15, 91}, {1, 0, 15, 90}}}},
        {"chequer", GAME_A, {{{2, 2, 0, 90}, {2, 3, 1, 90}, {2, 2, 1, 91}, {2, 3, 0, 91}}}},
    };
    for (const Case& c : cases) {
        seed_random(5);
        Board board;
        generate_board(board, 1, c.mode);
        for (const Stone& s : c.deadlock) {
            ASSERT_EQ(board[make_cell(s.layer, s.row, s.column)], 0) << c.name;
            board[make_cell(s.layer, s.row, s.column)] = s.code;
        }
        const SolveResult without = solve_board(board, c.mode, LIMIT_S, 0);
        EXPECT_EQ(without.verdict, SolveVerdict::not_clearable) << c.name;
        const SolveResult with = solve_board(board, c.mode, LIMIT_S);
        ASSERT_EQ(with.verdict, SolveVerdict::clearable) << c.name;
        EXPECT_EQ(with.jokers_used, 1) << c.name;
        const StoneCode joker = with.joker_codes[0];
        EXPECT_TRUE(joker == 90 || joker == 91) << c.name << ": joker on " << int{joker};
        EXPECT_EQ(replay(board, with, c.mode, 1), "") << c.name;
    }
}

TEST(Solver, MemoryStagePairsEqualStonesAnywhere)
{
    seed_random(99);
    Board board;
    generate_board(board, MEMORY_STAGE, GAME_A);
    const SolveResult result = solve_memory_board(board);
    ASSERT_EQ(result.verdict, SolveVerdict::clearable);
    ASSERT_EQ(static_cast<int>(result.steps.size()), count_stones(board) / 2);
    Board left = board;
    for (const SolveStep& step : result.steps) {
        ASSERT_NE(step.first, step.second);
        ASSERT_NE(left[step.first], 0);
        EXPECT_EQ(left[step.first], left[step.second]);
        left[step.first] = left[step.second] = 0;
    }
    EXPECT_EQ(count_stones(left), 0);

    // Covered and without any route, a pair still pairs; a lone stone never.
    const Board stacked = board_of({{0, 0, 0, 45}, {1, 0, 0, 45}, {2, 0, 0, 46}});
    EXPECT_EQ(solve_memory_board(stacked).verdict, SolveVerdict::not_clearable);
}

TEST(Solver, SolvingDrawsNothingFromTheGamesGenerator)
{
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    seed_random(4242);
    dump_boards(sink);
    const uint32_t after_dump = random_state();
    seed_random(4242);
    solve_deals(sink, LIMIT_S);
    EXPECT_EQ(random_state(), after_dump);
    std::fclose(sink);
}

// ---- the command line ------------------------------------------------------------

TEST(SolveOption, PrintsOneVerdictLinePerBoardInDumpOrder)
{
    const auto dir = test_directory();
    const ExeResult result = run_dorvane(dir, "--solve --seed 7 --solve-limit 2.5");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    ASSERT_EQ(count_lines(result.out), 10);
    const std::regex line(
        "stage ([0-4]) mode ([AB]): (clearable|clearable with 1 joker \\(code \\d+\\)|"
        "clearable with 2 jokers \\(codes \\d+, \\d+\\)|not clearable[^,]*|unknown \\([^)]*\\)|"
        "clearable \\(memory stage: any two equal stones pair\\)), "
        "(\\d+ removals|no solution), \\d+\\.\\d ms \\(limit 2\\.5 s\\)");
    std::istringstream lines(result.out);
    std::string text;
    for (int i = 0; std::getline(lines, text); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, line)) << text;
        EXPECT_EQ(m[1].str(), std::to_string(i % STAGES)) << text;
        EXPECT_EQ(m[2].str(), i < STAGES ? "A" : "B") << text;
        if (i % STAGES == MEMORY_STAGE) {
            EXPECT_EQ(m[3].str(), "clearable (memory stage: any two equal stones pair)");
        }
    }
}

TEST(SolveOption, TheSameSeedGivesTheSameVerdictsAndDefaultLimit)
{
    const auto dir = test_directory();
    const ExeResult first = run_dorvane(dir, "--solve --seed 31");
    const ExeResult second = run_dorvane(dir, "--seed 31 --solve");
    ASSERT_EQ(first.exit_code, 0);
    const std::regex timing(", \\d+\\.\\d ms \\(limit 10 s\\)");
    EXPECT_EQ(std::regex_replace(first.out, timing, ""), std::regex_replace(second.out, timing, ""));
    EXPECT_NE(first.out.find("(limit 10 s)"), std::string::npos);
}

TEST(SolveOption, BadLimitsAreRefusedWithOneLine)
{
    for (const char* args : {"--solve --solve-limit 0", "--solve --solve-limit -3", "--solve --solve-limit abc",
                             "--solve --solve-limit 5s", "--solve --solve-limit nan", "--solve --solve-limit inf",
                             "--solve --solve-limit 100000", "--solve --solve-limit"}) {
        const auto dir = test_directory();
        const ExeResult result = run_dorvane(dir, args);
        EXPECT_EQ(result.exit_code, 2) << args;
        EXPECT_EQ(count_lines(result.err), 1) << args << ": " << result.err;
        EXPECT_NE(result.err.find("--solve-limit"), std::string::npos) << args;
        EXPECT_EQ(result.out, "") << args;
    }
}

TEST(SolveOption, HelpNamesTheSolver)
{
    const auto dir = test_directory();
    const ExeResult result = run_dorvane(dir, "--help");
    EXPECT_NE(result.out.find("--solve "), std::string::npos);
    EXPECT_NE(result.out.find("--solve-limit"), std::string::npos);
}

}  // namespace
