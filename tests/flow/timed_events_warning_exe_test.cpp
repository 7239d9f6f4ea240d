// The low-time warning as a player hears it: the first stage of Game A left
// to run out of time on the headless game, with the FM effects on and the
// music switched off in the menu, so that the effects sound alone in the
// --audio-out capture. The warning is a chain of pairs: two blips 5 ticks
// apart (275 ms), then 18 ticks (989 ms) to the next pair. A pause turns it
// off, and the next countdown step starts it again: one chain still, in the
// same rhythm, and pause after pause the tick table keeps room for the
// removal of a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/text.h"
#include "pc/backend.h"
#include "png_io.h"
#include "rules/board.h"
#include "rules/route.h"
#include "tests/support/exe_runner.h"
#include "tests/support/test_player.h"
#include "tests/support/wav_reading.h"

namespace {

constexpr double TICK_MS = 65536.0 * 1000.0 / 1193182.0;
constexpr double PAIR_GAP_MS = 5 * TICK_MS;
constexpr double BETWEEN_PAIRS_MS = 18 * TICK_MS;
constexpr double CYCLE_MS = PAIR_GAP_MS + BETWEEN_PAIRS_MS;
// Onsets are found in 2 ms windows.
constexpr double ONSET_SLACK_MS = 12;

// Every effect note is keyed on afresh at full level (the fastest attack
// there is), so a note starts where a 2 ms window is loud and at least 1.6
// times as loud as the one before (a blip one tick after another comes
// while the first has only decayed to about half). The warning's high note
// is told from the other effects (the refusal's low notes, the joker's) by
// how often its wave crosses zero just after its start.
constexpr double WINDOW_MS = 2;
constexpr int ONSET_LEVEL = 8000;
constexpr int ONSET_RISE_TENTHS = 16;
constexpr double PITCH_DELAY_MS = 20;
constexpr double PITCH_SPAN_MS = 10;
constexpr int WARNING_CROSSINGS = 80;
constexpr double SAME_NOTE_MS = 30;

std::vector<double> warning_onsets_ms(const std::vector<int16_t>& samples)
{
    const auto at = [](double ms) { return static_cast<size_t>(ms * AUDIO_RATE_HZ / 1000.0); };
    const size_t window = at(WINDOW_MS);
    std::vector<double> onsets;
    int before = 0;
    for (size_t start = 0; start + window <= samples.size(); start += window) {
        int peak = 0;
        for (size_t i = start; i < start + window; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        const double ms = static_cast<double>(start) * 1000.0 / AUDIO_RATE_HZ;
        const bool starts = peak >= ONSET_LEVEL && before * ONSET_RISE_TENTHS <= peak * 10;
        before = peak;
        if (!starts || (!onsets.empty() && ms - onsets.back() < SAME_NOTE_MS))
            continue;
        const size_t from = start + at(PITCH_DELAY_MS);
        const size_t to = std::min(samples.size(), from + at(PITCH_SPAN_MS));
        int crossings = 0;
        for (size_t i = from + 1; i < to; ++i)
            crossings += (samples[i - 1] < 0) != (samples[i] < 0);
        if (crossings >= WARNING_CROSSINGS)
            onsets.push_back(ms);
    }
    return onsets;
}

std::string gaps_text(const std::vector<double>& onsets)
{
    std::ostringstream text;
    for (size_t i = 1; i < onsets.size(); ++i)
        text << ' ' << std::lround(onsets[i] - onsets[i - 1]);
    return "gaps (ms):" + text.str();
}

// The designed rhythm from a pair's first blip on: 275, 989, 275, 989, ...
void expect_designed_rhythm(const std::vector<double>& onsets, const std::string& where)
{
    for (size_t i = 1; i < onsets.size(); ++i) {
        const double expected = i % 2 == 1 ? PAIR_GAP_MS : BETWEEN_PAIRS_MS;
        EXPECT_NEAR(onsets[i] - onsets[i - 1], expected, ONSET_SLACK_MS)
            << where << ", gap " << i << "; " << gaps_text(onsets);
    }
}

// Long enough for the pause picture to be up when the key comes.
constexpr double PAUSE_HELD_MS = 4000;

// A script with its own clock: `key` takes 40 ms, `wait` what it says.
struct TimedScript {
    std::string text;
    double now_ms = 0;

    void wait(double ms)
    {
        text += "wait " + std::to_string(std::lround(ms)) + "\n";
        now_ms += static_cast<double>(std::lround(ms));
    }
    void wait_until(double ms) { wait(ms - now_ms); }
    void key(const std::string& name)
    {
        text += "key " + name + "\n";
        now_ms += 40;
    }
    // The mouse onto the stone's place and a left click (100 ms).
    void click(CellIndex cell)
    {
        text +=
            "mouse " + std::to_string(cell_pixel_x(cell)) + " " + std::to_string(cell_pixel_y(cell)) + "\nclick left\n";
        now_ms += 100;
    }
    // P, and a key on the pause picture once it is up.
    void pause()
    {
        key("p");
        wait(PAUSE_HELD_MS);
        key("Space");
    }
    void line(const std::string& command) { text += command + "\n"; }
};

// Through the title into the menu, the menu song off (Alt-S), Game A.
TimedScript to_the_first_stage()
{
    TimedScript script;
    script.wait(100);
    script.key("Space");
    script.wait(4000);
    script.key("Alt-S");
    script.wait(500);
    script.key("F1");
    return script;
}

constexpr const char* GAME_ARGS = "--seed 7 --hsc x.hsc --audio-out sound.wav ADLIB";
// The stage's 200 s run out about 197 s after it starts (later by the time
// spent in pauses), and the warning plays through its last 20 s.
constexpr double PAST_THE_STAGE_END_MS = 215000;
constexpr double LAST_SECONDS_MS = 20000;

// Runs a script on past the stage's end; the warning's onsets.
std::vector<double> onsets_of(TimedScript script, const std::filesystem::path& dir)
{
    script.wait_until(std::max(PAST_THE_STAGE_END_MS, script.now_ms + LAST_SECONDS_MS));
    script.line("quit");
    const ExeResult r = run_dorvane(dir, GAME_ARGS, script.text);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return warning_onsets_ms(wav_samples(dir / "sound.wav"));
}

// Where the warning first sounds when the stage goes on from `prefix`
// untouched: the tests place their inputs by it.
double first_warning_ms(const TimedScript& prefix)
{
    const std::vector<double> onsets = onsets_of(prefix, test_directory());
    EXPECT_FALSE(onsets.empty()) << "the warning never sounded";
    return onsets.empty() ? 0 : onsets.front();
}

// What the pause runs see: the warning's onsets, and when the stage ran
// again after the pause (from state dumps every 50 ms after the key that
// ends it).
struct PausedRun {
    std::vector<double> onsets_ms;
    double pause_key_ms = 0;
    double resumed_ms = -1;
};

constexpr int DUMPS = 120;
constexpr double DUMP_EVERY_MS = 50;
PausedRun run_with_a_pause_at(double pause_key_ms)
{
    PausedRun run;
    TimedScript script = to_the_first_stage();
    script.wait_until(pause_key_ms);
    run.pause_key_ms = script.now_ms;
    script.pause();
    std::vector<double> dump_ms;
    for (int i = 0; i < DUMPS; ++i) {
        script.wait(DUMP_EVERY_MS);
        script.line("state dump" + std::to_string(i) + ".json");
        dump_ms.push_back(script.now_ms);
    }
    const auto dir = test_directory();
    run.onsets_ms = onsets_of(script, dir);
    for (int i = 0; i < DUMPS; ++i) {
        const std::string json = read_text_file(dir / ("dump" + std::to_string(i) + ".json"));
        if (json_member(json, "stage_running") == 1) {
            run.resumed_ms = dump_ms[i];
            break;
        }
    }
    return run;
}

// The pause falls in the eighth cycle of the warning (about 9 s after it
// started, 10 s left), at every tick of the cycle. There the countdown step
// comes one tick after the pair's first blip, so each kind of moment is met:
// a pause at tick 0 is resumed into a countdown step that restarts the
// warning while the pair's second blip still waits in the table (the
// moment a second chain used to be added); at ticks 1 to 4 that second blip
// and at ticks 19 to 22 the next pair come due before the restart; in
// between, the restart replaces a waiting first blip.
constexpr double PAUSE_CYCLE = 7;
// A little into the tick, clear of the moment the tick itself comes.
constexpr double INTO_THE_TICK_MS = 30;

class WarningAfterAPause : public ::testing::TestWithParam<int> {};

TEST_P(WarningAfterAPause, KeepsOneChainInTheDesignedRhythm)
{
    const int phase_ticks = GetParam();
    const double first = first_warning_ms(to_the_first_stage());
    ASSERT_GT(first, 0);
    const PausedRun run =
        run_with_a_pause_at(first + PAUSE_CYCLE * CYCLE_MS + phase_ticks * TICK_MS + INTO_THE_TICK_MS);

    std::vector<double> before;
    std::vector<double> after;
    for (double onset : run.onsets_ms)
        (onset < run.pause_key_ms ? before : after).push_back(onset);
    ASSERT_GE(before.size(), 14u) << gaps_text(run.onsets_ms);
    EXPECT_NEAR(before.front(), first, 1) << "the same stage up to the pause";
    expect_designed_rhythm(before, "before the pause");

    ASSERT_GT(run.resumed_ms, run.pause_key_ms + PAUSE_HELD_MS) << "the pause ended";
    ASSERT_GE(after.size(), 10u) << gaps_text(run.onsets_ms);
    // Heard again at the first countdown step after the pause, and from
    // there on one chain: a pair's first blip, then the designed gaps.
    EXPECT_GT(after.front(), run.resumed_ms - DUMP_EVERY_MS);
    EXPECT_LT(after.front(), run.resumed_ms + BETWEEN_PAIRS_MS + ONSET_SLACK_MS);
    expect_designed_rhythm(after, "after the pause");
}

INSTANTIATE_TEST_SUITE_P(EveryTickOfTheBlipCycle, WarningAfterAPause, ::testing::Range(0, 23),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "TicksAfterAPairsFirstBlip" + std::to_string(info.param);
                         });

// A refused pick late in a crowded stage. The inputs below come one in a
// tick, at moments planned with a model of the tick table: in the game
// before the restart replaced the chain, they left seven warning chains
// beside the title wait's row, the countdown and the bonus timer at 5 s
// left, so the table was full, the refusal could not schedule the removal
// of its message, and "No Way  !" stayed on the message line. Now the
// message goes 1.5 s after the pick.
enum class Input : uint8_t { pause, no_joker, mark_bonus_partner, take_bonus, mark_for_refusal, refused_pick };

struct PlannedInput {
    int tick;  // game ticks after the warning's first blip
    Input what;
};

constexpr PlannedInput CROWDED_LAST_SECONDS[] =
    {
        {71, Input::pause},         {116, Input::no_joker},         {143, Input::pause},
        {145, Input::no_joker},     {187, Input::no_joker},         {194, Input::mark_bonus_partner},
        {199, Input::take_bonus},  // the last tick before the bonus stone goes out
        {215, Input::pause},        {216, Input::no_joker},         {259, Input::no_joker},
        {286, Input::pause},        {287, Input::no_joker},         {331, Input::no_joker},
        {359, Input::pause},        {402, Input::mark_for_refusal}, {431, Input::pause},
        {432, Input::refused_pick},
};

// The pause and the removal of a pair stop the scheduler's clock while the
// PIT goes on; so many of its ticks pass uncounted (a pause held as
// TimedScript::pause holds it; the removal of the bonus pair, its route's
// dots included), and the later inputs move on by as much.
constexpr int PAUSE_UNCOUNTED_TICKS = 125;
constexpr int PAIR_REMOVAL_UNCOUNTED_TICKS = 5;
constexpr int COUNTDOWN_TICKS = 18;
constexpr int MESSAGE_TICKS = 27;

// Both jokers are used early, so that Backspace is refused with "No Joker".
TimedScript to_the_stage_without_jokers()
{
    TimedScript script = to_the_first_stage();
    script.wait(3500);
    for (const CellIndex cell : {make_cell(2, 2, 2), make_cell(2, 2, 3)}) {
        script.key("Backspace");
        script.wait(300);
        script.click(cell);
        script.wait(2000);
    }
    return script;
}

// While the last bonus stone of the stage flashes.
constexpr double BONUS_FLASHING_MS = 190000;

struct Pair {
    CellIndex first = NO_CELL;
    CellIndex second = NO_CELL;
};

// A stone of the bonus stone's kind that the route joins to it.
CellIndex bonus_partner(const GameView& view)
{
    PathList path{};
    const auto bonus = static_cast<CellIndex>(view.bonus_cell);
    for (CellIndex c = 0; c < CELLS; ++c)
        if (c != bonus && view.board[c] == view.board[bonus] && is_topmost(view.board, c) &&
            try_connect(view.board, c, bonus, path, static_cast<uint16_t>(view.game_mode)) >= 0)
            return c;
    return NO_CELL;
}

// The stage left alone from `prefix`: where the warning first sounds, and
// the board while the last bonus stone flashes, with a partner for it.
struct BonusProbe {
    double first_warning_ms = 0;
    GameView flashing;
    CellIndex partner = NO_CELL;
};

BonusProbe probe_the_bonus(const TimedScript& prefix)
{
    TimedScript script = prefix;
    script.wait_until(BONUS_FLASHING_MS);
    script.line("state probe.json");
    const auto dir = test_directory();
    const std::vector<double> onsets = onsets_of(script, dir);
    BonusProbe probe;
    probe.flashing = parse_state(read_text_file(dir / "probe.json"));
    EXPECT_FALSE(onsets.empty()) << "the warning never sounded";
    EXPECT_TRUE(probe.flashing.valid);
    EXPECT_NE(probe.flashing.bonus_cell, NO_CELL) << "no bonus stone flashes";
    if (onsets.empty() || !probe.flashing.valid || probe.flashing.bonus_cell == NO_CELL)
        return probe;
    probe.first_warning_ms = onsets.front();
    probe.partner = bonus_partner(probe.flashing);
    return probe;
}

// Two open stones of one kind that no route joins: a pick of the second
// with the first marked is refused with "No Way  !".
Pair refused_pair(const Board& board, uint16_t game_mode)
{
    PathList path{};
    for (CellIndex a = 0; a < CELLS; ++a)
        for (CellIndex b = static_cast<CellIndex>(a + 1); b < CELLS; ++b)
            if (board[a] == board[b] && is_topmost(board, a) && is_topmost(board, b) &&
                try_connect(board, a, b, path, game_mode) == ROUTE_NONE)
                return {a, b};
    return {};
}

// The pixels of the message line.
std::vector<uint8_t> message_line(const std::filesystem::path& png)
{
    PngImage image;
    std::string error;
    EXPECT_TRUE(read_png(png.c_str(), image, error)) << error;
    const size_t bytes = image.indexed ? 1 : 3;
    std::vector<uint8_t> line;
    for (size_t y = MESSAGE_LINE_Y1; y <= MESSAGE_LINE_Y2 && y < image.height; ++y)
        for (size_t x = MESSAGE_LINE_X1; x <= MESSAGE_LINE_X2 && x < image.width; ++x)
            for (size_t i = 0; i < bytes; ++i)
                line.push_back(image.pixels[(y * image.width + x) * bytes + i]);
    return line;
}

TEST(RefusedPickAfterManyPausesAndMessages, ClearsItsMessageAfterOneAndAHalfSeconds)
{
    const TimedScript prefix = to_the_stage_without_jokers();
    const BonusProbe probe = probe_the_bonus(prefix);
    ASSERT_NE(probe.partner, NO_CELL);
    const double first = probe.first_warning_ms;
    const GameView& flashing = probe.flashing;
    const CellIndex partner = probe.partner;
    ASSERT_EQ(flashing.jokers_left, 0);
    Board after_bonus = flashing.board;
    after_bonus[partner] = 0;
    after_bonus[flashing.bonus_cell] = 0;
    const Pair refused = refused_pair(after_bonus, static_cast<uint16_t>(flashing.game_mode));
    ASSERT_NE(refused.first, NO_CELL);

    TimedScript script = prefix;
    int uncounted_ticks = 0;
    std::vector<std::pair<double, int>> restarts;  // when each pause began, and the restart's tick
    double pick_ms = 0;
    for (const PlannedInput& input : CROWDED_LAST_SECONDS) {
        script.wait_until(first + (input.tick + uncounted_ticks) * TICK_MS + INTO_THE_TICK_MS);
        switch (input.what) {
        case Input::pause: {
            // The warning starts again at the first countdown step after it.
            const int restart = (input.tick / COUNTDOWN_TICKS + 1) * COUNTDOWN_TICKS;
            restarts.push_back({script.now_ms, restart + uncounted_ticks + PAUSE_UNCOUNTED_TICKS});
            script.pause();
            uncounted_ticks += PAUSE_UNCOUNTED_TICKS;
            break;
        }
        case Input::no_joker:
            script.key("Backspace");
            break;
        case Input::mark_bonus_partner:
            script.click(partner);
            break;
        case Input::take_bonus:
            script.click(static_cast<CellIndex>(flashing.bonus_cell));
            uncounted_ticks += PAIR_REMOVAL_UNCOUNTED_TICKS;
            break;
        case Input::mark_for_refusal:
            script.click(refused.first);
            break;
        case Input::refused_pick:
            script.line("shot before.png");
            script.line("state before.json");
            pick_ms = script.now_ms;
            script.click(refused.second);
            break;
        }
    }
    script.wait_until(pick_ms + 1000);
    script.line("shot shown.png");
    script.wait_until(pick_ms + MESSAGE_TICKS * TICK_MS + 2 * TICK_MS);
    script.line("shot cleared.png");
    script.line("state cleared.json");
    const auto dir = test_directory();
    const std::vector<double> onsets = onsets_of(script, dir);

    // The inputs landed in their ticks: each pause's restart sounds where
    // the plan puts it (its first blip, or the second where a refusal's
    // louder note hides the first).
    for (const auto& [pause_ms, restart_tick] : restarts) {
        const auto heard = std::upper_bound(onsets.begin(), onsets.end(), pause_ms);
        ASSERT_NE(heard, onsets.end());
        const double ticks = (*heard - first) / TICK_MS - restart_tick;
        EXPECT_TRUE(std::abs(ticks) < 0.3 || std::abs(ticks - 5) < 0.3)
            << "the restart after the pause at " << pause_ms << " ms came " << ticks
            << " ticks off the plan: a blip of the old chain sounded after the pause, or the pause or the pair's"
               " removal leaves another number of ticks uncounted now";
    }

    const GameView before = parse_state(read_text_file(dir / "before.json"));
    const GameView cleared = parse_state(read_text_file(dir / "cleared.json"));
    ASSERT_EQ(before.screen, "play");
    EXPECT_EQ(before.time_left, 5) << "the pick comes with 5 s left";
    EXPECT_EQ(before.marked_cell, refused.first);
    EXPECT_EQ(before.remaining_stones, flashing.remaining_stones - 2) << "the bonus stone was taken";
    EXPECT_EQ(cleared.screen, "play");
    EXPECT_EQ(cleared.marked_cell, NO_CELL);
    EXPECT_EQ(cleared.remaining_stones, before.remaining_stones) << "the pick was refused";

    const std::vector<uint8_t> empty_line = message_line(dir / "before.png");
    EXPECT_NE(message_line(dir / "shown.png"), empty_line) << "the refusal's message is on the line";
    EXPECT_EQ(message_line(dir / "cleared.png"), empty_line) << "and 1.5 s later it is gone";
}

// The bonus stone taken while the warning sounds puts the time back above
// 20 s; the warning sounds on, as without the bonus. A pause then turns it
// off, and it starts again only when the time drops below 20 once more, as
// at the start of a stage: in one chain, heard from the countdown step that
// shows 19.
TEST(WarningAfterAPauseAboveTwentySeconds, StaysOffUntilTheTimeIsBelowTwentyAgain)
{
    TimedScript prefix = to_the_first_stage();
    prefix.wait(3500);
    const BonusProbe probe = probe_the_bonus(prefix);
    ASSERT_NE(probe.partner, NO_CELL);
    const double first = probe.first_warning_ms;
    const GameView& flashing = probe.flashing;
    const CellIndex partner = probe.partner;

    TimedScript script = prefix;
    script.wait_until(first + 3 * CYCLE_MS);
    script.click(partner);
    script.wait(500);
    script.click(static_cast<CellIndex>(flashing.bonus_cell));
    script.wait(1000);
    script.line("state taken.json");
    script.wait(2500);
    const double pause_key_ms = script.now_ms;
    script.pause();
    std::vector<double> dump_ms;
    for (int i = 0; i < 2 * DUMPS; ++i) {
        script.wait(DUMP_EVERY_MS);
        script.line("state dump" + std::to_string(i) + ".json");
        dump_ms.push_back(script.now_ms);
    }
    const auto dir = test_directory();
    const std::vector<double> onsets = onsets_of(script, dir);

    const GameView taken = parse_state(read_text_file(dir / "taken.json"));
    ASSERT_GE(taken.time_left, 21) << "the bonus stone's 10 s put the time back above 20";
    double resumed_ms = -1;
    double below_twenty_ms = -1;
    for (int i = 0; i < 2 * DUMPS && below_twenty_ms < 0; ++i) {
        const std::string json = read_text_file(dir / ("dump" + std::to_string(i) + ".json"));
        if (resumed_ms < 0 && json_member(json, "stage_running") == 1)
            resumed_ms = dump_ms[i];
        if (resumed_ms >= 0 && json_member(json, "time_left") < 20)
            below_twenty_ms = dump_ms[i];
    }
    ASSERT_GT(resumed_ms, pause_key_ms + PAUSE_HELD_MS) << "the pause ended";
    ASSERT_GT(below_twenty_ms, resumed_ms + BETWEEN_PAIRS_MS) << "the time went below 20 well after the pause";

    std::vector<double> before;
    std::vector<double> after;
    for (double onset : onsets)
        (onset < pause_key_ms ? before : after).push_back(onset);
    // With the time above 20 again the warning went on until the pause.
    ASSERT_FALSE(before.empty());
    EXPECT_GT(before.back(), pause_key_ms - CYCLE_MS) << gaps_text(onsets);
    ASSERT_GE(after.size(), 10u) << gaps_text(onsets);
    EXPECT_GT(after.front(), below_twenty_ms - DUMP_EVERY_MS - ONSET_SLACK_MS)
        << "silent from the pause until the time is below 20";
    EXPECT_LT(after.front(), below_twenty_ms + ONSET_SLACK_MS);
    expect_designed_rhythm(after, "after the pause");
}

}  // namespace
