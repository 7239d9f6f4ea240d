// The mouse module on the real headless machine and its INT 33h driver.
#include <gtest/gtest.h>

#include "devices/mouse.h"
#include "gfx/pointer.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "rules/game_state.h"

namespace {

// Moves on by a span of the machine's own time: pc_wait_until_us() takes an absolute deadline, so
// the current time is added first. The tests call it after each injected host event, so that the
// driver has time to pass the event on before they look.
void let_time_pass(uint64_t duration_us)
{
    pc_wait_until_us(pc_now_us() + duration_us);
}

class GameMouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostOptions options;
        options.headless = true;
        // SetUp() runs once the object is fully built, so this virtual call reaches the override
        // in GameNoMouseTest and decides whether the machine starts with a mouse.
        options.no_mouse = no_mouse();
        ASSERT_TRUE(machine_start_for_test(options));
        pc_sti();
        // The game state is a global that outlives a test. It is cleared before mouse_reset(),
        // because the tests read mouse_present straight after SetUp(); clearing it later would
        // wipe that answer.
        game = GameState{};
        pointer_visible = 0;
        mouse_reset();
    }
    void TearDown() override { machine_shutdown_for_test(); }
    virtual bool no_mouse() const { return false; }
    // The start-up settings of the game: the board range, button events only.
    static void start_up_settings()
    {
        mouse_set_range(79, 44, 558, 142);
        mouse_set_handler(BUTTON_EVENTS, nullptr);
    }
};

class GameNoMouseTest : public GameMouseTest {
protected:
    bool no_mouse() const override { return true; }
};

TEST_F(GameNoMouseTest, NothingIsEverPending)
{
    EXPECT_EQ(game.mouse_present, 0);
    start_up_settings();
    // With a handler set for every event, event_buttons staying 0 means that no event arrived, not
    // that nobody was listening.
    mouse_set_handler(ALL_EVENTS, pointer_follow);
    host_mouse_position(200, 100);
    host_mouse_button(0, true);
    let_time_pass(50000);
    EXPECT_EQ(mouse_click_pending(), 0);
    host_mouse_button(0, false);
    let_time_pass(50000);
    EXPECT_EQ(mouse_click_pending(), 0);
    EXPECT_EQ(game.event_buttons, 0);
    EXPECT_EQ(mouse_x(), 0);
    EXPECT_EQ(mouse_take_click(), 0);  // returns instead of waiting forever
}

TEST_F(GameMouseTest, ResetFindsTheDriver)
{
    EXPECT_EQ(game.mouse_present, 1);
    EXPECT_EQ(mouse_reset(), 1);
}

TEST_F(GameMouseTest, APressAndReleaseBetweenTwoLooksLeavesNothingPending)
{
    start_up_settings();
    EXPECT_EQ(mouse_click_pending(), 0);
    host_mouse_button(0, true);
    let_time_pass(50000);
    host_mouse_button(0, false);
    let_time_pass(50000);
    // Nobody looked while the button was down, so a pending click follows the present state of the
    // buttons and is not a latch set by the press.
    EXPECT_EQ(mouse_click_pending(), 0);
}

TEST_F(GameMouseTest, AHeldButtonIsTakenOnceAndReportedAgainByTheNextEvent)
{
    start_up_settings();
    host_mouse_button(1, true);
    let_time_pass(20000);
    ASSERT_EQ(mouse_click_pending(), 1);
    // Button 1 is bit 1, hence 2. Taking the click clears it although the button is still held;
    // the press of button 0 then brings both bits, 1 + 2 = 3.
    EXPECT_EQ(mouse_take_click(), 2);
    EXPECT_EQ(mouse_click_pending(), 0);
    host_mouse_button(0, true);
    let_time_pass(20000);
    EXPECT_EQ(mouse_take_click(), 3);
}

TEST_F(GameMouseTest, HoldingAndMovingDuringPlayKeepsTheButtonsAtOne)
{
    start_up_settings();
    pointer_show_at(159, 99);
    mouse_set_position(159 * 2, 99);
    mouse_set_handler(ALL_EVENTS, pointer_follow);
    host_mouse_position(150, 90);
    host_mouse_button(0, true);
    for (int step = 0; step < 10; ++step) {
        // The path runs from (150, 90) to (177, 99), inside the board range, so clamping never
        // alters the expected pointer.
        host_mouse_position(150 + step * 3, 90 + step);
        let_time_pass(15000);
        EXPECT_EQ(game.event_buttons, 1) << step;
        EXPECT_EQ(pointer_x, 150 + step * 3) << step;
        EXPECT_EQ(pointer_y, 90 + step) << step;
    }
}

TEST_F(GameMouseTest, PointerFollowHalvesTheDriversX)
{
    start_up_settings();
    pointer_show_at(159, 99);
    mouse_set_handler(ALL_EVENTS, pointer_follow);
    host_mouse_position(319, 199);  // clamped to the board range
    let_time_pass(20000);
    // Host x 319 would be 638 in the driver's doubled units; the range cuts it to 558, and half of
    // that is the pointer's 279. The y is not halved.
    EXPECT_EQ(game.event_x, 558);
    EXPECT_EQ(game.event_y, 142);
    EXPECT_EQ(pointer_x, 279);
    EXPECT_EQ(pointer_y, 142);
    EXPECT_EQ(mouse_x(), 558);
    EXPECT_EQ(mouse_y(), 142);
}

TEST_F(GameMouseTest, SetPositionMovesTheDriversPosition)
{
    start_up_settings();
    mouse_set_position(300, 100);
    EXPECT_EQ(mouse_x(), 300);
    EXPECT_EQ(mouse_y(), 100);
}

TEST_F(GameMouseTest, AfterResetTheDriverNoLongerCallsTheHandler)
{
    start_up_settings();
    mouse_set_handler(ALL_EVENTS, pointer_follow);
    host_mouse_position(100, 100);
    let_time_pass(20000);
    // Sampled before the reset: a handler still being called would overwrite it with the next
    // position.
    const int16_t x = game.event_x;
    mouse_reset();
    host_mouse_position(200, 120);
    host_mouse_button(0, true);
    let_time_pass(50000);
    EXPECT_EQ(game.event_buttons, 0);
    EXPECT_EQ(game.event_x, x);
}

}  // namespace
