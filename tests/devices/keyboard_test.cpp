// Keystrokes and the waits, on the real headless machine: keys typed into
// its console, the joystick on its game port, time on its timer.
#include <gtest/gtest.h>

#include "devices/input_waits.h"
#include "devices/joystick.h"
#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "devices/tick_scheduler.h"
#include "flow/startup.h"
#include "pc/host.h"
#include "pc/pc.h"
#include "rules/game_state.h"
#include "sound/opl_player.h"
#include "tests/support/case_name.h"
#include "tests/support/machine_fixture.h"

namespace {

struct Stroke {
    uint8_t ascii;
    uint8_t scan;
};
constexpr Stroke F1{0, 59};
constexpr Stroke ALT_S{0, 31};
constexpr Stroke ALT_X{0, 45};
constexpr Stroke ENTER{13, 28};
constexpr Stroke SHIFT_S{'S', 31};

void type(Stroke stroke)
{
    host_key_down(1, stroke.ascii, stroke.scan);
    host_key_up(1);
}

// A key typed later, from the tick, while the main program waits.
Stroke later_stroke{};
void type_later()
{
    type(later_stroke);
    tick_schedule(type_later, 0);
}
void type_after_ms(Stroke stroke, int32_t ms)
{
    later_stroke = stroke;
    tick_schedule(type_later, ms);
}

class KeyboardTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        tick_install();
        wait_set_hot_keys(music_toggle, shutdown);  // as start-up does
    }
    void TearDown() override
    {
        wait_set_hot_keys(nullptr, nullptr);
        tick_clear();
        tick_uninstall();
        MachineTest::TearDown();
    }
};

class JoystickKeyboardTest : public KeyboardTest {
protected:
    HostOptions options() override
    {
        HostOptions o;
        o.joystick = true;
        return o;
    }
};

struct KeyCase {
    Stroke stroke;
    KeyCode code;
};
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << "ascii " << int{c.stroke.ascii} << " scan " << int{c.stroke.scan} << " gives 0x" << std::hex
        << std::uppercase << c.code;
}

class ReadKeyTest : public KeyboardTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ReadKeyTest, GivesTheKeyCode)
{
    type(GetParam().stroke);
    EXPECT_EQ(read_key(), GetParam().code);
    EXPECT_FALSE(pc_kbhit()) << "both bytes of an extended key are taken";
}

INSTANTIATE_TEST_SUITE_P(Keys, ReadKeyTest,
                         ::testing::Values(KeyCase{F1, KEY_F1}, KeyCase{ALT_S, KEY_ALT_S}, KeyCase{ENTER, KEY_ENTER},
                                           KeyCase{SHIFT_S, KEY_S}, KeyCase{{0, 68}, KEY_F10},
                                           KeyCase{{0, 77}, KEY_RIGHT}),
                         PrintedCaseName{});

TEST_F(KeyboardTest, ReadKeyIdlesUntilAKeyComes)
{
    type_after_ms(ENTER, 1000);
    const uint64_t t0 = pc_now_us();
    EXPECT_EQ(read_key(), KEY_ENTER);
    EXPECT_GE(pc_now_us() - t0, 900000u);
}

TEST_F(KeyboardTest, WaitAnyInputReturnsTheLastOfThreeKeys)
{
    type({'a', 30});
    type({'b', 48});
    type(F1);
    EXPECT_EQ(wait_any_input(), KEY_F1);
    EXPECT_FALSE(pc_kbhit());
}

TEST_F(KeyboardTest, AClickWinsOverAKeyTypedBeforeIt)
{
    ASSERT_EQ(mouse_reset(), 1);
    mouse_set_handler(BUTTON_EVENTS, nullptr);
    type(F1);
    host_mouse_button(1, true);  // the right button: bit 1
    run_for_us(1000);
    EXPECT_EQ(wait_any_input(), 2);
    EXPECT_FALSE(pc_kbhit()) << "the key was read as well";
    EXPECT_EQ(mouse_click_pending(), 0) << "the click was taken";
}

TEST_F(KeyboardTest, TheTimedWaitEndsOnAClickAndTakesIt)
{
    ASSERT_EQ(mouse_reset(), 1);
    mouse_set_handler(BUTTON_EVENTS, nullptr);
    host_mouse_button(0, true);
    wait_input_timed(30000);
    EXPECT_LT(tick_count_now(), 2u);
    EXPECT_EQ(mouse_click_pending(), 0);
}

TEST_F(KeyboardTest, AltSTogglesTheMusicAndTheWaitGoesOn)
{
    game.fm_available = 1;  // without FM, Alt-S does nothing
    game.music_on = 1;
    type(ALT_S);
    type_after_ms({'q', 16}, 1000);
    EXPECT_EQ(wait_any_input(), KEY_LOWER_Q);
    EXPECT_EQ(game.music_on, 0);
}

TEST_F(KeyboardTest, AltXEndsTheProgramThroughShutdown)
{
    type(ALT_X);
    EXPECT_EXIT(wait_any_input(), ::testing::ExitedWithCode(0), "");
}

TEST_F(KeyboardTest, TheTimedWaitEndsAfter546TicksWithoutInput)
{
    wait_input_timed(30000);
    EXPECT_EQ(tick_count_now(), 546u);
}

TEST_F(KeyboardTest, TheTimedWaitSwallowsTheKeyThatEndsIt)
{
    type_after_ms(ALT_X, 2000);
    wait_input_timed(30000);
    EXPECT_LT(tick_count_now(), 546u);
    EXPECT_FALSE(pc_kbhit()) << "the key must not reach the next screen";
}

TEST_F(JoystickKeyboardTest, AJoystickButtonDoesNotEndTheTimedWait)
{
    host_joystick_button(1, true);
    ASSERT_NE(joy_buttons(), 0);
    wait_input_timed(30000);
    EXPECT_EQ(tick_count_now(), 546u);
}

TEST_F(JoystickKeyboardTest, AHeldJoystickButtonEndsEveryWaitAtOnceWithAValueNoCallerTests)
{
    host_joystick_button(2, true);
    for (int i = 0; i < 3; ++i) {
        const uint64_t t0 = pc_now_us();
        const uint16_t result = wait_any_input();
        EXPECT_EQ(result, JOYSTICK_ONLY_INPUT);
        EXPECT_LT(pc_now_us() - t0, 1000u);
    }
}

TEST_F(KeyboardTest, RepeatSettingsReachTheKeyboard)
{
    // Held longer than the fast delay (250 ms), the key repeats at 30 a second.
    key_repeat_fast();
    host_key_down(1, 'a', 30);
    run_for_us(250000 + 10 * 33334);
    host_key_up(1);
    int fast = 0;
    while (pc_kbhit()) {
        pc_getch();
        ++fast;
    }
    key_repeat_normal();
    host_key_down(1, 'a', 30);
    run_for_us(250000 + 10 * 33334);
    host_key_up(1);
    int normal = 0;
    while (pc_kbhit()) {
        pc_getch();
        ++normal;
    }
    EXPECT_GE(fast, 10);
    EXPECT_EQ(normal, 1) << "the normal delay is 750 ms";
}

}  // namespace
