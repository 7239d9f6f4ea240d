// The tick scheduler on the real headless machine: INT 1Ch delivered by the
// virtual PC's timer at 18.2 Hz.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/tick_scheduler.h"
#include "pc/pc.h"
#include "tests/support/machine_fixture.h"

namespace {

// What the callbacks did, as (callback id, scheduler tick) pairs.
struct TickRun {
    int id;
    // Taken from tick_count_now(), the scheduler's own count and not the BIOS one, so it can be
    // compared with small numbers that start from SetUp().
    uint32_t tick;
    bool operator==(const TickRun&) const = default;
};
std::vector<TickRun> runs;

template <int Id>
void record()
{
    runs.push_back({Id, tick_count_now()});
}

// Lets the machine's timer deliver n more BIOS ticks.
void run_ticks(uint32_t n)
{
    const uint32_t target = pc_bios_tick_count() + n;
    // The signed difference keeps the loop right when the BIOS count wraps: from 0xFFFFFFFE, four
    // more ticks give the target 2, and the difference starts at -4 and climbs to 0. A plain "less
    // than" would end at once.
    while (static_cast<int32_t>(pc_bios_tick_count() - target) < 0)
        pc_idle();
}

int count_runs(int id)
{
    int n = 0;
    for (const TickRun& run : runs)
        n += run.id == id;
    return n;
}

class TickSchedulerTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        runs.clear();
        // The callbacks push from inside the timer interrupt, so the room is reserved here to keep
        // them from allocating there. A later runs.clear() keeps the capacity.
        runs.reserve(4096);
        tick_install();
    }
    void TearDown() override
    {
        // The entries go first, then the interrupt handler, and the machine last, since both calls
        // work on a machine that is still running.
        tick_clear();
        tick_uninstall();
        MachineTest::TearDown();
    }
};

struct PeriodCase {
    int32_t ms;
    uint16_t ticks;
};
void PrintTo(const PeriodCase& c, std::ostream* os)
{
    *os << c.ms << " ms as " << c.ticks << " ticks";
}

class TickPeriodTest : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(TickPeriodTest, MillisecondsBecomeTicksTruncated)
{
    EXPECT_EQ(tick_period_ticks(GetParam().ms), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(DesignPeriods, TickPeriodTest,
                         ::testing::Values(PeriodCase{300, 5}, PeriodCase{1000, 18}, PeriodCase{1500, 27},
                                           PeriodCase{10000, 182}, PeriodCase{30000, 546}, PeriodCase{60000, 1092},
                                           PeriodCase{54, 0}, PeriodCase{55, 1}),
                         [](const auto& info) { return std::to_string(info.param.ms) + "ms"; });

TEST_F(TickSchedulerTest, AnEntryFirstRunsOnePeriodAfterItWasAdded)
{
    ASSERT_EQ(tick_schedule(record<1>, 1000), 0);
    run_ticks(17);
    EXPECT_EQ(count_runs(1), 0);
    run_ticks(1);
    ASSERT_EQ(count_runs(1), 1);
    EXPECT_EQ(runs[0].tick, 18u);
    run_ticks(18);
    EXPECT_EQ(count_runs(1), 2);
}

TEST_F(TickSchedulerTest, AnEntryBelowOneTickRunsOnEveryTick)
{
    // 54 ms truncates to a period of 0 ticks, which means due at every tick, not switched off.
    ASSERT_EQ(tick_schedule(record<1>, 54), 0);
    run_ticks(5);
    EXPECT_EQ(count_runs(1), 5);
}

TEST_F(TickSchedulerTest, TheEleventhEntryIsRefusedUntilOneIsRemoved)
{
    for (int i = 0; i < TICK_SLOTS; ++i)
        ASSERT_EQ(tick_schedule(record<1>, 1000), 0) << "entry " << i;
    EXPECT_EQ(tick_schedule(record<2>, 55), -1);
    EXPECT_EQ(tick_entry_count(), TICK_SLOTS);
    run_ticks(3);
    EXPECT_EQ(count_runs(2), 0) << "a refused entry never runs";

    // A period of 0 ms asks for removal: the result is 0 when a row was found and -1 when none
    // matched. The freed slot lets the refused callback in.
    ASSERT_EQ(tick_schedule(record<1>, 0), 0);
    EXPECT_EQ(tick_schedule(record<2>, 55), 0);
    run_ticks(1);
    EXPECT_EQ(count_runs(2), 1);
}

TEST_F(TickSchedulerTest, RemovingAnAbsentCallbackChangesNothing)
{
    ASSERT_EQ(tick_schedule(record<1>, 55), 0);
    EXPECT_EQ(tick_schedule(record<2>, 0), -1);
    EXPECT_EQ(tick_entry_count(), 1);
}

TEST_F(TickSchedulerTest, ADuplicateRunsTwiceAndRemovalTakesTheLowerRow)
{
    // Row 0 runs every 5 ticks, row 2 every 18: the period left after a
    // removal tells which row went.
    ASSERT_EQ(tick_schedule(record<1>, 300), 0);
    ASSERT_EQ(tick_schedule(record<2>, 1000), 0);
    ASSERT_EQ(tick_schedule(record<1>, 1000), 0);
    run_ticks(18);
    EXPECT_EQ(count_runs(1), 3 + 1);  // ticks 5, 10, 15 on row 0 and 18 on row 2

    ASSERT_EQ(tick_schedule(record<1>, 0), 0);
    runs.clear();
    run_ticks(17);
    EXPECT_EQ(count_runs(1), 0) << "the 300 ms row should be the one removed";
    run_ticks(1);
    EXPECT_EQ(count_runs(1), 1);
}

// A removes itself and adds C; B followed A in the table.
void remove_self_and_add_c()
{
    record<1>();
    tick_schedule(remove_self_and_add_c, 0);
    tick_schedule(record<3>, 55);
}

TEST_F(TickSchedulerTest, SelfRemovalSkipsTheNextRowAndTheNewRowWaitsItsPeriod)
{
    ASSERT_EQ(tick_schedule(remove_self_and_add_c, 55), 0);
    ASSERT_EQ(tick_schedule(record<2>, 55), 0);
    run_ticks(1);
    // Tick 1: A removes row 0, so B moves up into it and C is appended behind as row 1. The walk
    // goes on to row 1 and so passes B by, and C has not waited its period yet. On tick 2 both
    // run, in table order.
    EXPECT_EQ(runs, (std::vector<TickRun>{{1, 1}}));
    run_ticks(1);
    EXPECT_EQ(runs, (std::vector<TickRun>{{1, 1}, {2, 2}, {3, 2}}));
    EXPECT_EQ(tick_entry_count(), 2);
}

bool d_added = false;
void add_zero_tick_d()
{
    record<1>();
    // Without the flag every run of this callback would add another row.
    if (!d_added) {
        d_added = true;
        // 1 ms truncates to 0 ticks, so the new row is already due when the walk that is under way
        // reaches it.
        tick_schedule(record<4>, 1);
    }
}

TEST_F(TickSchedulerTest, ARowAddedDuringTheWalkWithZeroTicksRunsInTheSameWalk)
{
    d_added = false;
    ASSERT_EQ(tick_schedule(add_zero_tick_d, 55), 0);
    run_ticks(1);
    EXPECT_EQ(runs, (std::vector<TickRun>{{1, 1}, {4, 1}}));
}

TEST_F(TickSchedulerTest, APausedEntryResumesWithTheTimeItHadLeft)
{
    ASSERT_EQ(tick_schedule(record<1>, 1000), 0);
    run_ticks(10);  // 8 ticks to go
    tick_pause_all();
    EXPECT_EQ(tick_entry_count(), 0);
    // Five full periods pass during the pause. After the resume the entry still needs its 18 - 10
    // = 8 ticks, checked below as 7 and then 1 more.
    run_ticks(5 * 18);
    EXPECT_EQ(count_runs(1), 0) << "nothing runs while paused";
    tick_resume_all();
    EXPECT_EQ(tick_entry_count(), 1);
    run_ticks(7);
    EXPECT_EQ(count_runs(1), 0);
    run_ticks(1);
    EXPECT_EQ(count_runs(1), 1);
}

TEST_F(TickSchedulerTest, TheCountPassingTwoToThe32DoesNotDisturbTheElapsedTest)
{
    // The count starts 8 below the wrap, so the entry falls due at 18 - 8 = 10. Unsigned
    // subtraction still gives 18 elapsed ticks there, where comparing against a stored due time
    // could fail.
    tick_set_count(0xFFFFFFF8u);
    ASSERT_EQ(tick_schedule(record<1>, 1000), 0);
    run_ticks(17);
    EXPECT_EQ(count_runs(1), 0);
    run_ticks(1);
    ASSERT_EQ(count_runs(1), 1);
    EXPECT_EQ(runs[0].tick, 10u);
    run_ticks(18);
    EXPECT_EQ(count_runs(1), 2);
}

TEST_F(TickSchedulerTest, HoldSkipsTheFirstMatchingRowOnly)
{
    ASSERT_EQ(tick_schedule(record<1>, 55), 0);
    ASSERT_EQ(tick_schedule(record<1>, 55), 0);
    tick_hold(record<1>, 1);
    run_ticks(2);
    // One of the two equal rows is held, so two ticks give two runs. Once it is released both rows
    // run on the next tick, which makes four.
    EXPECT_EQ(count_runs(1), 2);
    tick_hold(record<1>, 0);
    run_ticks(1);
    EXPECT_EQ(count_runs(1), 4);
}

TEST_F(TickSchedulerTest, ClearDropsEveryEntryAndRestartsTheCount)
{
    ASSERT_EQ(tick_schedule(record<1>, 55), 0);
    run_ticks(3);
    tick_clear();
    EXPECT_EQ(tick_entry_count(), 0);
    EXPECT_EQ(tick_count_now(), 0u);
    // The handler stays installed after a clear: the count goes on from 0 to 2 while the dropped
    // callback stays at its 3 earlier runs.
    run_ticks(2);
    EXPECT_EQ(count_runs(1), 3);
    EXPECT_EQ(tick_count_now(), 2u);
}

// Removal from the main program while the tick's own callbacks add and
// remove rows: every removal must take exactly the row asked for, so each
// callback's count of rows in the table stays right.
int main_rows = 0;
// Removing and adding itself moves this row to the end and shifts the rows behind it up, all
// inside the interrupt, while the main program may be halfway through its own search of the table.
void churn_in_tick()
{
    tick_schedule(churn_in_tick, 0);
    tick_schedule(churn_in_tick, 55);
}

TEST_F(TickSchedulerTest, RemovalFromTheMainProgramSurvivesCallbacksThatCompactTheTable)
{
    ASSERT_EQ(tick_schedule(churn_in_tick, 55), 0);
    for (int round = 0; round < 200; ++round) {
        ASSERT_EQ(tick_schedule(record<1>, 55), 0);
        ++main_rows;
        run_ticks(1);
        ASSERT_EQ(tick_schedule(record<1>, 0), 0);
        --main_rows;
        // One row belongs to churn_in_tick and the rest to the main program. A removal that took
        // the wrong row or none would show here, or in the two closing removals below.
        ASSERT_EQ(tick_entry_count(), 1 + main_rows);
    }
    EXPECT_EQ(tick_schedule(record<1>, 0), -1);
    EXPECT_EQ(tick_schedule(churn_in_tick, 0), 0);
}

TEST_F(TickSchedulerTest, InstallingTwiceThenUninstallingRestoresTheOriginalHandler)
{
    // SetUp installed once already; the handler before that is the BIOS's.
    tick_uninstall();
    const InterruptHandler original = pc_get_vector(INT_USER_TICK);
    ASSERT_NE(original, tick_interrupt);
    tick_install();
    // The second install must not save tick_interrupt as the handler to go back to, or the
    // uninstall would leave the scheduler's own handler in the vector.
    tick_install();
    EXPECT_EQ(pc_get_vector(INT_USER_TICK), tick_interrupt);
    tick_uninstall();
    EXPECT_EQ(pc_get_vector(INT_USER_TICK), original);
}

}  // namespace
