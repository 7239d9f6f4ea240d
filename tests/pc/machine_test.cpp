// The core of the virtual PC: IRQ 0 from the PIT, the PIC's one request bit,
// the vectors and the BIOS timer handler, cooperative delivery under the
// interrupt flag, the close request and the far heap.
#include <vector>

#include "tests/support/machine_fixture.h"

namespace {

// Drives the machine through virtual time and counts in small handlers how often interrupts and
// close requests reach them. The handlers get no context argument, so they report through
// file-scope variables, which a fixture or test sets back before it counts. A typical test
// installs a handler, lets time pass with run_for_us and compares the counts; holding interrupts
// back with pc_cli and releasing them with pc_sti shows what was waiting. Further tests read the
// PIT's count through its ports and fill the far heap to its limit.
int timer_calls = 0;
int user_tick_calls = 0;
// The timer handler the machine starts with, kept so that chaining_timer can pass the tick on to
// it.
InterruptHandler builtin_timer = nullptr;

void counting_user_tick()
{
    ++user_tick_calls;
}

void counting_timer_with_eoi()
{
    ++timer_calls;
    // Writing 0x20 to port 0x20 is the PIC's end-of-interrupt command. Until it is sent IRQ 0
    // stays in service and no further tick gets through.
    pc_outb(0x20, 0x20);
}

void counting_timer_without_eoi()
{
    ++timer_calls;
}

// Sends no end of interrupt itself, because the built-in handler it calls does. Sending one here
// as well would end the service twice.
void chaining_timer()
{
    ++timer_calls;
    builtin_timer();
}

class Irq0Test : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        timer_calls = 0;
        user_tick_calls = 0;
        // Read after the base set-up and before a test installs its own handler, or chaining_timer
        // would end up calling itself.
        builtin_timer = pc_get_vector(INT_TIMER);
    }
};

TEST_F(Irq0Test, PowerOnTimerTicksAt18Point2HzAndTheBiosCountFollows)
{
    pc_set_vector(INT_USER_TICK, counting_user_tick);
    const uint32_t start_ticks = pc_bios_tick_count();
    run_for_us(100 * US_PER_SECOND);
    // 100 s * 18.2065 Hz = 1820.65 ticks
    EXPECT_NEAR(pc_bios_tick_count() - start_ticks, 1821u, 1u);
    // The built-in timer handler calls the user tick vector once for each tick it counts.
    EXPECT_EQ(static_cast<uint32_t>(user_tick_calls), pc_bios_tick_count() - start_ticks);
}

TEST_F(Irq0Test, DivisorFourThousandHexTicksAt72Point83Hz)
{
    pc_set_vector(INT_TIMER, chaining_timer);
    // 0x4000 is 16384, and 1193182 Hz / 16384 = 72.83 Hz, four times the power-on rate.
    out_word_divisor(0x40, 0x36, 0x4000);
    const uint32_t start_ticks = pc_bios_tick_count();
    run_for_us(10 * US_PER_SECOND);
    EXPECT_NEAR(timer_calls, 728, 1);  // 10 s * 72.826 Hz
    // The BIOS count goes up by one per interrupt whatever the divisor, so it runs four times too
    // fast as a clock here.
    EXPECT_NEAR(static_cast<int>(pc_bios_tick_count() - start_ticks), 728, 1);
}

TEST_F(Irq0Test, DivisorZeroMeans65536)
{
    pc_set_vector(INT_TIMER, counting_timer_with_eoi);
    // A different divisor goes in first, so that the slow rate measured below comes from writing 0
    // and not from the power-on setting.
    out_word_divisor(0x40, 0x36, 0x4000);
    out_word_divisor(0x40, 0x36, 0);
    run_for_us(10 * US_PER_SECOND);
    EXPECT_NEAR(timer_calls, 182, 1);
}

TEST_F(Irq0Test, WhileInServiceFurtherTicksCollapseIntoOnePending)
{
    pc_set_vector(INT_TIMER, counting_timer_without_eoi);
    // About 18 ticks fall due in this second: the first is served, the second sets the request bit
    // and the others find it already set.
    run_for_us(US_PER_SECOND);
    EXPECT_EQ(timer_calls, 1);  // no EOI: IRQ 0 stays in service
    pc_outb(0x20, 0x20);        // the one pending request is served at once
    EXPECT_EQ(timer_calls, 2);
    pc_outb(0x20, 0x20);
    EXPECT_EQ(timer_calls, 2);  // late ticks were lost, not queued
}

TEST_F(Irq0Test, NothingIsDeliveredWhileInterruptsAreDisabled)
{
    pc_set_vector(INT_TIMER, counting_timer_with_eoi);
    pc_cli();
    run_for_us(US_PER_SECOND);
    EXPECT_EQ(timer_calls, 0);
    pc_sti();
    // The ticks of the whole second shared one request bit, so enabling interrupts gives one call,
    // and gives it before pc_sti returns.
    EXPECT_EQ(timer_calls, 1);
}

TEST_F(Irq0Test, SavedFlagsNestAndOnlyTheOutermostRestoreEnables)
{
    pc_set_vector(INT_TIMER, counting_timer_with_eoi);
    // Each save returns the flag as it was and then disables interrupts, so the outer call gets
    // true and the inner one false. Restoring the inner value therefore leaves them disabled.
    const bool outer = pc_irq_save();
    const bool inner = pc_irq_save();
    EXPECT_TRUE(outer);
    EXPECT_FALSE(inner);
    run_for_us(100000);
    pc_irq_restore(inner);
    EXPECT_FALSE(pc_interrupts_enabled());
    EXPECT_EQ(timer_calls, 0);
    pc_irq_restore(outer);
    EXPECT_TRUE(pc_interrupts_enabled());
    EXPECT_EQ(timer_calls, 1);
}

// Starts as true, so the test fails if the handler never runs.
bool flag_inside_handler = true;
void recording_timer()
{
    flag_inside_handler = pc_interrupts_enabled();
    pc_outb(0x20, 0x20);
}

TEST_F(Irq0Test, HandlerRunsWithInterruptsDisabledAndTheFlagReturnsAfter)
{
    pc_set_vector(INT_TIMER, recording_timer);
    // The first tick comes at 54925 µs, so 60000 µs holds just one.
    run_for_us(60000);
    EXPECT_FALSE(flag_inside_handler);
    EXPECT_TRUE(pc_interrupts_enabled());
}

TEST_F(Irq0Test, VectorsReadBackAndOnlyTimerVectorsAreKept)
{
    EXPECT_NE(pc_get_vector(INT_TIMER), nullptr);
    EXPECT_NE(pc_get_vector(INT_USER_TICK), nullptr);
    pc_set_vector(INT_USER_TICK, counting_user_tick);
    EXPECT_EQ(pc_get_vector(INT_USER_TICK), &counting_user_tick);
    pc_set_vector(0x21, counting_user_tick);
    // Setting a vector that is not kept has no effect, and reading it gives null.
    EXPECT_EQ(pc_get_vector(0x21), nullptr);
}

// Writing 0 to port 0x43 freezes channel 0's count, which then comes out of port 0x40 low byte
// first. Both bytes must be read, or the next read starts with the wrong half.
uint16_t read_latched_count()
{
    pc_outb(0x43, 0x00);
    const uint8_t low = pc_inb(0x40);
    const uint8_t high = pc_inb(0x40);
    return static_cast<uint16_t>(low | (high << 8));
}

TEST_F(Irq0Test, LatchedCountGoesDownTwoPerClockAndRepeatsEachHalfPeriod)
{
    pc_cli();  // keep the timer handler's own port cycles out of the count
    const uint16_t first = read_latched_count();
    // 1000 port reads = 1000 µs = 1193 clocks = 2386 counts.
    for (int i = 0; i < 1000; ++i)
        pc_inb(0x61);
    const uint16_t second = read_latched_count();
    // The counter runs down and wraps at 65536, so a larger second value means it was reloaded in
    // between: from 100 to 63250 is 100 + 65536 - 63250 = 2386.
    const int elapsed = first >= second ? first - second : first + 65536 - second;
    EXPECT_NEAR(elapsed, 2386 + 6, 8);  // plus the latch's own port cycles
    // Steps of two from an even reload value never reach an odd count.
    EXPECT_EQ(first % 2, 0);
    // Half a period later (32768 clocks, 27462.7 µs) the count is back where it was.
    const uint64_t t = pc_now_us();
    const uint16_t at_t = read_latched_count();
    // The wait counts from t, taken before the first latch, so both reads begin at the same point
    // of their half period.
    pc_wait_until_us(t + 27463);
    const uint16_t later = read_latched_count();
    EXPECT_NEAR(static_cast<int>(at_t), static_cast<int>(later), 4);
    pc_sti();
}

TEST_F(Irq0Test, CountsAreAFunctionOfVirtualTime)
{
    pc_cli();
    pc_wait_until_us(123456);
    const uint16_t first = read_latched_count();
    // A fresh machine starts its clock again, so the same absolute time must give the same count.
    machine_shutdown_for_test();
    ASSERT_TRUE(machine_start_for_test());
    pc_cli();
    pc_wait_until_us(123456);
    EXPECT_EQ(read_latched_count(), first);
    pc_sti();
}

class CloseTest : public MachineTest {};

int close_calls = 0;
bool close_saw_flag = false;
void counting_close()
{
    ++close_calls;
    close_saw_flag = pc_interrupts_enabled();
}

TEST_F(CloseTest, HeadlessWithoutScriptAsksToCloseAtTheFirstIdle)
{
    close_calls = 0;
    pc_set_close_handler(counting_close);
    pc_idle();
    EXPECT_EQ(close_calls, 1);
    // Unlike an interrupt handler, the close handler runs with interrupts enabled.
    EXPECT_TRUE(close_saw_flag);
    pc_idle();
    EXPECT_EQ(close_calls, 1);
}

TEST_F(CloseTest, CloseWaitsForInterruptsEnabled)
{
    close_calls = 0;
    pc_set_close_handler(counting_close);
    host_request_close();
    pc_cli();
    // Idling would deliver the request, so only the disabled interrupts hold it back here.
    pc_idle();
    EXPECT_EQ(close_calls, 0);
    pc_sti();
    EXPECT_EQ(close_calls, 0);  // not a poll or wait point
    pc_kbhit();
    EXPECT_EQ(close_calls, 1);
}

void closing_timer()
{
    host_request_close();
    pc_idle();  // inside a handler: the request must wait
    pc_outb(0x20, 0x20);
}

TEST_F(CloseTest, CloseIsNeverDeliveredInsideAHandler)
{
    close_calls = 0;
    pc_set_close_handler(counting_close);
    pc_idle();  // takes the headless end-of-script request
    // Zeroed after that first request, so that what follows counts just the one made inside the
    // timer handler.
    close_calls = 0;
    pc_set_vector(INT_TIMER, closing_timer);
    run_for_us(60000);
    pc_set_vector(INT_TIMER, counting_timer_with_eoi);
    EXPECT_EQ(close_calls, 1);
}

class FarHeapTest : public MachineTest {
protected:
    HostOptions options() override
    {
        HostOptions o;
        // Small enough to fill exactly: the test asks for 1 + 15 + 48 = 64 bytes. Rounded up to 16
        // each the blocks would need 80, so the limit must count the bytes asked for.
        o.far_heap_bytes = 64;
        return o;
    }
};

TEST_F(FarHeapTest, AllocationsSucceedWhileTheTotalAskedFits)
{
    void* a = pc_far_alloc(1);
    void* b = pc_far_alloc(15);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    EXPECT_NE(a, b);
    EXPECT_NE(pc_far_alloc(48), nullptr);
    EXPECT_EQ(pc_far_alloc(1), nullptr);
    // Added in 32 bits, 64 + 0xFFFFFFFF wraps to 63, which looks as if it fits; the limit check
    // must not be fooled by that.
    EXPECT_EQ(pc_far_alloc(0xFFFFFFFFu), nullptr);
}

TEST(FarHeapLimit, ZeroBytesMakesTheReservationFail)
{
    HostOptions o;
    o.far_heap_bytes = 0;
    // The machine must start even with no far heap; only the allocation fails.
    ASSERT_TRUE(machine_start_for_test(o));
    EXPECT_EQ(pc_far_alloc(16), nullptr);
    machine_shutdown_for_test();
}

}  // namespace

namespace {

std::vector<char> order;
void ordered_timer()
{
    order.push_back('T');
    pc_outb(0x20, 0x20);
}
void ordered_mouse(uint16_t, uint16_t, int16_t, int16_t)
{
    order.push_back('M');
}

class DeliveryOrderTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        order.clear();
    }
};

TEST_F(DeliveryOrderTest, WaitingInterruptsAreDeliveredOldestFirst)
{
    pc_set_vector(INT_TIMER, ordered_timer);
    // Function 0x0C installs the event handler, and 0x1F in cx asks for all five of the conditions
    // the driver reports.
    MouseRegs regs{0x0C, 0, 0x1F, 0};
    pc_int33(regs, ordered_mouse);
    pc_cli();
    host_mouse_button(0, true);  // at t = 0
    run_for_us(60000);           // the tick at 54925 µs waits behind it
    host_mouse_button(0, false);
    pc_sti();
    EXPECT_EQ(order, (std::vector<char>{'M', 'T', 'M'}));
}

int depth_timer_calls = 0;
int mouse_inside_timer = 0;
bool in_timer = false;
// The first call stays in service for 120000 µs with interrupts enabled, while the second just
// ends its interrupt and returns. Without that early return the pending tick would start another
// long wait.
void sti_timer_without_eoi_until_later()
{
    if (++depth_timer_calls > 1) {
        pc_outb(0x20, 0x20);
        return;
    }
    in_timer = true;
    pc_sti();            // as the tick scheduler does
    run_for_us(120000);  // two more ticks fall due: neither nests
    in_timer = false;
    // Interrupts go off before the end of interrupt is sent; otherwise the pending tick would be
    // served right there, inside this handler.
    pc_cli();
    pc_outb(0x20, 0x20);
}
void counting_mouse(uint16_t, uint16_t, int16_t, int16_t)
{
    if (in_timer)
        ++mouse_inside_timer;
}

TEST_F(DeliveryOrderTest, AHandlerThatEnablesInterruptsLetsMouseEventsNestButNotTheTimer)
{
    depth_timer_calls = 0;
    mouse_inside_timer = 0;
    pc_set_vector(INT_TIMER, sti_timer_without_eoi_until_later);
    MouseRegs regs{0x0C, 0, 0x1F, 0};
    pc_int33(regs, counting_mouse);
    pc_cli();
    // Lets the tick at 54925 µs become pending first, so the motion queued next can only arrive
    // while that tick is being handled.
    run_for_us(60000);
    host_mouse_motion(3, 0);  // queued behind the tick
    pc_sti();
    EXPECT_EQ(depth_timer_calls, 2);  // the first, then the one pending request after its EOI
    EXPECT_EQ(mouse_inside_timer, 1);
    pc_set_vector(INT_TIMER, ordered_timer);
}

}  // namespace
