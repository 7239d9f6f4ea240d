// The joystick in stage play, in-process on the real headless machine: the
// play loop runs on a small hand-made board while an input script (the
// harness's `joy`, `joybutton`, `key` and `wait`) drives the game port, and
// each `state` line of the script takes a snapshot of what the player sees
// (the pointer, the mark, the counters) and may plug or unplug the stick.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "devices/input_waits.h"
#include "devices/joystick.h"
#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "devices/tick_scheduler.h"
#include "flow/play_stage.h"
#include "gfx/geometry.h"
#include "gfx/pointer.h"
#include "gfx/screen.h"
#include "pc/host.h"
#include "pc/pc.h"
#include "rules/board.h"
#include "rules/game_state.h"
#include "tests/support/exe_runner.h"
#include "tests/support/machine_fixture.h"

namespace {

struct Snapshot {
    uint64_t at_us;
    int16_t pointer_x;
    int16_t pointer_y;
    CellIndex marked_cell;
    uint16_t joy_present;
    int16_t joy_centre_x;
    int16_t joy_centre_y;
    int16_t jokers_left;
    uint16_t joker_armed;
    int16_t remaining_stones;
};

std::vector<Snapshot> snapshots;
// Run right after the snapshot of the same index.
std::map<size_t, void (*)()> hooks;

void take_snapshot(std::FILE*)
{
    snapshots.push_back({pc_now_us(), pointer_x, pointer_y, game.marked_cell, game.joy_present, game.joy_centre_x,
                         game.joy_centre_y, game.jokers_left, game.joker_armed, game.remaining_stones});
    const auto hook = hooks.find(snapshots.size() - 1);
    if (hook != hooks.end())
        hook->second();
}

void unplug()
{
    host_joystick_connect(false);
}
void plug_in()
{
    host_joystick_connect(true);
}

// The start of every script: the stage screen has faded in and the loop
// runs with the cursor at column 7, row 3 (the pointer at its centre).
const std::string INTO_THE_LOOP = "wait 3000\nstate s\n";
// The end of every script: the player gives up and the loop returns.
const std::string GIVE_UP = "key F10\nwait 100\n";

constexpr int16_t centre_x_of(int column)
{
    return static_cast<int16_t>(column * cell_w + board_x + cell_w / 2);
}
constexpr int16_t centre_y_of(int row)
{
    return static_cast<int16_t>(row * cell_h + board_y + cell_h / 2);
}
constexpr CellIndex START_CELL = make_cell(0, 3, 7);
// A stone out of the way, so that the stage is not over at once.
constexpr std::pair<CellIndex, StoneCode> FAR_STONE{make_cell(0, 5, 0), 1};

// Plays an ordinary stage on `stones` with the script; the snapshots are
// left in `snapshots`.
enum class Loop : uint8_t { ordinary, memory };
void play_with_script(const std::string& script, const std::vector<std::pair<CellIndex, StoneCode>>& stones,
                      bool joystick = true, Loop loop = Loop::ordinary)
{
    snapshots.clear();
    const std::filesystem::path dir = test_directory();
    const std::string script_path = (dir / "script.txt").string();
    const std::string state_path = (dir / "state.json").string();
    std::string text = INTO_THE_LOOP + script + GIVE_UP;
    // Every `state` line writes (and overwrites) one file in the test's directory.
    for (size_t at = text.find("state s"); at != std::string::npos; at = text.find("state s", at + 1))
        text.replace(at, 7, "state " + state_path);
    std::ofstream(script_path) << text;

    HostOptions options;
    options.joystick = joystick;
    options.script_path = script_path.c_str();
    ASSERT_TRUE(machine_start_for_test(options));
    game = GameState{};
    tick_install();
    enter_graphics_mode();
    palette_load(game_palette(), 0, 256);
    mouse_reset();
    mouse_set_range(79, 44, 558, 142);
    joy_calibrate();
    host_set_state_writer(take_snapshot);
    game.board.fill(0);
    for (const auto& [cell, code] : stones)
        game.board[cell] = code;
    game.remaining_stones = count_stones(game.board);
    game.total_stones = game.remaining_stones;
    game.time_left = 200;
    game.jokers_left = 2;
    if (loop == Loop::memory) {
        game.memory_stage = 1;
        memory_loop();
    } else {
        play_loop();
    }
    host_set_state_writer(nullptr);
    tick_clear();
    tick_uninstall();
    machine_shutdown_for_test();
    hooks.clear();
}

class JoystickPlayTest : public ::testing::Test {
protected:
    void TearDown() override { hooks.clear(); }
};

TEST_F(JoystickPlayTest, AStickPushedUpAndLeftGlidesTwentyStepsOfTenMillisecondsToTheNewCentre)
{
    // Deflected for a moment only: one pass reads it and moves one cell each
    // way. A snapshot every millisecond from the push on.
    std::string script = "joy -1000 -1000\n";
    for (int ms = 0; ms < 300; ++ms)
        script += std::string(ms == 5 ? "joy 0 0\n" : "") + "state s\nwait 1\n";
    play_with_script(script, {FAR_STONE});
    ASSERT_GT(snapshots.size(), 300u);
    // The loop put the pointer in the middle of the screen, within cell (7, 3).
    EXPECT_EQ(snapshots[0].pointer_x, 159);
    EXPECT_EQ(snapshots[0].pointer_y, 99);
    std::vector<Snapshot> moves;
    for (size_t i = 1; i < snapshots.size(); ++i)
        if (snapshots[i].pointer_x != snapshots[i - 1].pointer_x ||
            snapshots[i].pointer_y != snapshots[i - 1].pointer_y)
            moves.push_back(snapshots[i]);
    ASSERT_EQ(moves.size(), 20u) << "max(16 pixels across, 20 down) steps";
    EXPECT_EQ(moves[0].pointer_x, centre_x_of(7) - 1) << "the glide starts from the old cell's centre";
    EXPECT_EQ(moves[0].pointer_y, centre_y_of(3) - 1);
    for (size_t i = 1; i < moves.size(); ++i) {
        EXPECT_LE(std::abs(moves[i].pointer_x - moves[i - 1].pointer_x), 1);
        EXPECT_EQ(moves[i - 1].pointer_y - moves[i].pointer_y, 1);
        const uint64_t gap_us = moves[i].at_us - moves[i - 1].at_us;
        EXPECT_GE(gap_us, 9'000u) << "step " << i;
        EXPECT_LE(gap_us, 11'000u) << "step " << i;
    }
    EXPECT_EQ(moves.back().pointer_x, centre_x_of(6));
    EXPECT_EQ(moves.back().pointer_y, centre_y_of(2));
    EXPECT_EQ(snapshots.back().pointer_x, centre_x_of(6)) << "the centred stick moves nothing more";
    EXPECT_EQ(snapshots.back().pointer_y, centre_y_of(2));
}

TEST_F(JoystickPlayTest, BothButtonsAfterTheRecheckCalibrateAtTheDeflectedPositionAndPickNothing)
{
    // Button 2 comes 10 ms after button 1: the recheck 15 ms after the first
    // press sees both, so there is no pick of the stone under the cursor.
    play_with_script(
        "joy 600 0\njoybutton 1 down\nwait 10\njoybutton 2 down\nwait 200\n"
        "joybutton 1 up\njoybutton 2 up\nwait 500\nstate s\n"
        "joy 0 0\nwait 500\nstate s\n",
        {{START_CELL, 5}});
    ASSERT_EQ(snapshots.size(), 3u);
    const Snapshot rest = snapshots[0], deflected = snapshots[1], back = snapshots[2];
    EXPECT_EQ(deflected.joy_present, 1);
    EXPECT_GT(deflected.joy_centre_x, rest.joy_centre_x + rest.joy_centre_x / 3)
        << "the stick held right is the new centre";
    EXPECT_EQ(deflected.marked_cell, NO_CELL) << "both buttons do nothing else";
    EXPECT_EQ(deflected.pointer_x, rest.pointer_x) << "at the new centre the stick is at rest";
    EXPECT_LT(back.pointer_x, rest.pointer_x) << "the old centre now lies left of the dead zone";
}

TEST_F(JoystickPlayTest, AHeldButtonActsOnceAndTheLoopWaitsForItsRelease)
{
    play_with_script(
        "joybutton 1 down\nwait 50\njoy 1000 0\nwait 500\nstate s\n"
        "joybutton 1 up\nwait 100\njoy 0 0\nwait 500\nstate s\n",
        {{START_CELL, 5}, {make_cell(0, 0, 0), 5}});
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(snapshots[1].marked_cell, START_CELL);
    EXPECT_EQ(snapshots[1].pointer_x, snapshots[0].pointer_x) << "no pass runs while the button is held";
    EXPECT_GT(snapshots[2].pointer_x, snapshots[0].pointer_x) << "after the release the stick moves the cursor";
    EXPECT_EQ(snapshots[2].marked_cell, START_CELL) << "one press, one pick";
}

TEST_F(JoystickPlayTest, ButtonTwoCallsAJokerAndButtonOneUsesItOnTheStoneUnderTheCursor)
{
    const std::vector<std::pair<CellIndex, StoneCode>> stones{{START_CELL, 9},          {make_cell(0, 0, 0), 9},
                                                              {make_cell(0, 5, 15), 9}, {make_cell(0, 1, 1), 4},
                                                              {make_cell(1, 1, 1), 9},  {make_cell(0, 2, 2), 4}};
    // The joker's sound plays before the loop waits for the release.
    play_with_script(
        "joybutton 2 down\nwait 100\njoybutton 2 up\nwait 600\nstate s\n"
        "joybutton 1 down\nwait 100\njoybutton 1 up\nwait 1500\nstate s\n",
        stones);
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(snapshots[1].jokers_left, 1);
    EXPECT_EQ(snapshots[1].joker_armed, 1);
    EXPECT_EQ(snapshots[2].joker_armed, 0);
    EXPECT_EQ(snapshots[2].remaining_stones, 2) << "all four of the kind, the covered one too";
}

TEST_F(JoystickPlayTest, AStickPulledOutDuringPlayLeavesTheCursorAloneUntilCalibratedAgain)
{
    hooks[1] = unplug;
    hooks[2] = plug_in;
    play_with_script(
        "wait 100\nstate s\nwait 1000\nstate s\nwait 500\nstate s\n"
        "joybutton 1 down\njoybutton 2 down\nwait 200\njoybutton 1 up\njoybutton 2 up\nwait 100\n"
        "state s\njoy 1000 0\nwait 300\nstate s\n",
        {FAR_STONE});
    ASSERT_EQ(snapshots.size(), 6u);
    EXPECT_EQ(snapshots[1].joy_present, 1);
    const Snapshot pulled_out = snapshots[2], plugged = snapshots[3], calibrated = snapshots[4];
    EXPECT_EQ(pulled_out.pointer_x, snapshots[0].pointer_x) << "no drift to the left";
    EXPECT_EQ(pulled_out.pointer_y, snapshots[0].pointer_y) << "no drift upwards";
    EXPECT_EQ(pulled_out.joy_present, 0);
    EXPECT_EQ(plugged.joy_present, 0) << "plugging in alone does not calibrate";
    EXPECT_EQ(calibrated.joy_present, 1) << "both buttons calibrate again";
    EXPECT_EQ(calibrated.pointer_x, snapshots[0].pointer_x);
    EXPECT_GT(snapshots[5].pointer_x, snapshots[0].pointer_x) << "the stick steers again";
}

TEST_F(JoystickPlayTest, WithoutAJoystickItsButtonsAndStickDoNothingAndNothingWaitsOnThem)
{
    play_with_script(
        "joybutton 1 down\njoy 1000 1000\nwait 300\nkey Left\nwait 300\nstate s\n"
        "key Space\nwait 100\nstate s\n",
        {{make_cell(0, 3, 6), 5}, {START_CELL, 5}}, false);
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(snapshots[0].joy_present, 0);
    EXPECT_EQ(snapshots[1].marked_cell, NO_CELL) << "button 1 of a missing stick picks nothing";
    EXPECT_EQ(snapshots[1].pointer_x, centre_x_of(6)) << "the key moved the cursor: no wait for a release";
    EXPECT_EQ(snapshots[1].pointer_y, centre_y_of(3));
    EXPECT_EQ(snapshots[2].marked_cell, make_cell(0, 3, 6));
}

TEST_F(JoystickPlayTest, InTheMemoryStageButtonTwoDoesNothingAndButtonOneTurnsAStone)
{
    // Button 2 held: no joker, and no wait for its release, so the stick
    // still steers (each pass rechecks the button for 15 ms, so the stick is
    // deflected a little longer); button 1 then turns up the stone under the cursor.
    play_with_script(
        "joybutton 2 down\nwait 50\njoy 1000 0\nwait 20\njoy 0 0\nwait 400\nstate s\n"
        "joybutton 2 up\njoybutton 1 down\nwait 100\njoybutton 1 up\nwait 300\nstate s\n",
        {{make_cell(0, 3, 8), 5}, FAR_STONE}, true, Loop::memory);
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(snapshots[1].jokers_left, 2);
    EXPECT_EQ(snapshots[1].joker_armed, 0);
    EXPECT_EQ(snapshots[1].pointer_x, centre_x_of(8)) << "the stick moved the cursor one cell right";
    EXPECT_EQ(snapshots[2].marked_cell, make_cell(0, 3, 8));
}

// The highscore table waits with wait_any_input: a joystick button ends the
// wait when a stick is there, and does nothing without one.
TEST(JoystickWaits, AJoystickButtonLeavesTheHighscoreTableOnlyWhenAStickIsThere)
{
    const std::string script =
        "wait 100\nkey Space\nwait 4000\nkey F3\nwait 3000\n"
        "joybutton 1 down\nwait 100\njoybutton 1 up\nwait 3000\nstate look.json\n";
    const auto dir = test_directory();
    for (const bool stick : {true, false}) {
        const ExeResult r = run_dorvane(dir, stick ? "--seed 7 --joystick" : "--seed 7", script);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const std::string state = read_text_file(dir / "look.json");
        EXPECT_NE(state.find(stick ? "\"joy_present\":1" : "\"joy_present\":0"), std::string::npos) << state;
        EXPECT_NE(state.find(stick ? "\"screen\":\"menu\"" : "\"screen\":\"highscores\""), std::string::npos)
            << (stick ? "with" : "without") << " a stick: " << state.substr(0, 40);
    }
}

// A key typed from the tick once its moment has come.
uint64_t key_at_us = 0;
void type_q_when_due()
{
    if (pc_now_us() < key_at_us)
        return;
    host_key_down(1, 'q', 16);
    host_key_up(1);
    tick_schedule(type_q_when_due, 0);
}

// wait_any_input without a stick: buttons "held" on the missing port end nothing.
TEST(JoystickWaits, WithoutAJoystickAButtonDoesNotEndWaitAnyInput)
{
    ASSERT_TRUE(machine_start_for_test());
    game = GameState{};
    tick_install();
    joy_calibrate();
    EXPECT_EQ(game.joy_present, 0);
    host_joystick_button(1, true);
    host_joystick_button(2, true);
    key_at_us = pc_now_us() + 2'000'000;
    tick_schedule(type_q_when_due, 100);
    EXPECT_EQ(wait_any_input(), 'q');
    EXPECT_GE(pc_now_us(), key_at_us);
    tick_clear();
    tick_uninstall();
    machine_shutdown_for_test();
}

}  // namespace
