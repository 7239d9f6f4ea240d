// Whole games on the headless executable, played by the test player from
// the menu through all five stages to the end of the game.
#include <gtest/gtest.h>

#include "tests/support/case_name.h"
#include "tests/support/test_player.h"

namespace {

struct WholeGameCase {
    const char* name;
    const char* start_key;
    long game_mode;
};
void PrintTo(const WholeGameCase& c, std::ostream* os)
{
    *os << c.name << " (started with " << c.start_key << ")";
}

class WholeGame : public ::testing::TestWithParam<WholeGameCase> {};

TEST_P(WholeGame, FromTheMenuThroughFiveStagesToTheEndOfTheGame)
{
    const WholeGameCase& c = GetParam();
    SteppedGame game(test_directory(), "--seed 7", SCRIPT_TO_MENU + "key " + c.start_key + "\n" + WAIT_FOR_STAGE);
    long score_before = 0;
    for (int stage = 0; stage < 5; ++stage) {
        const GameView start = game.look();
        ASSERT_EQ(start.screen, stage < 4 ? "play" : "memory") << "stage " << stage;
        ASSERT_EQ(start.stage, stage);
        ASSERT_EQ(start.game_mode, c.game_mode);
        ASSERT_EQ(start.remaining_stones, start.total_stones);
        EXPECT_EQ(start.score, score_before) << "the score carries over from stage to stage";
        const auto plan = stage < 4
            ? plan_ordinary_stage(start.board, static_cast<uint16_t>(c.game_mode), static_cast<int>(start.jokers_left))
            : plan_memory_stage(start.board);
        game.add(play_plan(plan, stage == 4));
        game.add("wait 3000\n");
        const GameView end = game.look();
        ASSERT_EQ(end.screen, "stage_completed") << "stage " << stage;
        ASSERT_EQ(end.remaining_stones, 0) << "stage " << stage;
        EXPECT_GT(end.time_left, 0);
        EXPECT_GT(end.score, score_before) << "pairs played quickly earn speed points";
        score_before = end.score;
        game.add("key Enter\n" + WAIT_FOR_STAGE);
        if (stage < 4)
            continue;
        ASSERT_TRUE(game.advance_to("menu"));
        EXPECT_TRUE(game.saw("game_over")) << "the game ends through the end-of-game screen";
    }
}

INSTANTIATE_TEST_SUITE_P(Games, WholeGame,
                         ::testing::Values(WholeGameCase{"GameA", "F1", 0}, WholeGameCase{"GameB", "F2", 1}),
                         NamedCaseName{});

}  // namespace
