// The soak: a random player (a PRNG of its own) drives the headless game
// through every screen with keys of every kind, mouse moves and clicks, the
// joystick, Alt-S, P and F10, and a close at the end, while the game's state
// is checked at every step:
//   - in an ordinary stage, remaining_stones equals the stones on the board
//     (a removal in progress may hold them apart for a moment);
//   - the score stays within 0..99999;
//   - the tick table never holds more than ten rows, and no pause of the
//     scheduler, no hidden pointer is left standing during play;
//   - every run ends through the orderly shutdown with exit code 0.
// In-process runs (forked children, so that the game's own exit ends only
// the child) check the state; the executable, fed random scripts, checks the
// exit. The suite runs a few virtual minutes; tests/soak/run.sh HOURS the
// long soak (DORVANE_SOAK_MINUTES).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "devices/tick_scheduler.h"
#include "flow/startup.h"
#include "gfx/pointer.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "rules/board.h"
#include "rules/game_state.h"
#include "tests/support/exe_runner.h"
#include "tests/support/game_player.h"

namespace {

constexpr uint64_t US_PER_MS = 1000;
constexpr uint64_t US_PER_MINUTE = 60 * 1000 * US_PER_MS;
// How long a removal, a pause of the scheduler or a hidden pointer may hold
// during play before it counts as left standing.
constexpr uint64_t TRANSIENT_LIMIT_US = 5 * 1000 * US_PER_MS;
constexpr uint64_t RUN_LIMIT_US = 40 * US_PER_MINUTE;  // one run; then the window closes

uint64_t soak_minutes()
{
    const char* text = std::getenv("DORVANE_SOAK_MINUTES");
    const uint64_t minutes = text ? std::strtoull(text, nullptr, 10) : 0;
    return minutes > 0 ? minutes : 30;
}

// What a run tells the parent, through a file (the child ends in the game's exit).
struct RunReport {
    uint64_t virtual_us = 0;
    uint64_t steps = 0;
    uint64_t inputs = 0;
    uint32_t screens_seen = 0;  // bit per Screen
    int32_t best_score = 0;
    int16_t best_stage = 0;
    char violation[200] = "";
};

constexpr const char* KEYS[] = {
    "F1",  "F2",    "F3",    "F4",        "F5",     "F6",    "F7",    "F8",    "F9",     "F10",        "F11",
    "F12", "Enter", "Space", "Backspace", "Escape", "Up",    "Down",  "Left",  "Right",  "Tab",        "Home",
    "End", "PgUp",  "PgDn",  "Insert",    "Delete", "Alt-S", "Alt-A", "Alt-Z", "Ctrl-C", "Ctrl-Break", "p",
    "P",   "S",     "s",     "A",         "z",      "0",     "9",     "-",     "!",      "'",
};

class RandomPlayer {
public:
    RandomPlayer(uint32_t seed, uint64_t limit_us) : rng_(seed), limit_us_(limit_us) {}

    uint64_t next_us() const { return done_ ? NEVER_US : next_us_; }

    void act(uint64_t now_us)
    {
        ++report.steps;
        check(now_us);
        if (report.violation[0]) {
            // Stop the run where it went wrong; the parent reports it.
            write_report();
            std::_Exit(3);
        }
        if (now_us >= limit_us_) {
            host_request_close();
            ++report.inputs;
            done_ = true;
            return;
        }
        if (release_button_ >= 0) {
            host_mouse_button(release_button_, false);
            release_button_ = -1;
        } else {
            random_input();
        }
        next_us_ = (now_us / US_PER_MS + pick(10, 400)) * US_PER_MS;
    }

    RunReport report;
    const char* report_path = nullptr;

    void write_report()
    {
        if (std::FILE* out = std::fopen(report_path, "wb")) {
            std::fwrite(&report, sizeof report, 1, out);
            std::fclose(out);
        }
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    void violated(uint64_t now_us, const char* what)
    {
        std::snprintf(report.violation, sizeof report.violation, "%s (screen %s, stage %d, at %llu ms)", what,
                      screen_name(game.screen), game.stage, static_cast<unsigned long long>(now_us / US_PER_MS));
    }

    // A condition that may hold for a moment but not for long.
    static bool held_too_long(bool now_true, uint64_t& since_us, uint64_t now_us)
    {
        if (!now_true) {
            since_us = 0;
            return false;
        }
        if (since_us == 0)
            since_us = now_us;
        return now_us - since_us > TRANSIENT_LIMIT_US;
    }

    void check(uint64_t now_us)
    {
        report.virtual_us = now_us;
        report.screens_seen |= 1u << static_cast<unsigned>(game.screen);
        report.best_score = std::max(report.best_score, game.score);
        report.best_stage = std::max(report.best_stage, game.stage);
        if (game.score < 0 || game.score > 99999)
            return violated(now_us, "the score left 0..99999");
        if (tick_entry_count() > 10)
            return violated(now_us, "the tick table holds more than ten rows");
        const bool playing = game.screen == Screen::play || game.screen == Screen::memory;
        const bool ordinary = game.screen == Screen::play && !game.memory_stage;
        if (held_too_long(ordinary && game.remaining_stones != count_stones(game.board), stones_since_, now_us))
            return violated(now_us, "remaining_stones differs from the stones on the board");
        if (held_too_long(playing && tick_paused(), paused_since_, now_us))
            return violated(now_us, "the tick scheduler was left paused during play");
        if (held_too_long(playing && game.mouse_present && !pointer_visible, hidden_since_, now_us))
            return violated(now_us, "the pointer was left hidden during play");
    }

    void random_input()
    {
        ++report.inputs;
        const int what = pick(0, 99);
        const bool playing = game.screen == Screen::play || game.screen == Screen::memory;
        if (playing && what < 35) {
            // Mostly sensible moves, so that stages end and later screens come.
            const JoinablePair pair = game.memory_stage ? player::memory_pair(game.board)
                                                        : player::removable_pair(game.board, game.game_mode);
            const CellIndex cell = game.marked_cell == pair.first ? pair.second : pair.first;
            if (cell != NO_CELL) {
                host_mouse_position(player::cell_x(cell), player::cell_y(cell));
                if (pick(0, 3) == 0) {
                    player::press("Space");
                } else {
                    host_mouse_button(0, true);
                    release_button_ = 0;
                }
                return;
            }
        }
        if (what < 55) {
            const char* key = KEYS[pick(0, static_cast<int>(std::size(KEYS)) - 1)];
            // Leaving the menu ends the run early: rarely.
            if ((std::string_view(key) == "F10" && game.screen == Screen::menu) && pick(0, 20) != 0)
                key = "F1";
            player::press(key);
        } else if (what < 70) {
            host_mouse_position(pick(-20, 340), pick(-20, 220));
        } else if (what < 78) {
            host_mouse_motion(pick(-40, 40), pick(-40, 40));
        } else if (what < 88) {
            const int button = pick(0, 2);
            host_mouse_button(button, true);
            release_button_ = button;
        } else if (what < 94) {
            host_joystick_stick(pick(-1000, 1000), pick(-1000, 1000));
        } else if (what < 98) {
            host_joystick_button(pick(1, 2), pick(0, 1) != 0);
        } else {
            host_joystick_stick(0, 0);
            host_joystick_button(1, false);
            host_joystick_button(2, false);
        }
    }

    std::mt19937 rng_;
    uint64_t limit_us_;
    uint64_t next_us_ = 0;
    bool done_ = false;
    int release_button_ = -1;
    uint64_t stones_since_ = 0;
    uint64_t paused_since_ = 0;
    uint64_t hidden_since_ = 0;
};

RandomPlayer* soak_player = nullptr;
uint64_t soak_next()
{
    return soak_player->next_us();
}
void soak_run(uint64_t now_us)
{
    soak_player->act(now_us);
}

// One run of the game in a child; returns its exit status and its report.
int run_once(uint32_t seed, uint64_t limit_us, const std::string& report_path, RunReport& report)
{
    std::remove(report_path.c_str());
    const pid_t child = ::fork();
    if (child == 0) {
        static char program[] = "dorvane";
        static char adlib[] = "ADLIB";
        static char* argv_fm[] = {program, adlib, nullptr};
        static char* argv_plain[] = {program, nullptr};
        static std::string hsc;
        hsc = report_path + ".hsc";
        HostOptions options;
        options.headless = true;
        options.seed_given = true;
        options.seed = static_cast<uint16_t>(seed);
        options.hsc_path = hsc.c_str();
        options.joystick = seed % 3 == 0;
        options.no_mouse = seed % 7 == 3;
        const bool fm = seed % 2 == 1;
        options.game_argc = fm ? 2 : 1;
        options.game_argv = fm ? argv_fm : argv_plain;
        host_options = options;
        soak_player = new RandomPlayer(seed, limit_us);
        soak_player->report_path = report_path.c_str();
        // The game's exit ends the child: the report is written on the way out.
        std::atexit([] { soak_player->write_report(); });
        machine_set_input_source_for_test(soak_next, soak_run);
        dorvane_main(host_options);
        std::_Exit(4);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    report = RunReport{};
    if (std::FILE* in = std::fopen(report_path.c_str(), "rb")) {
        if (std::fread(&report, sizeof report, 1, in) != 1)
            report = RunReport{};
        std::fclose(in);
    }
    std::remove((report_path + ".hsc").c_str());
    return status;
}

TEST(Soak, ARandomPlayerKeepsTheGameSoundThroughEveryScreen)
{
    const uint64_t target_us = soak_minutes() * US_PER_MINUTE;
    const std::string report_path = (test_directory() / "report.bin").string();
    uint64_t total_us = 0, steps = 0, inputs = 0;
    uint32_t screens = 0;
    int32_t best_score = 0;
    int16_t best_stage = 0;
    int runs = 0;
    for (uint32_t seed = 1; total_us < target_us; ++seed) {
        RunReport report;
        const uint64_t limit_us = std::min(RUN_LIMIT_US, target_us - total_us + 1000 * US_PER_MS);
        const int status = run_once(seed, limit_us, report_path, report);
        ++runs;
        ASSERT_EQ(report.violation[0], '\0') << "seed " << seed << ": " << report.violation;
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "seed " << seed << ": the run did not end through the shutdown (status " << status << ")";
        ASSERT_GT(report.steps, 0u) << "seed " << seed;
        total_us += report.virtual_us;
        steps += report.steps;
        inputs += report.inputs;
        screens |= report.screens_seen;
        best_score = std::max(best_score, report.best_score);
        best_stage = std::max(best_stage, report.best_stage);
    }
    std::printf(
        "soak: %d runs, %.2f virtual hours, %llu steps, %llu inputs, best score %d, best stage %d, "
        "screens seen 0x%x\n",
        runs, static_cast<double>(total_us) / (60.0 * US_PER_MINUTE), static_cast<unsigned long long>(steps),
        static_cast<unsigned long long>(inputs), best_score, best_stage, screens);
    // The player must have been everywhere a game goes.
    for (const Screen screen : {Screen::title, Screen::menu, Screen::play, Screen::pause, Screen::highscores,
                                Screen::instructions, Screen::stage_completed})
        EXPECT_TRUE(screens & (1u << static_cast<unsigned>(screen))) << screen_name(screen) << " never seen";
}

// The executable with random scripts: whatever comes, it ends through the
// shutdown with exit code 0 and nothing on stderr.
TEST(Soak, TheExecutableEndsCleanlyAfterRandomScripts)
{
    const std::filesystem::path dir = test_directory();
    std::mt19937 rng(20261222);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    for (int run = 0; run < 6; ++run) {
        std::ostringstream script;
        for (int line = 0; line < 400; ++line) {
            const int what = pick(0, 9);
            if (what < 4)
                script << "key " << KEYS[pick(0, static_cast<int>(std::size(KEYS)) - 1)] << "\n";
            else if (what < 6)
                script << "wait " << pick(1, 3000) << "\n";
            else if (what == 6)
                script << "mouse " << pick(0, 319) << " " << pick(0, 199) << "\nclick "
                       << (pick(0, 1) ? "left" : "right") << "\n";
            else if (what == 7)
                script << "joy " << pick(-1000, 1000) << " " << pick(-1000, 1000) << "\n";
            else if (what == 8)
                script << "joybutton " << pick(1, 2) << (pick(0, 1) ? " down" : " up") << "\n";
            else
                script << "type " << static_cast<char>('A' + pick(0, 25)) << "\n";
        }
        script << (run % 2 ? "quit\n" : "wait 100\n");
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string args = std::string(run % 3 == 0 ? "--joystick " : "") + (run % 2 ? "ADLIB" : "") +
            " --seed " + std::to_string(run);
        const ExeResult result = run_dorvane(dir, args, script.str());
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "");
    }
}

}  // namespace
