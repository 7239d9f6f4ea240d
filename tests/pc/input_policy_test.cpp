// The host input policy without any backend: what a real-time host's events
// become on the headless machine's console, mouse driver and game port.
#include <string>
#include <vector>

#include "pc/input_policy.h"
#include "pc/keymap.h"
#include "tests/support/case_name.h"
#include "tests/support/game_port_timing.h"
#include "tests/support/machine_fixture.h"

namespace {

class InputPolicyTest : public MachineTest {
protected:
    HostOptions options() override
    {
        HostOptions o;
        o.joystick = true;
        return o;
    }
    void SetUp() override
    {
        MachineTest::SetUp();
        input_policy_reset();
    }
    void TearDown() override
    {
        pc_set_stage_active(false);
        MachineTest::TearDown();
    }
};

KeyStroke stroke(char c)
{
    KeyStroke s;
    EXPECT_TRUE(keymap_from_char(c, s));
    return s;
}

void press(uint32_t host_key, char c)
{
    const KeyStroke s = stroke(c);
    input_policy_key_down(host_key, s.key_id, s.ascii, s.scan);
}

std::string take_console()
{
    std::string typed;
    while (console_has_byte())
        typed += static_cast<char>(console_take_byte());
    return typed;
}

MouseRegs mouse_status()
{
    MouseRegs regs{3, 0, 0, 0};
    pc_int33(regs);
    return regs;
}

// ---- keys ----------------------------------------------------------------------------

TEST_F(InputPolicyTest, AReleasePairsWithItsPressAndAHeldKeyIsPressedOnce)
{
    press(40, 'a');
    press(40, 'a');  // the library's own repeat
    press(41, 'b');
    input_policy_key_up(99);  // never pressed
    input_policy_pump();
    EXPECT_EQ(take_console(), "ab");
    // The release goes out with the key the press gave: the repeat stops,
    // though the other key (still held) goes on repeating.
    input_policy_key_up(40);
    input_policy_pump();
    run_for_us(2 * US_PER_SECOND);
    const std::string repeated = take_console();
    EXPECT_EQ(repeated.find('a'), std::string::npos) << repeated;
    EXPECT_NE(repeated.find('b'), std::string::npos) << repeated;
    input_policy_key_up(41);
    input_policy_pump();
    run_for_us(US_PER_SECOND);
    EXPECT_EQ(take_console(), "");
}

TEST_F(InputPolicyTest, KeysBeyondTheHeldOnesAreNotTakenUntilOneIsLetGo)
{
    // (The console holds 15 keys: it is emptied after each.)
    for (uint32_t k = 0; k < INPUT_POLICY_HELD_KEYS; ++k) {
        press(k, 'x');
        input_policy_pump();
        EXPECT_EQ(take_console(), "x");
    }
    press(1000, 'y');
    input_policy_pump();
    EXPECT_EQ(take_console(), "");
    input_policy_key_up(0);
    press(1001, 'z');
    input_policy_pump();
    EXPECT_EQ(take_console(), "z");
}

// ---- the mouse and the queue --------------------------------------------------------------

struct Seen {
    uint16_t conditions, buttons;
    int16_t x;
};
std::vector<Seen> seen;
void record(uint16_t conditions, uint16_t buttons, int16_t x, int16_t)
{
    seen.push_back({conditions, buttons, x});
}

TEST_F(InputPolicyTest, MotionsMergeButNeverAcrossAButton)
{
    seen.clear();
    MouseRegs handler{0x0C, 0, 0x1F, 0};
    pc_int33(handler, record);
    pc_sti();
    // More motions than the queue holds: merged, they leave room for the rest.
    for (size_t i = 0; i < 2 * INPUT_POLICY_QUEUE_CAPACITY; ++i)
        input_policy_mouse_motion(-1, 0);
    input_policy_mouse_button(0, true);
    input_policy_mouse_motion(100, 0);
    input_policy_mouse_button(0, false);
    EXPECT_TRUE(input_policy_has_room());
    input_policy_pump();
    run_for_us(100000);
    input_policy_pump();  // the release, held back until the press was seen
    run_for_us(100000);
    // Centred at 320; 512 pixels left is the edge; the press is there, the
    // release 100 pixels (200 units) to the right.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].conditions & 0x02, 0x02);
    EXPECT_EQ(seen[1].x, 0);
    EXPECT_EQ(seen[3].conditions & 0x04, 0x04);
    EXPECT_EQ(seen[3].x, 200);
}

TEST_F(InputPolicyTest, PositionsReplaceTheOneBefore)
{
    for (int i = 0; i < 1000; ++i)
        input_policy_mouse_position(i % 320, 5);
    input_policy_mouse_position(17, 33);
    press(1, 'k');
    input_policy_pump();
    const MouseRegs pos = mouse_status();
    EXPECT_EQ(pos.cx, 34);
    EXPECT_EQ(pos.dx, 33);
    EXPECT_EQ(take_console(), "k");
}

TEST_F(InputPolicyTest, AFullQueueRefusesMoreAndSaysSoBeforehand)
{
    size_t taken = 0;
    while (input_policy_push({HostInputKind::key_up, 1}))
        ++taken;
    EXPECT_EQ(taken, INPUT_POLICY_QUEUE_CAPACITY);
    EXPECT_FALSE(input_policy_has_room());
    input_policy_pump();
    EXPECT_FALSE(input_policy_pending());
    EXPECT_TRUE(input_policy_has_room());
}

TEST_F(InputPolicyTest, AButtonIsPressedAndReleasedOnceEach)
{
    input_policy_mouse_button(1, false);  // up already
    input_policy_mouse_button(1, true);
    input_policy_mouse_button(1, true);
    input_policy_pump();
    EXPECT_EQ(mouse_status().bx, 2);
    run_for_us(INPUT_POLICY_CLICK_HOLD_US);
    input_policy_mouse_button(1, false);
    input_policy_pump();
    EXPECT_EQ(mouse_status().bx, 0);
}

// ---- every click is seen ---------------------------------------------------------------

// A press and its release in one batch (a touchpad's tap): the press goes
// through at once, the release (and what follows it) only when the press
// has been there for two retraces; nothing waits that need not.
TEST_F(InputPolicyTest, AQuickClicksReleaseWaitsUntilThePressWasSeen)
{
    input_policy_mouse_button(0, true);
    input_policy_mouse_button(0, false);
    press(3, 'c');
    input_policy_pump();
    EXPECT_EQ(mouse_status().bx, 1);
    EXPECT_EQ(take_console(), "");
    EXPECT_FALSE(input_policy_pending()) << "a held-back release does not end a wait";
    run_for_us(INPUT_POLICY_CLICK_HOLD_US - 1);
    input_policy_pump();
    EXPECT_EQ(mouse_status().bx, 1);
    run_for_us(1);
    EXPECT_TRUE(input_policy_pending());
    input_policy_pump();
    EXPECT_EQ(mouse_status().bx, 0);
    EXPECT_EQ(take_console(), "c");
    // A release long after its press goes at once.
    input_policy_mouse_button(1, true);
    input_policy_pump();
    run_for_us(US_PER_SECOND);
    input_policy_mouse_button(1, false);
    input_policy_pump();
    EXPECT_EQ(mouse_status().bx, 0);
}

TEST_F(InputPolicyTest, AnAbsolutePointerPlacesThePointerWhereItPoints)
{
    pc_set_stage_active(true);
    input_policy_pointer_at(200, 120);
    input_policy_pump();
    const MouseRegs pos = mouse_status();
    EXPECT_EQ(pos.cx, 400);
    EXPECT_EQ(pos.dx, 120);
}

// ---- touch --------------------------------------------------------------------------

struct TouchStep {
    enum Kind { down, move, up, cancel, wait_ms } kind;
    int x = 0, y = 0;
    uint64_t finger = 1;
};
struct TouchCase {
    const char* name;
    std::vector<TouchStep> steps;
    // What the mouse driver reported: press and release conditions, and
    // where the pointer ended.
    uint16_t conditions;
    int end_x, end_y;
};

class TouchPolicyTest : public InputPolicyTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(TouchPolicyTest, ATouchIsAClickARightButtonOrADrag)
{
    seen.clear();
    MouseRegs handler{0x0C, 0, 0x1E, 0};
    pc_int33(handler, record);
    pc_sti();
    for (const TouchStep& step : GetParam().steps) {
        switch (step.kind) {
        case TouchStep::down:
            input_policy_touch_down(step.finger, step.x, step.y);
            break;
        case TouchStep::move:
            input_policy_touch_move(step.finger, step.x, step.y);
            break;
        case TouchStep::up:
            input_policy_touch_up(step.finger, step.x, step.y);
            break;
        case TouchStep::cancel:
            input_policy_touch_cancel(step.finger);
            break;
        case TouchStep::wait_ms:
            break;
        }
        input_policy_pump();
        run_for_us(step.kind == TouchStep::wait_ms ? step.x * 1000ull : 1000);
        input_policy_pump();
    }
    for (int i = 0; i < 4; ++i) {
        run_for_us(INPUT_POLICY_CLICK_HOLD_US);
        input_policy_pump();
    }
    run_for_us(1000);
    uint16_t conditions = 0;
    for (const Seen& s : seen)
        conditions |= s.conditions;
    EXPECT_EQ(conditions, GetParam().conditions);
    const MouseRegs pos = mouse_status();
    EXPECT_EQ(pos.cx, 2 * GetParam().end_x);
    EXPECT_EQ(pos.dx, GetParam().end_y);
    EXPECT_EQ(pos.bx, 0) << "nothing stays held";
    // The press came where the finger was (the pointer moved there first).
    if (!seen.empty()) {
        EXPECT_EQ(seen.front().x, 2 * GetParam().end_x);
    }
}

using T = TouchStep;
constexpr uint16_t LEFT_CLICK = 0x02 | 0x04, RIGHT_CLICK = 0x08 | 0x10;
INSTANTIATE_TEST_SUITE_P(
    Gestures, TouchPolicyTest,
    ::testing::Values(
        TouchCase{
            "a tap is a left click where it touched", {{T::down, 100, 80}, {T::up, 100, 80}}, LEFT_CLICK, 100, 80},
        TouchCase{"a tap that trembles a little still clicks",
                  {{T::down, 100, 80}, {T::move, 102, 79}, {T::up, 103, 81}},
                  LEFT_CLICK,
                  103,
                  81},
        TouchCase{"a long press is the right button",
                  {{T::down, 60, 90}, {T::wait_ms, 600}, {T::up, 60, 90}},
                  RIGHT_CLICK,
                  60,
                  90},
        TouchCase{"a press just short of long is a tap",
                  {{T::down, 60, 90}, {T::wait_ms, 450}, {T::up, 60, 90}},
                  LEFT_CLICK,
                  60,
                  90},
        TouchCase{"a drag moves the pointer and clicks nothing",
                  {{T::down, 50, 50}, {T::move, 90, 60}, {T::wait_ms, 700}, {T::move, 120, 70}, {T::up, 120, 70}},
                  0,
                  120,
                  70},
        TouchCase{"a cancelled touch clicks nothing", {{T::down, 70, 60}, {T::cancel, 70, 60}}, 0, 70, 60},
        TouchCase{"a cancelled long press lets the right button go",
                  {{T::down, 70, 60}, {T::wait_ms, 600}, {T::cancel, 70, 60}},
                  RIGHT_CLICK,
                  70,
                  60},
        TouchCase{
            "a second finger does nothing",
            {{T::down, 50, 50}, {T::down, 200, 150, 2}, {T::move, 210, 150, 2}, {T::up, 210, 150, 2}, {T::up, 50, 50}},
            LEFT_CLICK,
            50,
            50}),
    NamedCaseName{});

// ---- the focus -------------------------------------------------------------------------

TEST_F(InputPolicyTest, LosingTheFocusLetsGoOfKeysAndButtons)
{
    press(5, 'q');
    input_policy_mouse_button(0, true);
    input_policy_pump();
    take_console();
    run_for_us(INPUT_POLICY_CLICK_HOLD_US);
    input_policy_focus_lost();  // not in a stage: nothing is typed
    input_policy_pump();
    run_for_us(2 * US_PER_SECOND);
    EXPECT_EQ(take_console(), "");
    EXPECT_EQ(mouse_status().bx, 0);
    // The key's own release, coming later, changes nothing.
    input_policy_key_up(5);
    EXPECT_FALSE(input_policy_pending());
}

TEST_F(InputPolicyTest, AStageThatLosesThePlayerIsPausedWithPUntilThePlayerIsBack)
{
    pc_set_stage_active(true);
    input_policy_focus_lost();
    input_policy_pump();
    EXPECT_EQ(take_console(), "p");
    // Owed while the console is empty: a P the game threw away is typed again.
    input_policy_pump();
    EXPECT_EQ(take_console(), "p");
    press(2, 'r');
    input_policy_pump();
    EXPECT_EQ(take_console(), "r");  // a key waited in the console
    input_policy_focus_gained();
    input_policy_pump();
    EXPECT_EQ(take_console(), "");
}

TEST_F(InputPolicyTest, TheOwedPauseEndsWithTheStage)
{
    pc_set_stage_active(true);
    input_policy_focus_lost();
    input_policy_pump();
    EXPECT_EQ(take_console(), "p");
    pc_set_stage_active(false);
    input_policy_pump();
    EXPECT_EQ(take_console(), "");
    pc_set_stage_active(true);
    input_policy_pump();
    EXPECT_EQ(take_console(), "");
}

// ---- the game controller ------------------------------------------------------------------

constexpr uint64_t LOW_US = 20, MID_US = 576, HIGH_US = 1132, HALF_HIGH_US = 854;

enum class PadStep { stick, dpad_down, dpad_up, hat, connect, disconnect };
struct PadAction {
    PadStep step;
    int x, y;
};
struct PadCase {
    const char* name;
    std::vector<PadAction> actions;
    uint64_t x_us, y_us;
};

class PadPolicyTest : public InputPolicyTest, public ::testing::WithParamInterface<PadCase> {};

TEST_P(PadPolicyTest, TheStickReadsAsTheDpadAndStickSay)
{
    for (const PadAction& a : GetParam().actions) {
        switch (a.step) {
        case PadStep::stick:
            input_policy_pad_stick(a.x, a.y);
            break;
        case PadStep::dpad_down:
            input_policy_pad_dpad(a.x, a.y, true);
            break;
        case PadStep::dpad_up:
            input_policy_pad_dpad(a.x, a.y, false);
            break;
        case PadStep::hat:
            input_policy_pad_hat(a.x, a.y);
            break;
        case PadStep::connect:
            input_policy_pad_connect(true);
            break;
        case PadStep::disconnect:
            input_policy_pad_connect(false);
            break;
        }
    }
    input_policy_pump();
    EXPECT_NEAR(static_cast<double>(one_shot_us(0x01)), static_cast<double>(GetParam().x_us), 1.0);
    EXPECT_NEAR(static_cast<double>(one_shot_us(0x02)), static_cast<double>(GetParam().y_us), 1.0);
}

using S = PadStep;
INSTANTIATE_TEST_SUITE_P(
    Steps, PadPolicyTest,
    ::testing::Values(PadCase{"the stick alone", {{S::stick, 500, -1000}}, HALF_HIGH_US, LOW_US},
                      PadCase{"the d-pad is full deflection over the stick",
                              {{S::stick, 500, 0}, {S::dpad_down, -1, 0}},
                              LOW_US,
                              MID_US},
                      PadCase{"the stick comes back when the d-pad is let go",
                              {{S::stick, 500, 0}, {S::dpad_down, -1, 0}, {S::dpad_up, -1, 0}},
                              HALF_HIGH_US,
                              MID_US},
                      PadCase{"the latest direction wins",
                              {{S::dpad_down, -1, 0}, {S::dpad_down, 1, 0}, {S::dpad_down, 0, 1}},
                              HIGH_US,
                              HIGH_US},
                      PadCase{"a release clears only its own direction",
                              {{S::dpad_down, -1, 0}, {S::dpad_down, 1, 0}, {S::dpad_up, -1, 0}},
                              HIGH_US,
                              MID_US},
                      PadCase{"a hat is the d-pad", {{S::stick, 0, 300}, {S::hat, 1, -1}}, HIGH_US, LOW_US},
                      PadCase{"the stick is clamped", {{S::stick, 5000, -5000}}, HIGH_US, LOW_US},
                      PadCase{"a controller that goes leaves the stick centred",
                              {{S::dpad_down, 1, 0}, {S::stick, 0, 1000}, {S::disconnect, 0, 0}, {S::connect, 0, 0}},
                              MID_US,
                              MID_US}),
    NamedCaseName{});

TEST_F(InputPolicyTest, PadButtonsAreOneAndTwoAndAGoingControllerLetsThemGo)
{
    input_policy_pad_button(1, true);
    input_policy_pad_button(3, true);  // no such button on the port
    input_policy_pump();
    EXPECT_EQ(pc_inb(0x201) & 0x30, 0x20);
    input_policy_pad_button(2, true);
    input_policy_pump();
    EXPECT_EQ(pc_inb(0x201) & 0x30, 0x00);
    input_policy_pad_connect(false);
    input_policy_pad_connect(true);
    input_policy_pump();
    EXPECT_EQ(pc_inb(0x201) & 0x30, 0x30);
}

}  // namespace
