// The FM music player on the headless machine and its emulated OPL2: the
// calibration, the timer takeover, the step timing and the byte code.
#include <algorithm>
#include <cmath>
#include <random>

#include "tests/support/case_name.h"
#include "tests/support/sound_fixture.h"

namespace {

class PlayerTest : public SoundTest {
protected:
    // The song's own writes to one marker register, in the order played.
    std::vector<OplWrite> marks(uint8_t reg)
    {
        // Filtering by register separates a song's marks from the driver's own writes, which land
        // in the same log.
        std::vector<OplWrite> out;
        for (const OplWrite& w : opl_writes())
            if (w.reg == reg)
                out.push_back(w);
        return out;
    }
    static double ticks_between(const OplWrite& a, const OplWrite& b)
    {
        // Times are compared in music ticks, so the expected gaps can be read directly as song
        // speeds.
        return static_cast<double>(b.time_us - a.time_us) / MUSIC_TICK_US;
    }
};

constexpr uint8_t MARK = 0xA0;  // F-number low of channel 0: harmless to write

std::vector<uint8_t> mark_step(uint8_t value, uint8_t end_mark = 0xFF)
{
    // 0x01 opens a register list and the first 0xFF closes it. `end_mark` then says where the next
    // step is read: 0xFF goes on in this pattern, 0xFE moves to the next table entry.
    return {0x01, MARK, value, 0xFF, end_mark};
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    // Joins steps and single codes into one pattern; `song_of` takes a list of patterns, so each
    // `concat` becomes one table entry.
    std::vector<uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A song that writes MARK once on every music tick, for ever: speed 1, then a
// loop over one step.
std::vector<uint8_t> every_tick_song()
{
    // 0x05 0x01 sets the speed and 0x03 marks the loop point. 0x04 resumes behind that mark, so
    // each further round costs only the one tick of its register list.
    return song_of({{0x05, 0x01, 0x03, 0x01, MARK, 0x55, 0xFF, 0xFF, 0x04}});
}

TEST_F(PlayerTest, CalibrationTakesTheWaitsFromTheMeasuredTimerOneCount)
{
    start_driver();
    // The count is the number of 1 µs status reads between Timer 1's start
    // (register 4 = 0x01) and its flag: the chip's 10.24 ms interval.
    const auto writes = opl_writes();
    const auto start =
        std::find_if(writes.begin(), writes.end(), [](const OplWrite& w) { return w.reg == 0x04 && w.value == 0x01; });
    ASSERT_NE(start, writes.end());
    const auto reset =
        std::find_if(start, writes.end(), [](const OplWrite& w) { return w.reg == 0x04 && w.value == 0x80; });
    ASSERT_NE(reset, writes.end());
    const double measured_us = static_cast<double>(reset->time_us - start->time_us);
    EXPECT_NEAR(measured_us, 10290.0, 120.0);
    const auto count = static_cast<uint32_t>(measured_us);
    EXPECT_EQ(music_address_delay(), count / 3103 + 1);
    EXPECT_EQ(music_data_delay(), count / 445 + 1);
    EXPECT_EQ(music_address_delay(), 4);
    EXPECT_EQ(music_data_delay(), 24);
}

TEST_F(PlayerTest, ResetRunsWithTheSlowWaitsAndWritesTheGlobalRegistersInOrder)
{
    start_driver();
    const auto writes = opl_writes();
    // These four writes, nine key-offs and 22 level registers make 35. 0x3F is the strongest
    // attenuation, so the operators are silent even if a note is still dying away.
    std::vector<std::pair<uint8_t, uint8_t>> expected = {{0x01, 0x20}, {0x04, 0x80}, {0x08, 0x00}, {0xBD, 0x20}};
    for (uint8_t ch = 0; ch < 9; ++ch)
        expected.emplace_back(0xB0 + ch, 0x00);
    for (uint8_t reg = 0x40; reg <= 0x55; ++reg)
        expected.emplace_back(reg, 0x3F);
    // The calibration adds its own writes after the reset, so the log may be longer and only its
    // beginning is compared.
    ASSERT_GE(writes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(writes[i].reg, expected[i].first) << i;
        EXPECT_EQ(writes[i].value, expected[i].second) << i;
    }
    // Before the calibration each write waits 7000 + 2000 status reads.
    EXPECT_GE(writes[1].time_us - writes[0].time_us, 9000u);
    // Afterwards a write costs its 24 + 4 reads and two port writes.
    clear_log();
    // Two equal writes are needed: the distance between their time stamps is the cost of one
    // complete write.
    opl_write(0x45, 0x3F);
    opl_write(0x45, 0x3F);
    const auto fast = opl_writes();
    ASSERT_EQ(fast.size(), 2u);
    EXPECT_NEAR(static_cast<double>(fast[1].time_us - fast[0].time_us), 30.0, 2.0);
}

TEST_F(PlayerTest, InitTakesTheTimerAndShutdownGivesItBack)
{
    // The handler has to be fetched before the driver starts, since that replaces the vector.
    const InterruptHandler bios_timer = pc_get_vector(INT_TIMER);
    start_driver();
    EXPECT_EQ(pc_get_vector(INT_TIMER), music_interrupt);
    auto pit = writes_to({0x40, 0x43});
    ASSERT_EQ(pit.size(), 3u);
    EXPECT_EQ(pit[0].port, 0x43);
    // 0x36 selects PIT channel 0, low byte then high byte, as a square wave.
    EXPECT_EQ(pit[0].value, 0x36);
    EXPECT_EQ(pit[1].value, 0x00);
    // The bytes 0x00 and 0x40 form the divisor 0x4000, and 1193181 / 16384 is 72.83 Hz, four times
    // the usual tick.
    EXPECT_EQ(pit[2].value, 0x40);

    clear_log();
    music_shutdown();
    driver_started = false;
    EXPECT_EQ(pc_get_vector(INT_TIMER), bios_timer);
    pit = writes_to({0x40, 0x43});
    ASSERT_EQ(pit.size(), 3u);
    EXPECT_EQ(pit[0].value, 0x36);
    EXPECT_EQ(pit[1].value, 0x00);
    // The PIT takes a divisor of 0 as 65536, which gives the usual 18.2 Hz.
    EXPECT_EQ(pit[2].value, 0x00);
    // The chip is silenced again: every channel keyed off.
    const auto writes = opl_writes();
    EXPECT_TRUE(std::any_of(writes.begin(), writes.end(), [](const OplWrite& w) { return w.reg == 0xB8; }));
    // And the tick is back at 18.2 Hz.
    const uint32_t before = pc_bios_tick_count();
    run_for_us(10 * US_PER_SECOND);
    EXPECT_NEAR(static_cast<int>(pc_bios_tick_count() - before), 182, 1);
}

TEST_F(PlayerTest, TheTickKeepsItsRateWhileTheMusicTimerRunsFourTimesFaster)
{
    start_driver();
    const std::vector<uint8_t> song = every_tick_song();
    music_play(song);
    // The first second lets the song pass its speed code and loop point, so that only the steady
    // loop is counted.
    run_for_us(US_PER_SECOND);
    clear_log();
    const uint32_t before = pc_bios_tick_count();
    run_for_us(10 * US_PER_SECOND);
    // 10 s at 18.2065 Hz, and at 72.83 Hz one step per music tick.
    EXPECT_NEAR(static_cast<int>(pc_bios_tick_count() - before), 182, 1);
    EXPECT_NEAR(static_cast<int>(marks(MARK).size()), 728, 2);
}

TEST_F(PlayerTest, StepsArriveEveryNineMusicTicks)
{
    start_driver();
    // No speed code is given, so the steps come at the starting speed of nine ticks. 0x02 then
    // ends the song.
    const std::vector<uint8_t> song =
        song_of({concat({mark_step(1), mark_step(2), mark_step(3), mark_step(4), mark_step(5), {0x02}})});
    music_play(song);
    run_for_us(2 * US_PER_SECOND);
    const auto steps = marks(MARK);
    ASSERT_EQ(steps.size(), 5u);
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].value, i + 1);
        EXPECT_NEAR(ticks_between(steps[i - 1], steps[i]), 9.0, 0.02);  // 123.6 ms
    }
    EXPECT_FALSE(music_playing());
}

TEST_F(PlayerTest, SpeedCodeLeavesTheCurrentStepAtTheOldSpeed)
{
    start_driver();
    // Step 2 sets speed 3 before its writes: it still lasts 9 ticks.
    const std::vector<uint8_t> song =
        song_of({concat({mark_step(1), {0x05, 0x03}, mark_step(2), mark_step(3), mark_step(4), mark_step(5), {0x02}})});
    music_play(song);
    run_for_us(2 * US_PER_SECOND);
    const auto steps = marks(MARK);
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_NEAR(ticks_between(steps[0], steps[1]), 9.0, 0.02);
    EXPECT_NEAR(ticks_between(steps[1], steps[2]), 9.0, 0.02);
    EXPECT_NEAR(ticks_between(steps[2], steps[3]), 3.0, 0.02);
    EXPECT_NEAR(ticks_between(steps[3], steps[4]), 3.0, 0.02);
    EXPECT_EQ(music_speed(), 3);
}

TEST_F(PlayerTest, EndOfPatternMarkMovesToTheNextTableEntryOnTheNextStep)
{
    start_driver();
    // Each pattern holds one step and ends with 0xFE, so the marks 0 to 5 show that the table is
    // walked in order without skipping an entry.
    const std::vector<uint8_t> song = song_of({
        mark_step(0, 0xFE),
        mark_step(1, 0xFE),
        mark_step(2, 0xFE),
        mark_step(3, 0xFE),
        concat({mark_step(4, 0xFE)}),
        concat({mark_step(5), {0x02}}),
    });
    music_play(song);
    run_for_us(2 * US_PER_SECOND);
    const auto steps = marks(MARK);
    ASSERT_EQ(steps.size(), 6u);
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].value, i);
    // Entry 4's last step and entry 5's first are one step apart.
    EXPECT_NEAR(ticks_between(steps[4], steps[5]), 9.0, 0.02);
}

TEST_F(PlayerTest, JumpCodeContinuesAtItsPatternWithinTheSameStep)
{
    start_driver();
    // Pattern 1 is only "jump to pattern 0": no step is lost to it.
    const std::vector<uint8_t> song = song_of({mark_step(7, 0xFE), {0x06, 0x00}});
    music_play(song);
    run_for_us(2 * US_PER_SECOND);
    const auto steps = marks(MARK);
    ASSERT_GE(steps.size(), 10u);
    // If the jump used up a step, every gap in this song would be 18 ticks.
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_NEAR(ticks_between(steps[i - 1], steps[i]), 9.0, 0.02) << i;
}

TEST_F(PlayerTest, LoopPointRepeatsTheStepsBetweenForEver)
{
    start_driver();
    // 1, then the loop point (a step of its own), then 2 3 2 3 2 3 ...
    const std::vector<uint8_t> song =
        song_of({concat({mark_step(1), {0x03}, mark_step(2), mark_step(3), {0x04}, {0x02}})});
    music_play(song);
    run_for_us(3 * US_PER_SECOND);
    const auto steps = marks(MARK);
    // Three seconds are about 218 ticks, or some 24 steps, so the loop runs round several times.
    ASSERT_GE(steps.size(), 12u);
    EXPECT_EQ(steps[0].value, 1);
    // The loop point uses a step without writing, which doubles this one gap. Later rounds resume
    // behind it and do not pay for it again.
    EXPECT_NEAR(ticks_between(steps[0], steps[1]), 18.0, 0.02);
    // From index 1 on, the marks alternate: 2 at odd indices, 3 at even ones. The 0x02 behind the
    // loop code would end the song if the loop were not taken.
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].value, i % 2 == 1 ? 2 : 3) << i;
    EXPECT_TRUE(music_playing());
}

TEST_F(PlayerTest, RegisterListWritesEachPairInOrderAsOneStep)
{
    start_driver();
    const std::vector<uint8_t> song = song_of({{0x01, 0x40, 0x10, 0x41, 0x12, 0xFF, 0xFF, 0x02}});
    // The reset writes 0x40 and 0x41 too, so its writes must be gone before the song starts.
    clear_log();
    music_play(song);
    run_for_us(US_PER_SECOND);
    const auto writes = opl_writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].reg, 0x40);
    EXPECT_EQ(writes[0].value, 0x10);
    EXPECT_EQ(writes[1].reg, 0x41);
    EXPECT_EQ(writes[1].value, 0x12);
    // Two separate steps would lie 123.6 ms apart; less than 100 µs shows that both pairs are
    // written in one interrupt.
    EXPECT_LT(writes[1].time_us - writes[0].time_us, 100u);
    EXPECT_FALSE(music_playing());
}

class StopCodeTest : public PlayerTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(StopCodeTest, EndsTheSongAfterItsStep)
{
    start_driver();
    // The second mark is there only to betray a reader that goes on past the code.
    const std::vector<uint8_t> song = song_of({concat({mark_step(1), {GetParam()}, mark_step(2)})});
    music_play(song);
    run_for_us(2 * US_PER_SECOND);
    const auto steps = marks(MARK);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_FALSE(music_playing());
}

INSTANTIATE_TEST_SUITE_P(Codes, StopCodeTest, ::testing::Values(0x02, 0x07, 0x80, 0xFF), [](const auto& info) {
    char name[8];
    std::snprintf(name, sizeof name, "code%02X", info.param);
    return std::string(name);
});

TEST_F(PlayerTest, ANewSongStartsWithinTheOldSpeedAndCutsNothing)
{
    start_driver();
    // The old song loops for ever, so it can only fall silent because the new one has replaced it.
    const std::vector<uint8_t> old_song = song_of({concat({mark_step(1), {0x03}, mark_step(1), {0x04}})});
    const std::vector<uint8_t> new_song = song_of({{0x01, 0xA1, 0x22, 0xFF, 0xFF, 0x02}});
    music_play(old_song);
    run_for_us(US_PER_SECOND + 40000);  // somewhere inside a step
    clear_log();
    const uint64_t switched_us = pc_now_us();
    music_play(new_song);
    EXPECT_TRUE(opl_writes().empty()) << "music_play writes nothing to the chip";
    run_for_us(US_PER_SECOND);
    const auto writes = opl_writes();
    // A single write shows that no step of the old song was played after the switch.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].reg, 0xA1);
    const double waited_ticks = static_cast<double>(writes[0].time_us - switched_us) / MUSIC_TICK_US;
    EXPECT_GT(waited_ticks, 0.0);
    // `music_play` lets the running wait expire, so the new song begins after at most one step of
    // the old speed, here nine ticks.
    EXPECT_LE(waited_ticks, 9.0);
}

TEST_F(PlayerTest, StopHaltsTheReaderAndWritesNothing)
{
    start_driver();
    // A song that writes on every tick shows at once if the reader runs on after the stop.
    const std::vector<uint8_t> song = every_tick_song();
    music_play(song);
    run_for_us(US_PER_SECOND);
    clear_log();
    music_stop();
    run_for_us(US_PER_SECOND);
    EXPECT_TRUE(opl_writes().empty());
    EXPECT_FALSE(music_playing());
}

// The mend: an address write from the main program and its data write are
// never split by the interrupt's own writes.
TEST_F(PlayerTest, OplWriteFromTheMainProgramIsNeverSplitByTheMusicInterrupt)
{
    start_driver();
    const std::vector<uint8_t> song = every_tick_song();
    music_play(song);
    clear_log();
    // At about 30 µs a write the loop lasts some 0.6 s, or over 40 music ticks, so the interrupt
    // arrives many times while writes are under way.
    for (int i = 0; i < 20000; ++i)
        opl_write(0x45, static_cast<uint8_t>(i & 0x3F));
    // The raw port writes are checked here, because a split shows in their order: two address
    // writes would follow each other.
    const auto writes = writes_to({OPL_ADDRESS_PORT, OPL_DATA_PORT});
    ASSERT_GT(writes.size(), 40000u);
    for (size_t i = 0; i < writes.size(); ++i)
        ASSERT_EQ(writes[i].port, i % 2 == 0 ? OPL_ADDRESS_PORT : OPL_DATA_PORT) << "at write " << i;
    // The song did play in between.
    EXPECT_GT(marks(MARK).size(), 20u);
    size_t main_writes = 0;
    for (const OplWrite& w : opl_writes())
        if (w.reg == 0x45)
            ++main_writes;
    // None of the main program's writes may be lost or end up in another register.
    EXPECT_EQ(main_writes, 20000u);
}

TEST_F(PlayerTest, OplWriteGivesTheCallerItsInterruptFlagBack)
{
    start_driver();
    opl_write(0x45, 0x3F);
    EXPECT_TRUE(pc_interrupts_enabled());
    // With interrupts already off, `opl_write` must leave them off. Simply switching them on after
    // each write would pass the first half of this test and fail here.
    pc_cli();
    opl_write(0x45, 0x3F);
    EXPECT_FALSE(pc_interrupts_enabled());
    // Interrupts are switched on again so that the rest of the fixture runs as usual.
    pc_sti();
}

// ---- songs that break the limits ----------------------------------------------------

struct BrokenSong {
    const char* name;
    std::vector<uint8_t> bytes;
};
void PrintTo(const BrokenSong& c, std::ostream* os)
{
    *os << c.name << " (" << c.bytes.size() << " bytes)";
}

class BrokenSongTest : public PlayerTest, public ::testing::WithParamInterface<BrokenSong> {};

TEST_P(BrokenSongTest, StopsInsteadOfReadingOutsideTheSong)
{
    start_driver();
    // Exactly sized on the heap, so a read past the end is caught.
    const std::vector<uint8_t> song = GetParam().bytes;
    // A fault in the song has to end it quietly: the player must check each offset and operand
    // against the song's size before it reads.
    music_play(song);
    run_for_us(3 * US_PER_SECOND);
    EXPECT_FALSE(music_playing());
}

INSTANTIATE_TEST_SUITE_P(Songs, BrokenSongTest,
                         ::testing::Values(BrokenSong{"empty", {}}, BrokenSong{"half_an_entry", {0x02}},
                                           BrokenSong{"entry_outside", {0x10, 0x00, 0x01}},
                                           BrokenSong{"list_runs_off", {0x02, 0x00, 0x01, 0x40, 0x10, 0x41}},
                                           BrokenSong{"mark_missing", {0x02, 0x00, 0x01, 0x40, 0x10, 0xFF}},
                                           BrokenSong{"next_entry_past_the_table", song_of({mark_step(1, 0xFE)})},
                                           BrokenSong{"jump_past_the_table", song_of({{0x01, 0xFF, 0xFF, 0x06, 0x09}})},
                                           BrokenSong{"speed_operand_missing", {0x02, 0x00, 0x01, 0xFF, 0xFF, 0x05}},
                                           BrokenSong{"jump_to_itself", song_of({{0x06, 0x00}})},
                                           BrokenSong{"loop_to_itself", {0x02, 0x00, 0x03, 0x04}}),
                         NamedCaseName{});

TEST_F(PlayerTest, RandomBytesPlayedAsASongNeverReadOutsideTheirBuffer)
{
    start_driver();
    // The fixed seed gives the same songs in every run, so a failure can be repeated.
    std::mt19937 random(20261222);
    for (int round = 0; round < 300; ++round) {
        // The length is 1 to 400 bytes, so songs too short for a table entry occur as well.
        std::vector<uint8_t> song(1 + random() % 400);
        for (uint8_t& byte : song)
            byte = static_cast<uint8_t>(random());
        // Mostly small offsets, so that the table leads into the buffer.
        if (song.size() >= 2 && round % 2 == 0) {
            // Cutting the offset to eight bits can only make it smaller, so it stays inside the
            // buffer even for songs longer than 256 bytes.
            song[0] = static_cast<uint8_t>(random() % song.size());
            song[1] = 0;
        }
        music_play(song);
        // Calling the handler directly plays 180 ticks, 20 steps at speed 9, without running the
        // machine's clock.
        for (int tick = 0; tick < 9 * 20; ++tick)
            music_interrupt();
        // The song is freed at the end of the round, so the player must let go of it first.
        music_stop();
    }
    // Reaching this point is the result; no particular sound is expected from random bytes.
    SUCCEED();
}

}  // namespace
