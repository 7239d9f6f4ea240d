// The low-time warning as a player hears it: the first stage of Game A left
// to run out of time on the headless game, with the FM effects on and the
// music switched off in the menu, so that the effects sound alone in the
// --audio-out capture. The warning is a chain of pairs: two blips 5 ticks
// apart (275 ms), then 18 ticks (989 ms) to the next pair. A pause turns it
// off, and the next countdown step starts it again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "pc/backend.h"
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
// there is), so a note starts where a 2 ms window is loud and at least twice
// as loud as the one before. The warning's high note is told from the other
// effects (the refusal's low notes, the joker's) by how often its wave
// crosses zero just after its start.
constexpr double WINDOW_MS = 2;
constexpr int ONSET_LEVEL = 8000;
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
        const bool starts = peak >= ONSET_LEVEL && before * 2 <= peak;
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
// The stage's 200 s run out about 197 s after it starts.
constexpr double PAST_THE_STAGE_END_MS = 215000;

// Where the warning first sounds in the stage left alone: the tests place
// their pauses by it.
double first_warning_ms()
{
    static double first = -1;
    if (first >= 0)
        return first;
    TimedScript script = to_the_first_stage();
    script.wait_until(PAST_THE_STAGE_END_MS);
    script.text += "quit\n";
    const auto dir = test_directory();
    const ExeResult r = run_dorvane(dir, GAME_ARGS, script.text);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::vector<double> onsets = warning_onsets_ms(wav_samples(dir / "sound.wav"));
    EXPECT_FALSE(onsets.empty()) << "the warning never sounded";
    first = onsets.empty() ? 0 : onsets.front();
    return first;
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
// Long enough for the pause picture to be up when the key comes.
constexpr double PAUSE_HELD_MS = 4000;

PausedRun run_with_a_pause_at(double pause_key_ms)
{
    PausedRun run;
    TimedScript script = to_the_first_stage();
    script.wait_until(pause_key_ms);
    run.pause_key_ms = script.now_ms;
    script.key("p");
    script.wait(PAUSE_HELD_MS);
    script.key("Space");
    std::vector<double> dump_ms;
    for (int i = 0; i < DUMPS; ++i) {
        script.wait(DUMP_EVERY_MS);
        script.text += "state dump" + std::to_string(i) + ".json\n";
        dump_ms.push_back(script.now_ms);
    }
    script.wait_until(PAST_THE_STAGE_END_MS);
    script.text += "quit\n";

    const auto dir = test_directory();
    const ExeResult r = run_dorvane(dir, GAME_ARGS, script.text);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    run.onsets_ms = warning_onsets_ms(wav_samples(dir / "sound.wav"));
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
    const double first = first_warning_ms();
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

}  // namespace
