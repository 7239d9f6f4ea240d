// Board building: the random generator, the layouts and the boards built
// from them, checked against the design's numbers and against a second,
// deliberately plain builder written in this file from the design's words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "rules/board_builder.h"
#include "rules/board_dump.h"
#include "rules/layouts.h"
#include "rules/random.h"
#include "rules/route.h"
#include "tests/support/exe_runner.h"

namespace {

// Pins the board generator down from two sides: fixed numbers for the random draws, layouts and
// code counts, and a comparison with Reference, which builds the same boards on plain int vectors
// with a random state of its own. The game's random state is shared by the whole process, so a
// test seeds it before drawing. Layers, stages and modes draw from one running sequence, so two
// builders agree only if they take them in the same order with the same number of draws. The dump
// tests repeat that comparison as text, in process and through the executable.
TEST(GameRandom, FirstValuesFromSeedZero)
{
    seed_random(0);
    const uint16_t values[] = {0, 346, 130, 10982};
    // Each state is the one after its draw, and the value is bits 16 to 30 of it: 2156045615
    // shifted right by 16 is 32898, and its low 15 bits are 130.
    const uint32_t states[] = {1u, 22695478u, 2156045615u, 2867233980u};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(game_random(), values[i]) << "draw " << i;
        EXPECT_EQ(random_state(), states[i]) << "draw " << i;
    }
}

TEST(GameRandom, SeedIsTakenAsItsSixteenBitsAndResultsStayBelow32768)
{
    // The highest 16-bit seed: taken as a signed number it would spread to 4294967295 in the
    // 32-bit state.
    seed_random(65535);
    EXPECT_EQ(random_state(), 65535u);
    for (int i = 0; i < 1000; ++i)
        EXPECT_LT(game_random(), 32768);
}

TEST(Layouts, StoneCountsAndTimes)
{
    struct Row {
        int16_t stones, time_mouse_s, time_no_mouse_s;
    };
    const Row expected[STAGES] = {{64, 200, 200}, {108, 180, 180}, {92, 160, 160}, {84, 120, 140}, {64, 150, 150}};
    for (int16_t stage = 0; stage < STAGES; ++stage) {
        EXPECT_EQ(stage_layout(stage).stones, expected[stage].stones);
        EXPECT_EQ(stage_time_s(stage, true), expected[stage].time_mouse_s);
        EXPECT_EQ(stage_time_s(stage, false), expected[stage].time_no_mouse_s);
    }
}

TEST(GenerateBoard, FillsExactlyTheLayoutsPlacesInBothGames)
{
    for (uint16_t mode : {GAME_A, GAME_B}) {
        for (int16_t stage = 0; stage < STAGES; ++stage) {
            seed_random(static_cast<uint16_t>(stage * 7 + mode));
            Board board;
            board.fill(99);  // leftovers of the previous stage must go
            generate_board(board, stage, mode);
            EXPECT_EQ(count_stones(board), stage_layout(stage).stones) << "stage " << stage << " mode " << mode;
            for (int c = 0; c < CELLS; ++c)
                EXPECT_EQ(board[c] != 0, stage_layout(stage).masks[cell_layer(c)][cell_position(c)] != 0);
        }
    }
}

// Empty cells are left out, so a code that does not occur has no entry and whole maps can be
// compared.
std::map<int, int> code_counts(const Board& board, int layer)
{
    std::map<int, int> counts;
    for (int p = 0; p < CELLS_PER_LAYER; ++p)
        if (const int code = board[layer * CELLS_PER_LAYER + p])
            ++counts[code];
    return counts;
}

TEST(GenerateBoard, StageOneTopLayerCodeDistribution)
{
    // Game B, u = 8: 29..36 one pair each, 37 and 38 two pairs each.
    // Game A, u = 10: 29..38 one pair each, 39 two pairs.
    struct Case {
        uint16_t mode;
        std::map<int, int> counts;
    };
    const Case cases[] = {
        {GAME_B, {{29, 2}, {30, 2}, {31, 2}, {32, 2}, {33, 2}, {34, 2}, {35, 2}, {36, 2}, {37, 4}, {38, 4}}},
        {GAME_A, {{29, 2}, {30, 2}, {31, 2}, {32, 2}, {33, 2}, {34, 2}, {35, 2}, {36, 2}, {37, 2}, {38, 2}, {39, 4}}},
    };
    for (const Case& c : cases) {
        seed_random(4321);
        Board board{};
        generate_board(board, 1, c.mode);
        EXPECT_EQ(code_counts(board, 2), c.counts) << "mode " << c.mode;
    }
}

TEST(GenerateBoard, EveryLayerHoldsEachCodeAnEvenNumberOfTimes)
{
    for (int seed = 0; seed < 40; ++seed)
        for (uint16_t mode : {GAME_A, GAME_B})
            for (int16_t stage = 0; stage < STAGES; ++stage) {
                seed_random(static_cast<uint16_t>(seed));
                Board board{};
                generate_board(board, stage, mode);
                for (int layer = 0; layer < LAYERS; ++layer)
                    for (auto [code, count] : code_counts(board, layer)) {
                        EXPECT_EQ(count % 2, 0) << "code " << code << " layer " << layer;
                        EXPECT_GE(code, 29);
                        // The highest code comes from game A's stage 2, layer 0: 52 places make 26
                        // pairs, the first ten take 65 to 74, and the other sixteen take 75 to 82,
                        // two pairs to a code.
                        EXPECT_LE(code, 82);
                    }
            }
}

TEST(FillLayer, EmptyMaskPlacesNothingAndDrawsNothing)
{
    seed_random(777);
    // A single stray draw would shift every later layer and board, so the state is compared as
    // well as the cells.
    const uint32_t before = random_state();
    Board board{};
    // This stone lies on layer 0 while layer 1 is filled, so it must survive.
    board[5] = 12;
    fill_layer(board, LayerMask{}, 1, 3, 40);
    EXPECT_EQ(random_state(), before);
    Board expected{};
    expected[5] = 12;
    EXPECT_EQ(board, expected);
}

TEST(FillLayer, OnePairPerTwoPlacesOneDrawPerPair)
{
    // Four places in a row: two pairs, two draws (each draw picks the first
    // stone; the partner is chosen by route length, not by chance).
    LayerMask mask{};
    for (int column = 3; column < 7; ++column)
        mask[2 * COLUMNS + column] = MASK_PLACE;
    // Two draws are taken by hand to learn the expected state; the same seed is then set again for
    // the real run.
    seed_random(9);
    game_random();
    game_random();
    const uint32_t after_two = random_state();
    seed_random(9);
    Board board{};
    // With u = 0 no code is kept for a single pair, so both pairs get 50 and four stones carry it.
    fill_layer(board, mask, 0, 0, 50);
    EXPECT_EQ(random_state(), after_two);
    EXPECT_EQ(code_counts(board, 0), (std::map<int, int>{{50, 4}}));
}

TEST(FillLayer, AFullLayerIsFilledCompletely)
{
    // Every one of the 96 places is a place: the heaviest case of the search,
    // and every place must end up holding a stone of a pair.
    LayerMask mask;
    mask.fill(MASK_PLACE);
    seed_random(3);
    Board board{};
    fill_layer(board, mask, 2, 0, 29);
    const std::map<int, int> counts = code_counts(board, 2);
    int stones = 0;
    for (auto [code, count] : counts) {
        // 96 places make 48 pairs, and with u = 0 two pairs share a code: 24 codes of four stones.
        EXPECT_EQ(count, 4) << "code " << code;
        stones += count;
    }
    EXPECT_EQ(stones, CELLS_PER_LAYER);
}

// ---- an independent builder, straight from the design's words -------------------

struct Reference {
    // Runs on across layers and boards for as long as the same Reference is used.
    uint32_t state = 0;
    // Cell numbers cover the whole board, layer * 96 + place. fill() appends and never clears, so
    // a caller that wants one board's pairs needs a fresh Reference.
    std::vector<std::pair<int, int>> placed;  // (first, partner) cells in placement order
    int draw()
    {
        // Unsigned 32-bit overflow is the generator's modulus. The state moves before it is read:
        // from state 1 it becomes 22695478 and the draw is 346.
        state = state * 22695477u + 1u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }

    // The route length as the design defines it: free runs, column routes
    // first, then row routes displacing them; -1 when none.
    static int route_length(const std::vector<int>& grid, int a, int b)
    {
        auto free_at = [&](int r, int c) { return grid[r * 16 + c] == 0; };
        const int ra = a / 16, ca = a % 16, rb = b / 16, cb = b % 16;
        auto run = [&](int r, int c, int dr, int dc) {
            int steps = 0;
            for (int rr = r + dr, cc = c + dc; rr >= 0 && rr < 6 && cc >= 0 && cc < 16 && free_at(rr, cc);
                 rr += dr, cc += dc)
                ++steps;
            return steps;
        };
        const int left_a = ca - run(ra, ca, 0, -1), right_a = ca + run(ra, ca, 0, 1);
        const int up_a = ra - run(ra, ca, -1, 0), down_a = ra + run(ra, ca, 1, 0);
        const int left_b = cb - run(rb, cb, 0, -1), right_b = cb + run(rb, cb, 0, 1);
        const int up_b = rb - run(rb, cb, -1, 0), down_b = rb + run(rb, cb, 1, 0);
        int best = -1;
        for (int c = std::max(left_a, left_b); c <= std::min(right_a, right_b); ++c) {
            bool ok = true;
            for (int r = std::min(ra, rb) + 1; r < std::max(ra, rb); ++r)
                ok = ok && free_at(r, c);
            const int cost = std::abs(c - ca) + std::abs(c - cb) + std::abs(ra - rb) - 1;
            if (ok && (best < 0 || cost < best))
                best = cost;
        }
        bool row_found = false;
        for (int r = std::max(up_a, up_b); r <= std::min(down_a, down_b); ++r) {
            bool ok = true;
            for (int c = std::min(ca, cb) + 1; c < std::max(ca, cb); ++c)
                ok = ok && free_at(r, c);
            const int cost = std::abs(r - ra) + std::abs(r - rb) + std::abs(ca - cb) - 1;
            if (ok && (!row_found || cost < best)) {
                best = cost;
                row_found = true;
            }
        }
        return best;
    }

    // The first u pairs get a code each, counting up from s; after them two pairs share a code.
    void fill(std::vector<int>& board, const std::vector<int>& mask, int layer, int u, int s)
    {
        // Places still waiting for a stone count as occupied here, so a route has to run through
        // cells outside the mask or those of pairs already placed.
        std::vector<int> work = mask;
        std::vector<int> places;
        // The list is in rising cell order and erase keeps it so. A draw picks by index, so
        // another order would give another board.
        for (int p = 0; p < 96; ++p)
            if (mask[p])
                places.push_back(p);
        const int pairs = static_cast<int>(places.size()) / 2;
        int code = s;
        for (int i = 0; i < pairs; ++i) {
            // With four places left, a draw of 346 gives 346 % 4 = 2, the third place.
            const int j = draw() % static_cast<int>(places.size());
            const int first = places[j];
            places.erase(places.begin() + j);
            int best_k = -1, best_length = -1;
            for (int k = 0; k < static_cast<int>(places.size()); ++k) {
                const int length = route_length(work, first, places[k]);
                // The longest route wins. Of equally long ones the lowest cell stays, because the
                // comparison is strict; neighbours with length 0 still beat the starting -1.
                if (length >= 0 && length > best_length) {
                    best_length = length;
                    best_k = k;
                }
            }
            // With no place in reach the lowest one left is taken, so the pair is still completed.
            if (best_k < 0)
                best_k = 0;
            const int partner = places[best_k];
            places.erase(places.begin() + best_k);
            board[layer * 96 + first] = code;
            board[layer * 96 + partner] = code;
            placed.push_back({layer * 96 + first, layer * 96 + partner});
            work[first] = work[partner] = 0;
            // With u = 2 and s = 40, five pairs get 40, 41, 42, 42 and 43. The test on odd i
            // closes each shared code after two pairs only while u is even; with an odd u, pair u
            // would stand alone as well.
            if (i < u)
                code++;
            else if (i % 2 == 1)
                code++;
        }
    }
};

// The layouts retyped from the design's tables, one string per layer row.
const char* const REFERENCE_MASKS[5][3][6] = {
    {{"................", "................", "................", "................", "................",
      "................"},
     {"................", ".######..######.", ".######..######.", ".######..######.", ".######..######.",
      "................"},
     {"................", "................", "..####....####..", "..####....####..", "................",
      "................"}},
    {{"................", "..############..", "..############..", "..############..", "..############..",
      "................"},
     {"................", "..############..", "..############..", "..############..", "................",
      "................"},
     {"................", "..############..", "..############..", "................", "................",
      "................"}},
    {{"..###......###..", "..###..##..###..", "..############..", "..############..", "..###..##..###..",
      "..###......###.."},
     {"................", ".......##.......", "...##########...", "...##########...", ".......##.......",
      "................"},
     {"................", "................", "....########....", "....########....", "................",
      "................"}},
    {{"#......##......#", ".......##.......", "################", "################", ".......##.......",
      "#......##......#"},
     {"................", ".......##.......", "..############..", "..############..", ".......##.......",
      "................"},
     {"................", "................", "...#.#.#.#.#.#..", "..#.#.#.#.#.#...", "................",
      "................"}},
    {{"................", "................", "................", "................", "................",
      "................"},
     {"###..........###", "################", "...##########...", "...##########...", "################",
      "###..........###"},
     {"................", "................", "................", "................", "................",
      "................"}},
};
// One start code per stage, used for each of its layers, so the same codes come back on different
// layers.
const int REFERENCE_START[5] = {65, 29, 65, 65, 39};
// Indexed by mode, stage and layer: game A's stage 1 has 10 on layer 2, game B's has 8. All
// entries are even, as the sharing in fill() needs.
const int REFERENCE_UNIQUE[2][5][3] = {
    {{0, 0, 0}, {0, 6, 10}, {10, 6, 8}, {14, 10, 2}, {0, 10, 0}},
    {{0, 0, 0}, {0, 6, 8}, {8, 4, 6}, {10, 8, 2}, {0, 10, 0}},
};

std::vector<int> reference_board(Reference& random, int stage, int mode)
{
    std::vector<int> board(288, 0);
    for (int layer = 0; layer < 3; ++layer) {
        std::vector<int> mask(96, 0);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 16; ++c)
                mask[r * 16 + c] = REFERENCE_MASKS[stage][layer][r][c] == '#' ? 255 : 0;
        random.fill(board, mask, layer, REFERENCE_UNIQUE[mode][stage][layer], REFERENCE_START[stage]);
    }
    return board;
}

TEST(GenerateBoard, MatchesAPlainBuilderForManySeeds)
{
    for (int seed = 0; seed < 65536; seed += 331) {
        Reference reference;
        reference.state = static_cast<uint32_t>(seed);
        seed_random(static_cast<uint16_t>(seed));
        for (int mode = 0; mode < 2; ++mode)
            for (int16_t stage = 0; stage < STAGES; ++stage) {
                const std::vector<int> expected = reference_board(reference, stage, mode);
                Board board{};
                generate_board(board, stage, static_cast<uint16_t>(mode));
                const std::vector<int> actual(board.begin(), board.end());
                ASSERT_EQ(actual, expected) << "seed " << seed << " stage " << stage << " mode " << mode;
                ASSERT_EQ(random_state(), reference.state);
            }
    }
}

TEST(GenerateBoard, PairsComeOffTheirLayerInTheOrderTheyWerePlaced)
{
    // Each pair was joined on exactly what remained of its layer, so taking
    // them off in that order always finds a route on the layer alone.
    for (int seed = 0; seed < 30; ++seed)
        for (int mode = 0; mode < 2; ++mode)
            for (int16_t stage = 0; stage < STAGES; ++stage) {
                // A new Reference for each board, so that placed holds this board's pairs alone.
                Reference reference;
                reference.state = static_cast<uint32_t>(seed * 1000 + mode);
                // The largest seed is 29001, so the cast to 16 bits loses nothing and both
                // builders start alike.
                seed_random(static_cast<uint16_t>(seed * 1000 + mode));
                // Called for the list of pairs it leaves in placed; the board it returns is not
                // needed.
                reference_board(reference, stage, mode);
                Board board{};
                generate_board(board, stage, static_cast<uint16_t>(mode));
                for (int layer = 0; layer < LAYERS; ++layer) {
                    RouteGrid grid;
                    for (int p = 0; p < CELLS_PER_LAYER; ++p)
                        grid[p] = board[layer * CELLS_PER_LAYER + p];
                    for (auto [first, partner] : reference.placed) {
                        if (cell_layer(static_cast<CellIndex>(first)) != layer)
                            continue;
                        const auto a = static_cast<int16_t>(cell_position(static_cast<CellIndex>(first)));
                        const auto b = static_cast<int16_t>(cell_position(static_cast<CellIndex>(partner)));
                        // Ties the plain builder's pair to the real board: both cells must carry
                        // the same code there.
                        ASSERT_EQ(grid[a], grid[b]);
                        PathList path{};
                        ASSERT_GE(find_route(grid, a, b, path), 0)
                            << "seed " << seed << " stage " << stage << " layer " << layer;
                        // Taking the pair off opens the cells that later pairs may need for their
                        // route.
                        grid[a] = grid[b] = 0;
                    }
                }
            }
}

}  // namespace

namespace {

std::string reference_dump(uint16_t seed)
{
    Reference reference;
    reference.state = seed;
    std::string text;
    for (int mode = 0; mode < 2; ++mode)
        for (int stage = 0; stage < 5; ++stage) {
            const std::vector<int> board = reference_board(reference, stage, mode);
            text += "stage " + std::to_string(stage) + " mode " + (mode ? "B" : "A") + "\n";
            // The 18 lines are three layers of six rows, so line * 16 + column runs through the
            // 288 cells in order.
            for (int line = 0; line < 18; ++line)
                for (int column = 0; column < 16; ++column)
                    text += std::to_string(board[line * 16 + column]) + (column == 15 ? "\n" : " ");
        }
    return text;
}

std::string dump_to_string()
{
    std::FILE* file = std::tmpfile();
    dump_boards(file);
    // The same stream is read back after writing, so it must first return to its start.
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t got;
    // Ten boards of 288 numbers, each with a separator, come to at least 5760 characters, more
    // than one buffer holds.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    std::fclose(file);
    return text;
}

TEST(DumpBoards, PrintsTenBoardsInOrderAsThePlainBuilderBuildsThem)
{
    for (uint16_t seed : {0, 1, 12345, 65535}) {
        seed_random(seed);
        const std::string text = dump_to_string();
        EXPECT_EQ(text, reference_dump(seed)) << "seed " << seed;
        // Ten boards, each with a heading and 18 lines.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10 * 19);
        // Searching backwards from position 0 can match at the very start only, so this is a test
        // for the prefix.
        EXPECT_EQ(text.rfind("stage 0 mode A\n", 0), 0u);
    }
}

TEST(DumpBoards, TheProgramPrintsWhatThePlainBuilderBuilds)
{
    const auto dir = test_directory();
    // 40000 lies above the signed 16-bit range, so the option has to carry the seed as an unsigned
    // number.
    for (uint16_t seed : {0, 7, 40000}) {
        const ExeResult r = run_dorvane(dir, "--dump-boards --seed " + std::to_string(seed));
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, reference_dump(seed)) << "seed " << seed;
    }
}

}  // namespace
