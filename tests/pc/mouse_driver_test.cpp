// The INT 33h driver: its functions, clamping to the range, the event call's
// condition bits and mask, and the absence of it all with --no-mouse.
#include <vector>

#include "tests/support/machine_fixture.h"

namespace {

// Calls the mouse driver's functions and plays host mouse input against it, then checks the
// registers it returns and the events it sends. Events reach recording_handler, which adds them to
// a shared list that the fixture empties before each test. Delivery needs interrupts enabled and a
// point such as pc_idle, a port read or pc_sti, so tests use pc_cli to let events pile up first. A
// last fixture starts the machine without a mouse and expects silence.
struct SeenEvent {
    uint16_t conditions, buttons;
    int16_t x, y;
    bool operator==(const SeenEvent&) const = default;
};
std::vector<SeenEvent> seen;
bool flag_in_handler = true;

void recording_handler(uint16_t conditions, uint16_t buttons, int16_t x, int16_t y)
{
    flag_in_handler = pc_interrupts_enabled();
    seen.push_back({conditions, buttons, x, y});
}

// ax picks the driver function, and the driver writes its answers into the same registers, which
// are returned. Functions without a handler leave it null.
MouseRegs call(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0, MouseEventHandler handler = nullptr)
{
    MouseRegs regs{ax, 0, cx, dx};
    pc_int33(regs, handler);
    return regs;
}

class MouseDriverTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        seen.clear();
    }
};

TEST_F(MouseDriverTest, ResetAnswersPresentAndCentres)
{
    EXPECT_TRUE(pc_mouse_vector_present());
    // Moves the pointer off the centre, so that finding it at 320, 100 afterwards must be the work
    // of the reset.
    call(4, 10, 10);
    const MouseRegs reset = call(0);
    EXPECT_EQ(reset.ax, 0xFFFF);
    EXPECT_EQ(reset.bx, 2);
    const MouseRegs pos = call(3);
    EXPECT_EQ(pos.cx, 320);
    EXPECT_EQ(pos.dx, 100);
    EXPECT_EQ(pos.bx, 0);
}

TEST_F(MouseDriverTest, PositionAndMotionAreClampedToTheRange)
{
    call(7, 79, 558);
    call(8, 44, 142);
    // Functions 7 and 8 set the horizontal and vertical range, and setting a position obeys them:
    // 1000 becomes 558 and 0 becomes 44.
    call(4, 1000, 0);
    MouseRegs pos = call(3);
    EXPECT_EQ(pos.cx, 558);
    EXPECT_EQ(pos.dx, 44);
    // 558 - 2 * 100 = 358 across, but 44 + 50 = 94 down, as vertical motion is not doubled.
    host_mouse_motion(-100, 50);  // two units per pixel horizontally
    pos = call(3);
    EXPECT_EQ(pos.cx, 358);
    EXPECT_EQ(pos.dx, 94);
    host_mouse_position(0, 199);
    pos = call(3);
    EXPECT_EQ(pos.cx, 79);
    EXPECT_EQ(pos.dx, 142);
}

TEST_F(MouseDriverTest, RelativeMotionStartsFromASetPosition)
{
    host_mouse_motion(10, 0);
    call(4, 100, 50);
    // The earlier motion must not carry over: 100 + 2 * 1 = 102 and 50 + 1 = 51.
    host_mouse_motion(1, 1);
    const MouseRegs pos = call(3);
    EXPECT_EQ(pos.cx, 102);
    EXPECT_EQ(pos.dx, 51);
}

TEST_F(MouseDriverTest, ButtonsShowInFunctionThreeIncludingMiddle)
{
    host_mouse_button(0, true);
    host_mouse_button(2, true);
    // Bit 0 is the left button, bit 1 the right and bit 2 the middle, so left and middle give 1 +
    // 4 = 5.
    EXPECT_EQ(call(3).bx, 0x5);
    host_mouse_button(0, false);
    host_mouse_button(1, true);
    EXPECT_EQ(call(3).bx, 0x6);
}

TEST_F(MouseDriverTest, EventsCarryConditionBitsThroughTheMask)
{
    call(0x0C, 0x1F, 0, recording_handler);
    host_mouse_motion(5, 0);
    host_mouse_button(0, true);
    host_mouse_button(0, false);
    host_mouse_button(1, true);
    host_mouse_button(2, true);  // middle: no event
    host_mouse_button(1, false);
    pc_idle();
    const std::vector<SeenEvent> expected{
        {0x01, 0, 330, 100}, {0x02, 1, 330, 100}, {0x04, 0, 330, 100}, {0x08, 2, 330, 100}, {0x10, 4, 330, 100}};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(flag_in_handler);
}

TEST_F(MouseDriverTest, ButtonMaskIgnoresMotionAndConsecutiveMotionMerges)
{
    call(0x0C, 0x1E, 0, recording_handler);
    host_mouse_motion(5, 0);
    host_mouse_button(0, true);
    pc_idle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].conditions, 0x02);
    seen.clear();
    call(0x0C, 0x1F, 0, recording_handler);
    pc_cli();
    for (int i = 0; i < 50; ++i)
        host_mouse_motion(1, 0);
    pc_sti();
    // The 50 steps merge into one event with the final position, 330 + 2 * 50 = 430. Its buttons
    // are 1 because the left button was never released.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].x, 330 + 100);
    EXPECT_EQ(seen[0].buttons, 1);
}

TEST_F(MouseDriverTest, EventsWaitForInterruptsEnabled)
{
    call(0x0C, 0x1F, 0, recording_handler);
    pc_cli();
    host_mouse_button(0, true);
    // A port read is a delivery point, so the event is held back by the disabled interrupts alone.
    pc_inb(0x61);
    EXPECT_TRUE(seen.empty());
    pc_sti();
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(MouseDriverTest, ResetForgetsTheHandler)
{
    call(0x0C, 0x1F, 0, recording_handler);
    call(0);
    host_mouse_button(0, true);
    pc_idle();
    EXPECT_TRUE(seen.empty());
}

TEST_F(MouseDriverTest, AFullQueueKeepsTheFinalButtonState)
{
    call(0x0C, 0x1E, 0, recording_handler);
    pc_cli();
    // 80 changes and the last press are far more than the queue delivers. Events may be lost, but
    // the last one must show the right button alone, or a program would think the left one was
    // stuck.
    for (int i = 0; i < 40; ++i) {
        host_mouse_button(0, true);
        host_mouse_button(0, false);
    }
    host_mouse_button(1, true);
    pc_sti();
    ASSERT_FALSE(seen.empty());
    EXPECT_LE(seen.size(), 16u);
    EXPECT_EQ(seen.back().buttons, 2);
}

int nested_timer_calls = 0;
void counting_timer()
{
    ++nested_timer_calls;
    pc_outb(0x20, 0x20);
}
void slow_handler(uint16_t, uint16_t, int16_t, int16_t)
{
    // Handlers start with interrupts disabled, so without this the timer would have to wait until
    // the handler returns.
    pc_sti();
    run_for_us(120000);  // the timer interrupts the mouse handler
}

TEST_F(MouseDriverTest, TimerNestsInsideTheEventHandler)
{
    nested_timer_calls = 0;
    pc_set_vector(INT_TIMER, counting_timer);
    call(0x0C, 0x1F, 0, slow_handler);
    host_mouse_button(0, true);
    pc_inb(0x61);
    // Ticks at 54925 and 109850 µs both fall within the handler's 120000 µs.
    EXPECT_GE(nested_timer_calls, 2);
}

class NoMouseTest : public MachineTest {
protected:
    HostOptions options() override
    {
        HostOptions o;
        o.no_mouse = true;
        return o;
    }
};

TEST_F(NoMouseTest, NoDriverAnswersAndNoEventArrives)
{
    EXPECT_FALSE(pc_mouse_vector_present());
    MouseRegs regs{0, 0, 0, 0};
    pc_int33(regs);
    // With a driver present the reset would answer 0xFFFF here; without one the register keeps its
    // 0.
    EXPECT_EQ(regs.ax, 0);
    call(0x0C, 0x1F, 0, recording_handler);
    host_mouse_button(0, true);
    host_mouse_motion(3, 3);
    pc_idle();
    EXPECT_TRUE(seen.empty());
}

}  // namespace
