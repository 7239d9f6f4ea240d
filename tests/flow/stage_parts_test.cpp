// Parts of stage play in-process on the real headless machine: the number
// fields, the countdown and its warning, the cursor glide, and what a second
// pick does (on a small hand-made board).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/mouse.h"
#include "devices/tick_scheduler.h"
#include "flow/match.h"
#include "flow/play_stage.h"
#include "flow/timed_events.h"
#include "gfx/geometry.h"
#include "gfx/pointer.h"
#include "gfx/screen.h"
#include "gfx/stones.h"
#include "pc/pc.h"
#include "rules/game_state.h"
#include "tests/support/machine_fixture.h"

namespace {

// Calls the parts of stage play directly, without the play loop: number fields, countdown, cursor
// movement, resolve_match and the bonus stone. They work on the global game, so the fixture starts
// each test from a fresh GameState with the scheduler, graphics and mouse ready. A match test lays
// a board, puts the first pick in game.marked_cell and passes the second to resolve_match.
// Messages, the countdown and the bonus run as scheduled entries, so tests let time pass or count
// the entries to see what a call has left behind.
class StagePartsTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        game = GameState{};
        tick_install();
        enter_graphics_mode();
        palette_load(game_palette(), 0, 256);
        mouse_reset();
        mouse_set_range(79, 44, 558, 142);
        mouse_set_handler(BUTTON_EVENTS, nullptr);
    }
    void TearDown() override
    {
        // Entries go first, so that no callback of this test is left when the scheduler and then
        // the machine are taken down.
        tick_clear();
        tick_uninstall();
        MachineTest::TearDown();
    }
    // A board of the given stones (cell, code), drawn as the stage draws it.
    void lay_board(const std::vector<std::pair<CellIndex, StoneCode>>& stones)
    {
        game.board.fill(0);
        for (const auto& [cell, code] : stones)
            game.board[cell] = code;
        // Counted from the board and not from the list, so a cell given twice counts once.
        game.remaining_stones = count_stones(game.board);
        game.total_stones = game.remaining_stones;
        draw_board(game.board, 0, nullptr);
        // Inside the cell at column 7, row 3: (159 - 32) / 16 and (99 - 36) / 20, rounded down.
        pointer_show_at(159, 99);
    }
};

std::string cache_text(const DigitCache& cache)
{
    return std::string(cache.data());
}

TEST_F(StagePartsTest, TheTimeFieldShowsTheLastThreeOfFiveDigits)
{
    // A '?' equals no digit, so every place the field covers counts as changed, and one that stays
    // '?' was not touched.
    DigitCache cache{'?', '?', '?', '?', '?', '\0'};
    update_number_field(cache, 5, time_x, time_y, TIME_DIGITS);
    EXPECT_EQ(cache_text(cache), "??005") << "the first two places are never drawn";
    update_number_field(cache, 200, time_x, time_y, TIME_DIGITS);
    EXPECT_EQ(cache_text(cache), "??200");
    DigitCache score{'?', '?', '?', '?', '?', '\0'};
    update_number_field(score, 1234, score_x, score_y, SCORE_DIGITS);
    EXPECT_EQ(cache_text(score), "01234");
}

TEST_F(StagePartsTest, OnlyChangedDigitsAreRedrawn)
{
    DigitCache cache{'?', '?', '?', '?', '?', '\0'};
    update_number_field(cache, 1234, score_x, score_y, SCORE_DIGITS);
    uint8_t* frame = pc_frame_buffer();
    // The field's bottom row is the screen's last: the digit cells end there.
    auto cell_pixels = [&](int16_t x) {
        std::vector<uint8_t> pixels;
        for (int y = score_y; y < 200; ++y)
            for (int i = 0; i < 8; ++i)
                pixels.push_back(frame[320 * y + x + i]);
        return pixels;
    };
    // The fifth and last digit, the only one that differs between 01234 and 01239.
    const int16_t last_x = score_x + 4 * digit_step;
    const std::vector<uint8_t> four = cell_pixels(last_x);
    // Paint over the first digit's cell: an unchanged digit is not redrawn.
    for (int y = score_y; y < 200; ++y)
        for (int x = score_x; x < score_x + 8; ++x)
            frame[320 * y + x] = 77;
    update_number_field(cache, 1239, score_x, score_y, SCORE_DIGITS);
    // The painted colour has survived, which shows that the unchanged leading 0 was skipped.
    EXPECT_EQ(frame[320 * score_y + score_x], 77);
    EXPECT_NE(cell_pixels(last_x), four) << "the changed last digit is drawn anew";
    EXPECT_EQ(cache_text(cache), "01239");
}

// The countdown as the tick sees it, recorded after it on every tick.
struct CountdownSample {
    uint32_t tick;
    int16_t time_left;
    uint16_t warning_started;
    DigitCache shown;
};
std::vector<CountdownSample> countdown_samples;
void sample_countdown()
{
    countdown_samples.push_back({tick_count_now(), game.time_left, game.warning_started, game.time_digits});
}

TEST_F(StagePartsTest, TheFirstWarningComesWhenTheDisplayChangesFromTwentyToNineteen)
{
    countdown_samples.clear();
    // Room for the 2000 ticks below and some spare, so that push_back does not allocate memory
    // inside the tick.
    countdown_samples.reserve(2200);
    game.time_digits = DigitCache{'?', '?', '?', '?', '?', '\0'};
    start_stage_clock(120);
    const uint32_t scheduled_at = tick_count_now();
    ASSERT_EQ(tick_schedule(countdown_tick, 1000), 0);
    // Scheduled after countdown_tick, so that on a shared tick the sample shows the state the
    // countdown has just left.
    ASSERT_EQ(tick_schedule(sample_countdown, 1), 0);
    // 101 steps of 18 ticks are 1818 ticks, so 2000 reach the change from 20 to 19.
    const uint32_t target = pc_bios_tick_count() + 2000;
    while (pc_bios_tick_count() < target)
        pc_idle();
    size_t first_warning = 0;
    while (first_warning < countdown_samples.size() && !countdown_samples[first_warning].warning_started)
        ++first_warning;
    // Without a warning the index would be one past the last sample, so the test stops here.
    ASSERT_LT(first_warning, countdown_samples.size());
    const CountdownSample& at = countdown_samples[first_warning];
    EXPECT_EQ(at.time_left, 19);
    EXPECT_EQ(at.tick - scheduled_at, 101u * 18u) << "101 steps of 18 ticks, about 100 s in";
    EXPECT_EQ(countdown_samples[first_warning - 1].time_left, 20);
    EXPECT_EQ(cache_text(at.shown), "??019");
    EXPECT_EQ(cache_text(countdown_samples[first_warning - 1].shown), "??020");
}

TEST_F(StagePartsTest, InTrainingModeTheCountdownStandsAndNoWarningSounds)
{
    game.training_mode = 1;
    start_stage_clock(15);
    ASSERT_EQ(tick_schedule(countdown_tick, 1000), 0);
    // Five seconds would be about five countdown steps, enough to see that none is taken.
    run_for_us(5'000'000);
    EXPECT_EQ(game.time_left, 15);
    // Below 20 from the start, the warning still starts: it is the time
    // shown, not the countdown, that it follows.
    EXPECT_EQ(game.warning_started, 1);
}

TEST_F(StagePartsTest, RightAtColumnFifteenLeavesTheCursorAndThePointer)
{
    lay_board({});
    // Mouse x runs at x_scale times the screen's x. With a scale of 2, half a cell is cell_w / 2 *
    // 2 = cell_w, while y is not scaled.
    mouse_set_position(15 * cell_w * x_scale + board_x * x_scale + cell_w, 2 * cell_h + board_y + cell_h / 2);
    pointer_move(15 * cell_w + board_x + cell_w / 2, 2 * cell_h + board_y + cell_h / 2);
    const int16_t px = pointer_x, py = pointer_y;
    CellCursor cursor{15, 2};
    const uint64_t t0 = pc_now_us();
    // The second argument is the other direction of a diagonal; 0 means there is none.
    move_cursor(KEY_RIGHT, 0, cursor);
    EXPECT_EQ(cursor.column, 15);
    EXPECT_EQ(cursor.row, 2);
    EXPECT_EQ(pointer_x, px);
    EXPECT_EQ(pointer_y, py);
    EXPECT_LT(pc_now_us() - t0, 1000u) << "no glide";
}

TEST_F(StagePartsTest, UpAndLeftGlideTwentyStepsOfTenMillisecondsToTheNewCentre)
{
    lay_board({});
    mouse_set_position(159 * x_scale, 99);  // column 7, row 3
    CellCursor cursor{7, 3};
    const uint64_t t0 = pc_now_us();
    // Both directions go into one glide, so the diagonal takes the same 20 * 10 ms = 200 ms as a
    // straight move.
    move_cursor(KEY_LEFT, KEY_UP, cursor);
    EXPECT_EQ(cursor.column, 6);
    EXPECT_EQ(cursor.row, 2);
    const uint64_t elapsed_us = pc_now_us() - t0;
    EXPECT_GE(elapsed_us, 200'000u);
    EXPECT_LT(elapsed_us, 201'000u);
    // The centre of column 6: six cells of 16, the board's left edge at 32 and half a cell make
    // 136. Row 2 gives 40 + 36 + 10 = 86 in the same way.
    EXPECT_EQ(pointer_x, 6 * 16 + 32 + 8);
    EXPECT_EQ(pointer_y, 2 * 20 + 36 + 10);
    EXPECT_EQ(mouse_x(), (6 * 16 + 32 + 8) * 2) << "the mouse is put where the pointer went";
}

TEST_F(StagePartsTest, AdjacentStonesGoWithoutDotsAndTheMarkIsCleared)
{
    const CellIndex a = make_cell(0, 0, 0), b = make_cell(0, 0, 1);
    lay_board({{a, 5}, {b, 5}});
    // The marked cell is the first pick; resolve_match receives the second.
    game.marked_cell = a;
    start_stage_clock(100);
    resolve_match(b);
    EXPECT_EQ(game.board[a], 0);
    EXPECT_EQ(game.board[b], 0);
    EXPECT_EQ(game.marked_cell, NO_CELL);
    EXPECT_EQ(game.remaining_stones, 0);
    EXPECT_EQ(game.score, 0) << "the first pair of a stage earns no speed points";
}

TEST_F(StagePartsTest, ADifferentKindMovesTheMarkSilently)
{
    const CellIndex a = make_cell(0, 1, 1), b = make_cell(0, 1, 3);
    lay_board({{a, 5}, {b, 6}});
    game.marked_cell = a;
    resolve_match(b);
    EXPECT_EQ(game.marked_cell, b);
    EXPECT_EQ(game.remaining_stones, 2);
    // A message would have left an entry behind for its removal.
    EXPECT_EQ(tick_entry_count(), 0) << "no message is shown";
}

TEST_F(StagePartsTest, ACoveredStoneIsRefusedWithAMessageAndTheMarkGoes)
{
    // The first argument of make_cell is the layer: the cover lies on layer 1, right above b. The
    // stones a and b are of one kind, so only the cover can cause the refusal.
    const CellIndex a = make_cell(0, 1, 1), b = make_cell(0, 1, 3), cover = make_cell(1, 1, 3);
    lay_board({{a, 5}, {b, 5}, {cover, 9}});
    game.marked_cell = a;
    resolve_match(b);
    EXPECT_EQ(game.marked_cell, NO_CELL);
    EXPECT_EQ(game.remaining_stones, 3);
    EXPECT_EQ(game.board[a], 5);
    EXPECT_EQ(tick_entry_count(), 1) << "the message's removal is scheduled";
}

struct SpeedCase {
    // The bands end at 27 and 54 ticks, about 1.5 and 3 seconds: 27 ticks still earn 24 points, 28
    // earn 11, and 55 earn nothing.
    uint32_t ticks_since_last_pair;
    int32_t points;
};
void PrintTo(const SpeedCase& c, std::ostream* os)
{
    *os << c.ticks_since_last_pair << " ticks earn " << c.points << " points";
}

class SpeedPointsTest : public StagePartsTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedPointsTest, APairEarnsByTheTimeSinceThePreviousOne)
{
    const CellIndex a = make_cell(0, 2, 4), b = make_cell(0, 2, 9);
    lay_board({{a, 7}, {b, 7}});
    game.marked_cell = a;
    game.score = 100;
    // Dates the previous pair back from the present tick, so the case does not depend on how long
    // the setup took.
    game.last_match_tick = pc_bios_tick_count() - GetParam().ticks_since_last_pair;
    resolve_match(b);
    EXPECT_EQ(game.score, 100 + GetParam().points);
    // The next pair is timed from the end of the animation, so the animation does not cost the
    // player speed points.
    EXPECT_EQ(game.last_match_tick, pc_bios_tick_count()) << "taken after the animation";
}

INSTANTIATE_TEST_SUITE_P(Times, SpeedPointsTest,
                         ::testing::Values(SpeedCase{25, 24}, SpeedCase{27, 24}, SpeedCase{28, 11}, SpeedCase{37, 11},
                                           SpeedCase{54, 11}, SpeedCase{55, 0}, SpeedCase{57, 0},
                                           SpeedCase{40 * 18, 0}),
                         [](const auto& info) { return std::to_string(info.param.ticks_since_last_pair) + "ticks"; });

TEST_F(StagePartsTest, TheBonusStoneWithItsPartnerAddsTenSecondsOnceAndStopsFlashing)
{
    // Two removable pairs, so the bonus may fall on either kind; the partner is therefore looked
    // up below and not assumed.
    lay_board({{make_cell(0, 3, 2), 8}, {make_cell(0, 3, 12), 8}, {make_cell(0, 5, 5), 9}, {make_cell(0, 5, 9), 9}});
    start_stage_clock(50);
    bonus_start();
    ASSERT_NE(game.bonus_cell, NO_CELL) << "a removable pair exists";
    run_for_us(1'000'000);  // flashing
    // Copied because resolve_match resets game.bonus_cell to NO_CELL.
    const CellIndex bonus = game.bonus_cell;
    CellIndex partner = NO_CELL;
    for (CellIndex c = 0; c < CELLS; ++c)
        if (c != bonus && game.board[c] == game.board[bonus])
            partner = c;
    ASSERT_NE(partner, NO_CELL);
    game.marked_cell = partner;
    resolve_match(bonus);
    // 50 + 10: countdown_tick is not scheduled in this test, so the seconds spent flashing take
    // nothing away.
    EXPECT_EQ(game.time_left, 60);
    EXPECT_EQ(game.bonus_cell, NO_CELL);
    EXPECT_EQ(game.bonus_lit, 0) << "the last look shown is the normal one";
    EXPECT_EQ(tick_entry_count(), 0) << "bonus_flash and bonus_end are gone (no points: no message)";
    run_for_us(11'000'000);
    EXPECT_EQ(game.time_left, 60) << "nothing adds the ten seconds again";
}

}  // namespace
