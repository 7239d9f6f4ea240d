// Stage play on the headless executable, driven as a player drives it: keys,
// mouse moves and clicks on stones, waits of virtual time.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/test_player.h"

namespace {

// The countdown steps every 18 ticks of the 18.2065 Hz timer.
constexpr double COUNTDOWN_STEP_MS = 18 * 1000.0 / 18.2065;

// Into stage 0 of Game A; `menu_keys` go before F1 (F5 for training).
SteppedGame start_game(const std::string& menu_keys = "", const std::string& args = "--seed 7")
{
    // The strings are joined as they stand, so `menu_keys` must end with a newline, or its last
    // line would run into "key F1". They act while the menu is still up, which is where F5 has to
    // be pressed.
    return SteppedGame(test_directory(), args, SCRIPT_TO_MENU + menu_keys + "key F1\n" + WAIT_FOR_STAGE);
}

// Lets the countdown run down to `seconds` left and stops within 100 ms of
// the step that got there, so nearly a whole second is left to go.
void wait_until_time_left(SteppedGame& game, long seconds)
{
    // One long wait covers most of the way, then short waits find the step itself. With the target
    // already reached, neither part adds anything to the script.
    GameView v = game.look();
    if (v.time_left > seconds + 1) {
        // Aims half a step short of the second before the target. From 60 down to 57 this is 1.5
        // steps, 1483 ms, in which the countdown falls once or twice, to 59 or 58, so the long
        // wait cannot overshoot. With just one second to go the formula would turn negative, hence
        // the condition above.
        const double ms = (v.time_left - seconds - 1) * COUNTDOWN_STEP_MS - COUNTDOWN_STEP_MS / 2;
        game.add("wait " + std::to_string(std::lround(ms)) + "\n");
        v = game.look();
    }
    // The bound of 30 waits, 3000 ms or about three steps, ends the loop even when the countdown
    // stands still. Reaching the target is therefore not promised, and the caller has to check
    // `time_left` itself.
    for (int i = 0; i < 30 && v.time_left > seconds; ++i) {
        game.add("wait 100\n");
        v = game.look();
    }
}

TEST(StagePlay, AStageLostOnTimeEndsTheGameWithTheOutOfTimeScreen)
{
    SteppedGame game = start_game();
    const GameView start = game.look();
    ASSERT_EQ(start.screen, "play");
    // One step more than the time left lets the countdown reach zero wherever in a step the first
    // look fell; the 3000 ms are for the change of screen. With 9 left the wait would be 9887 +
    // 3000 ms.
    game.add("wait " + std::to_string(std::lround((start.time_left + 1) * COUNTDOWN_STEP_MS) + 3000) + "\n");
    const GameView end = game.look();
    EXPECT_EQ(end.screen, "out_of_time");
    EXPECT_EQ(end.time_left, 0);
    EXPECT_EQ(end.stage, 0);
    ASSERT_TRUE(game.advance_to("menu"));
    EXPECT_FALSE(game.saw("game_over"));
    EXPECT_FALSE(game.saw("stage_completed"));
    EXPECT_EQ(game.look().stage, 0) << "no further stage was played";
}

TEST(StagePlay, FTenSurrendersAnOrdinaryStage)
{
    SteppedGame game = start_game();
    // F10 comes after about two countdown steps, so the zero checked below is the surrender's
    // doing and not the clock's.
    game.add("wait 2000\nkey F10\nwait 3000\n");
    const GameView end = game.look();
    EXPECT_EQ(end.screen, "out_of_time");
    EXPECT_EQ(end.time_left, 0);
    // Stones are still lying, so the stage was given up and not cleared.
    EXPECT_GT(end.remaining_stones, 0);
    ASSERT_TRUE(game.advance_to("menu"));
    EXPECT_FALSE(game.saw("game_over"));
}

// Plays stages 0 to 3 of Game A; the game then stands at the memory stage.
void play_into_the_memory_stage(SteppedGame& game)
{
    // A failed ASSERT in here returns from this helper alone, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    for (int stage = 0; stage < 4; ++stage) {
        const GameView start = game.look();
        ASSERT_EQ(start.screen, "play");
        // The whole stage is planned from the board and jokers just looked at, then added as one
        // piece of script. The look has to be repeated in each round, as a plan fits only the
        // board it was made from.
        game.add(play_plan(plan_ordinary_stage(start.board, 0, static_cast<int>(start.jokers_left)), false));
        game.add("wait 3000\n");
        ASSERT_EQ(game.look().screen, "stage_completed") << "stage " << stage;
        // Enter leaves the completed screen, so that screen is checked before this line. After the
        // fourth round the same wait leads into the memory stage.
        game.add("key Enter\n" + WAIT_FOR_STAGE);
    }
    ASSERT_EQ(game.look().screen, "memory");
}

TEST(StagePlay, FTenInTheMemoryStageCompletesItAndTheGameEnds)
{
    SteppedGame game = start_game();
    ASSERT_NO_FATAL_FAILURE(play_into_the_memory_stage(game));
    // In an ordinary stage 61 seconds are enough for a bonus stone to be chosen, as
    // RemovingTheBonusStoneAddsTenSecondsOnce shows, so a look after 62 seconds would find one
    // here too.
    game.add("wait 62000\n");
    const GameView minute = game.look();
    EXPECT_EQ(minute.screen, "memory");
    EXPECT_EQ(minute.bonus_cell, -1) << "no bonus stone in the memory stage";
    game.add("key F10\nwait 3000\n");
    const GameView end = game.look();
    EXPECT_EQ(end.screen, "stage_completed") << "the memory stage has no out-of-time screen";
    EXPECT_EQ(end.time_left, 0);
    // Stones left over show that F10 completed the stage, not the removal of the last pair.
    EXPECT_GT(end.remaining_stones, 0);
    game.add("key Enter\nwait 3000\n");
    ASSERT_TRUE(game.advance_to("menu"));
    EXPECT_TRUE(game.saw("game_over")) << "a game that ran its five stages ends through the end-of-game screen";
}

TEST(StagePlay, AWrongPairInTheMemoryStageIsShownThenTurnedBackAndTheSameStoneTwiceDoesNothing)
{
    SteppedGame game = start_game();
    ASSERT_NO_FATAL_FAILURE(play_into_the_memory_stage(game));
    const GameView start = game.look();
    CellIndex first = NO_CELL, other = NO_CELL;
    // Looks for two uncovered stones of different kinds. `first` is overwritten for each candidate
    // and counts only once `other` is found, which also ends the outer loop.
    for (CellIndex a = 0; a < CELLS && other == NO_CELL; ++a) {
        if (!is_topmost(start.board, a))
            continue;
        first = a;
        // Starts again from cell 0, so a partner lying before `a` is found too; `a` itself drops
        // out because its code equals its own.
        for (CellIndex b = 0; b < CELLS; ++b)
            if (is_topmost(start.board, b) && start.board[b] != start.board[a]) {
                other = b;
                break;
            }
    }
    // `other` is set only after `first`, so this one check covers both.
    ASSERT_NE(other, NO_CELL);
    game.add(click_at(first, "left", 500));
    game.add(click_at(first, "left", 500));
    const GameView twice = game.look();
    EXPECT_EQ(twice.marked_cell, first) << "picking the turned stone again changes nothing";
    EXPECT_EQ(twice.remaining_stones, start.remaining_stones);
    // The 500 keeps the next look inside the 800 ms in which both stones are shown.
    game.add(click_at(other, "left", 500));
    const GameView looking = game.look();
    EXPECT_EQ(looking.marked_cell, first) << "both stay face up for 800 ms";
    game.add("wait 1000\n");  // the rest of the 800 ms and the 340 ms turn-over
    const GameView hidden = game.look();
    EXPECT_EQ(hidden.marked_cell, -1);
    // Stones, score and board are compared with the look taken before the first click: a wrong
    // pair must leave no trace in them.
    EXPECT_EQ(hidden.remaining_stones, start.remaining_stones);
    EXPECT_EQ(hidden.score, start.score);
    EXPECT_EQ(hidden.board, start.board);
}

TEST(StagePlay, InTrainingModeTheTimeStandsStill)
{
    SteppedGame game = start_game("key F5\nwait 500\n");
    const GameView start = game.look();
    ASSERT_EQ(start.training_mode, 1);
    // A running clock would take about 30 steps in this time.
    game.add("wait 30000\n");
    const GameView later = game.look();
    EXPECT_EQ(later.time_left, start.time_left);
    EXPECT_EQ(later.screen, "play");
    // The plan is made from the later board, with the two jokers a game starts with.
    game.add(play_plan(plan_ordinary_stage(later.board, 0, 2), false) + "wait 3000\n");
    const GameView end = game.look();
    EXPECT_EQ(end.screen, "stage_completed");
    EXPECT_EQ(end.time_left, 0) << "no time bonus in training mode";
}

TEST(StagePlay, APauseOfTwoMinutesKeepsTheTimeLeft)
{
    SteppedGame game = start_game();
    // Stopping just after a step matters: with most of a second still to go, the short stretches
    // of running clock around the pause cannot cause a step and spoil the comparisons with 57.
    wait_until_time_left(game, 57);
    ASSERT_EQ(game.look().time_left, 57);
    game.add("key P\nwait 120000\n");
    const GameView paused = game.look();
    EXPECT_EQ(paused.screen, "pause");
    EXPECT_EQ(paused.time_left, 57);
    // If the clock ran from the key press on, 2900 ms would take nearly three steps. Still finding
    // 57 means that the countdown is held for most of the way back to the play screen.
    game.add("key Space\nwait 2900\n");
    const GameView back = game.look();
    EXPECT_EQ(back.screen, "play");
    EXPECT_EQ(back.time_left, 57);
    game.add("wait 5000\n");
    const GameView on = game.look();
    EXPECT_LT(on.time_left, 57) << "the countdown goes on after the pause";
    // 5000 ms are 5.06 steps, so five or six fall in this wait, and 57 - 6 = 51 is the lowest
    // value possible.
    EXPECT_GE(on.time_left, 51);
}

TEST(StagePlay, RemovingTheBonusStoneAddsTenSecondsOnce)
{
    SteppedGame game = start_game();
    game.add("wait 61000\n");
    const GameView lit = game.look();
    ASSERT_NE(lit.bonus_cell, -1) << "a bonus stone is chosen a minute into the stage";
    const CellIndex bonus = static_cast<CellIndex>(lit.bonus_cell);
    CellIndex partner = NO_CELL;
    PathList path{};
    // The partner must be of the same kind and also connectable on this board, or the second click
    // would not remove the pair.
    for (CellIndex c = 0; c < CELLS && partner == NO_CELL; ++c)
        if (c != bonus && lit.board[c] == lit.board[bonus] && try_connect(lit.board, bonus, c, path, 0) >= 0)
            partner = c;
    ASSERT_NE(partner, NO_CELL);
    // The bonus stone is clicked first so that it becomes the marked one. The look after it is
    // also the base for the time comparison, taken before the ten seconds are added.
    game.add(click_at(bonus, "left", 200));
    const GameView marked = game.look();
    ASSERT_EQ(marked.marked_cell, bonus);
    game.add(click_at(partner, "left", 700));
    const GameView removed = game.look();
    EXPECT_EQ(removed.bonus_cell, -1);
    EXPECT_EQ(removed.board[bonus], 0);
    EXPECT_EQ(removed.remaining_stones, marked.remaining_stones - 2);
    // At most one countdown step fell between the two looks.
    EXPECT_GE(removed.time_left, marked.time_left + 9);
    // From 40, for example, the result is 50, or 49 if a step fell in between.
    EXPECT_LE(removed.time_left, marked.time_left + 10);
    game.add("wait 12000\n");
    const GameView later = game.look();
    // 12000 ms hold at least twelve steps, so a fall of 11 leaves one to spare. A second bonus of
    // ten would shrink the fall to two or three.
    EXPECT_LE(later.time_left, removed.time_left - 11) << "the ten seconds come once";
}

TEST(StagePlay, AJokerRemovesEveryStoneOfAKindCoveredOrNot)
{
    SteppedGame game = start_game();
    const GameView start = game.look();
    // A kind with a covered stone, picked at one of its uncovered stones.
    CellIndex pick = NO_CELL;
    // The outer loop finds a covered stone, the inner one an uncovered stone of the same kind to
    // click on. Without a covered one the test could not tell whether the joker reaches below the
    // top.
    for (CellIndex c = 0; c < CELLS && pick == NO_CELL; ++c) {
        if (start.board[c] == 0 || !is_covered(start.board, c))
            continue;
        for (CellIndex d = 0; d < CELLS; ++d)
            if (start.board[d] == start.board[c] && is_topmost(start.board, d)) {
                pick = d;
                break;
            }
    }
    ASSERT_NE(pick, NO_CELL);
    // The code is kept now because the cell will be empty once the joker has been used.
    const StoneCode code = start.board[pick];
    int16_t of_kind = 0;
    for (StoneCode s : start.board)
        of_kind = static_cast<int16_t>(of_kind + (s == code));
    // The right click only arms the joker; the left click further down chooses the kind. The joker
    // is already taken off the count when it is armed, going from two to one.
    game.add(click_at(pick, "right", 300));
    const GameView armed = game.look();
    EXPECT_EQ(armed.joker_armed, 1);
    EXPECT_EQ(armed.jokers_left, 1);
    game.add(click_at(pick, "left", 500));
    const GameView after = game.look();
    EXPECT_EQ(after.joker_armed, 0);
    EXPECT_EQ(after.remaining_stones, start.remaining_stones - of_kind);
    for (CellIndex c = 0; c < CELLS; ++c)
        EXPECT_NE(after.board[c], code) << "cell " << c;
}

TEST(StagePlay, ASecondJokerCallWhileOneIsArmedDoesNothing)
{
    SteppedGame game = start_game();
    game.add("key Backspace\nwait 300\nkey Backspace\nwait 300\n");
    const GameView v = game.look();
    // Both values are needed: a call that switched the joker off again would show 0 here, and one
    // that took a second joker would leave none.
    EXPECT_EQ(v.joker_armed, 1);
    EXPECT_EQ(v.jokers_left, 1);
}

TEST(StagePlay, ThreeQuickKeysCountAsOne)
{
    // Typed while the stage screen fades in, all three wait for the first
    // pass, which takes one and throws the others away.
    SteppedGame game(test_directory(), "--seed 7",
                     SCRIPT_TO_MENU +
                         "key F1\nwait 1500\nkey Left\nkey Left\nkey Left\nwait 3000\nkey Space\nwait 300\n");
    const GameView v = game.look();
    ASSERT_EQ(v.screen, "play");
    ASSERT_NE(v.marked_cell, -1);
    EXPECT_EQ(cell_position(static_cast<CellIndex>(v.marked_cell)), 3 * COLUMNS + 6)
        << "the cursor moved one column left of column 7";
}

}  // namespace

namespace {

// The screen pixel at the centre of bottom-layer cell (column, row).
std::string mouse_to(int column, int row)
{
    // Cells are 16 pixels wide and 20 high, and cell (0, 0) has its centre at (40, 46). Column 6,
    // row 3 gives "mouse 136 106".
    return "mouse " + std::to_string(column * 16 + 40) + " " + std::to_string(row * 20 + 46) + "\n";
}

TEST(StagePlayJoystick, AStickPushedUpAndLeftMovesOneCellEachWayAndButtonOnePicks)
{
    // The stick goes back to the centre after 100 ms so that the push counts as one move; a stick
    // held longer goes on moving the cursor.
    SteppedGame game(test_directory(), "--seed 7 --joystick",
                     SCRIPT_TO_MENU + "key F1\n" + WAIT_FOR_STAGE +
                         "joy -1000 -1000\nwait 100\njoy 0 0\nwait 400\n"
                         "joybutton 1 down\nwait 100\njoybutton 1 up\nwait 300\n");
    const GameView v = game.look();
    ASSERT_EQ(v.screen, "play");
    ASSERT_NE(v.marked_cell, -1);
    EXPECT_EQ(cell_position(static_cast<CellIndex>(v.marked_cell)), 2 * COLUMNS + 6) << "from column 7, row 3";
}

TEST(StagePlayJoystick, BothButtonsTakeTheStickWhereItIsAsTheNewCentre)
{
    // Held right while both buttons are pressed, the stick is at rest from
    // then on: the cursor stays where the mouse put it.
    SteppedGame game(test_directory(), "--seed 7 --joystick",
                     SCRIPT_TO_MENU + "key F1\n" + WAIT_FOR_STAGE + mouse_to(6, 3) +
                         "joy 1000 0\njoybutton 1 down\njoybutton 2 down\nwait 100\n"
                         "joybutton 1 up\njoybutton 2 up\nwait 1000\nkey Space\nwait 300\n");
    // The stick was never put back, yet the cursor has not moved in 1000 ms. The next test shows
    // that half that time is enough to move it when the centre is unchanged.
    const GameView v = game.look();
    ASSERT_NE(v.marked_cell, -1);
    EXPECT_EQ(cell_position(static_cast<CellIndex>(v.marked_cell)), 3 * COLUMNS + 6);
}

TEST(StagePlayJoystick, WithoutRecalibrationAHeldStickKeepsMovingTheCursor)
{
    SteppedGame game(test_directory(), "--seed 7 --joystick",
                     SCRIPT_TO_MENU + "key F1\n" + WAIT_FOR_STAGE + mouse_to(6, 3) +
                         "joy 1000 0\nwait 500\njoy 0 0\nwait 500\nkey Space\nwait 300\n");
    const GameView v = game.look();
    ASSERT_NE(v.marked_cell, -1);
    // Just the direction is checked, not how many columns the cursor covered in the 500 ms.
    EXPECT_GT(cell_column(static_cast<CellIndex>(v.marked_cell)), 6) << "the stick moved the cursor right";
}

}  // namespace

namespace {

TEST(StagePlayJokers, ACallWithNoJokersLeftRefusesAndArmsNothing)
{
    SteppedGame game = start_game();
    const GameView start = game.look();
    // Two jokers used on two kinds, then a third call.
    std::vector<CellIndex> picks;
    // This copy predicts the game's board: each joker empties all cells of its kind. The second
    // pick has to come from the updated copy, where the first kind is gone and other stones may
    // have become uncovered.
    Board board = start.board;
    for (int j = 0; j < 2; ++j) {
        CellIndex pick = NO_CELL;
        for (CellIndex c = 0; c < CELLS && pick == NO_CELL; ++c)
            if (is_topmost(board, c))
                pick = c;
        ASSERT_NE(pick, NO_CELL);
        const StoneCode code = board[pick];
        for (auto& s : board)
            if (s == code)
                s = 0;
        game.add("key Backspace\nwait 300\n" + click_at(pick, "left", 1500));
    }
    const GameView used = game.look();
    ASSERT_EQ(used.jokers_left, 0);
    // Comparing whole boards also shows that the jokers removed nothing but the two kinds.
    EXPECT_EQ(used.board, board);
    game.add("key Backspace\nwait 300\n");
    const GameView refused = game.look();
    EXPECT_EQ(refused.jokers_left, 0);
    EXPECT_EQ(refused.joker_armed, 0);
    EXPECT_EQ(refused.screen, "play");
}

TEST(StagePlayTraining, LeavingAGameSwitchesTrainingModeOff)
{
    SteppedGame game = start_game("key F5\nwait 500\n");
    ASSERT_EQ(game.look().training_mode, 1);
    game.add("key F10\nwait 3000\n");
    ASSERT_EQ(game.look().screen, "out_of_time") << "a surrender in training mode is still out of time";
    ASSERT_TRUE(game.advance_to("menu"));
    // The mode was checked to be on inside the game, so the 0 here is a real change made on the
    // way back to the menu.
    EXPECT_EQ(game.look().training_mode, 0);
}

}  // namespace
