// The end of a game whose fifth stage, the memory stage, ran out of time
// with stones left: the game is over all the same, so its score reaches the
// name entry when it qualifies (and S saves it), and otherwise the game-over
// picture leads back to the menu. Played on the headless executable.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "tests/support/test_player.h"

namespace {

constexpr double COUNTDOWN_STEP_MS = 18 * 1000.0 / 18.2065;
// The time a result screen takes to fade out and the next to fade in.
const std::string NEXT_SCREEN = "wait 4000\n";

// A table file whose ten rows all hold `score`, named "KEEPER".
void write_table(const std::filesystem::path& path, uint32_t score)
{
    std::string bytes;
    for (int row = 0; row < 10; ++row) {
        bytes += std::string("KEEPER", 6) + std::string(10, '\0');
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((score >> (8 * i)) & 0xFF);
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

// Stages 0 to 3 of Game A cleared; then the memory stage runs out of time
// untouched, and its stage-completed and password screens are passed.
void lose_the_memory_stage_on_time(SteppedGame& game)
{
    for (int stage = 0; stage < 4; ++stage) {
        const GameView start = game.look();
        ASSERT_EQ(start.screen, "play");
        game.add(play_plan(plan_ordinary_stage(start.board, 0, static_cast<int>(start.jokers_left)), false));
        game.add("wait 3000\n");
        ASSERT_EQ(game.look().screen, "stage_completed") << "stage " << stage;
        game.add("key Enter\n" + WAIT_FOR_STAGE);
    }
    const GameView memory = game.look();
    ASSERT_EQ(memory.screen, "memory");
    game.add("wait " + std::to_string(std::lround((memory.time_left + 1) * COUNTDOWN_STEP_MS) + 3000) + "\n");
    const GameView completed = game.look();
    ASSERT_EQ(completed.screen, "stage_completed");
    EXPECT_EQ(completed.time_left, 0);
    EXPECT_EQ(completed.remaining_stones, memory.remaining_stones) << "no stone of the memory stage was turned";
    game.add("key Enter\n" + NEXT_SCREEN);
    ASSERT_EQ(game.look().screen, "password");
    game.add("key Enter\n" + NEXT_SCREEN);
}

TEST(EndOfGame, AMemoryStageRunOutOfTimeWithAQualifyingScoreReachesTheNameEntryAndSSavesIt)
{
    const auto dir = test_directory();
    write_table(dir / "table.hsc", 0);  // every score above 0 qualifies
    SteppedGame game(dir, "--seed 7 --hsc table.hsc", SCRIPT_TO_MENU + "key F1\n" + WAIT_FOR_STAGE);
    ASSERT_NO_FATAL_FAILURE(lose_the_memory_stage_on_time(game));

    const GameView entry = game.look();
    ASSERT_EQ(entry.screen, "name_entry");
    ASSERT_GT(entry.score, 0);
    game.add("type memo\nkey Enter\nwait 500\nkey S\nwait 500\n");
    EXPECT_EQ(game.look().screen, "highscores") << "S saves and the table stays";
    game.add("click left\n" + NEXT_SCREEN);
    EXPECT_EQ(game.look().screen, "game_over");
    game.add("key Enter\n" + NEXT_SCREEN);
    EXPECT_EQ(game.look().screen, "menu");

    const std::string file = read_text_file(dir / "table.hsc");
    ASSERT_EQ(file.size(), 200u);
    // The best score goes to row 9: the typed name, then the score.
    EXPECT_EQ(file.substr(180, 5), std::string("MEMO\0", 5));
    uint32_t saved = 0;
    for (int i = 0; i < 4; ++i)
        saved |= static_cast<uint32_t>(static_cast<uint8_t>(file[196 + i])) << (8 * i);
    EXPECT_EQ(saved, static_cast<uint32_t>(entry.score));
    EXPECT_EQ(file.substr(0, 6), "KEEPER") << "the row that dropped out was one of the old ones";
}

TEST(EndOfGame, AMemoryStageRunOutOfTimeWithoutAQualifyingScoreShowsGameOverAndReturnsToTheMenu)
{
    const auto dir = test_directory();
    write_table(dir / "table.hsc", 99999);  // no score beats it
    SteppedGame game(dir, "--seed 7 --hsc table.hsc", SCRIPT_TO_MENU + "key F1\n" + WAIT_FOR_STAGE);
    ASSERT_NO_FATAL_FAILURE(lose_the_memory_stage_on_time(game));

    EXPECT_EQ(game.look().screen, "game_over");
    game.add("key Enter\n" + NEXT_SCREEN);
    EXPECT_EQ(game.look().screen, "menu");
    EXPECT_FALSE(game.saw("name_entry"));
    EXPECT_FALSE(game.saw("highscores"));
}

}  // namespace
