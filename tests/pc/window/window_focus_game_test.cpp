// The game in the window (SDL's offscreen driver), in-process: a game of
// Game A runs its first stage while the window loses and regains the focus.
// The script plays in real time; each of its `state` lines records what the
// player sees and then does to the window what the test's table says, as a
// window manager would (focus lost or gained, pointer over the window).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devices/mouse.h"
#include "devices/tick_scheduler.h"
#include "flow/startup.h"
#include "gfx/screen.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/window/sdl_backend.h"
#include "rules/game_state.h"
#include "scores/highscore_table.h"
#include "tests/support/exe_runner.h"
#include "tests/support/scripted_window_game.h"
#include "tests/support/window_readback.h"

namespace {

enum class WindowChange { none, focus_lost, focus_regained };

struct Look {
    Screen screen;
    bool captured;
    int16_t time_left;
};

std::vector<WindowChange> changes;  // what follows each `state` line
std::vector<Look> looks;

void push_window_event(SDL_WindowEventID what)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    event.window.windowID = SDL_GetWindowID(the_window());
    SDL_PushEvent(&event);
}

// The window as the player has it: focused, the pointer over it.
void focus_and_hover()
{
    push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    push_window_event(SDL_WINDOWEVENT_ENTER);
}

void look_and_change(std::FILE*)
{
    looks.push_back({game.screen, sdl_mouse_captured(), game.time_left});
    const size_t index = looks.size() - 1;
    const WindowChange change = index < changes.size() ? changes[index] : WindowChange::none;
    if (change == WindowChange::focus_lost)
        push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    else if (change == WindowChange::focus_regained)
        focus_and_hover();
}

// A screen still waited when the script was over: more input was wanted
// than the test gave.
void script_ran_out()
{
    std::fprintf(stderr, "the script ended while the game still waited (%zu looks, screen %s)\n", looks.size(),
                 screen_name(game.screen));
    std::fflush(stderr);
    std::_Exit(1);
}

class WindowFocusGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        dir_ = test_directory();
        looks.clear();
        changes.clear();
    }
    void TearDown() override
    {
        if (started_) {
            pc_set_close_handler(nullptr);
            tick_clear();
            tick_uninstall();
            machine_shutdown_for_test();
        }
    }

    // The machine as start-up leaves it for a game, in the window, with the
    // script; the window focused and the pointer over it.
    void play(const std::string& script)
    {
        ScriptedWindowGame setup;
        setup.dir = dir_;
        setup.state_writer = look_and_change;
        setup.ran_out = script_ran_out;
        setup.before_game = focus_and_hover;
        ASSERT_TRUE(play_scripted_window_game(setup, script, started_));
    }

    std::filesystem::path dir_;
    bool started_ = false;
};

// Losing the focus in a stage brings the game's own pause, and the mouse is
// let go; regaining it does not end the pause, nor does losing it again;
// a key does, and the mouse is captured again. On the result screen that
// follows, the focus may go without any effect.
TEST_F(WindowFocusGameTest, ALostFocusPausesTheStageAndOnlyAKeyEndsThePause)
{
    const struct {
        const char* before;  // script lines before the look
        WindowChange after;
        Screen screen;
        bool captured;
        const char* why;
    } steps[] = {
        // The focus goes while the cursor glides and keys typed behind it
        // wait (as a held cursor key's repeats do): the play loop takes one
        // key and throws the rest away, the P included.
        {"wait 2000\nkey Right\nkey Right\nkey Right\n", WindowChange::focus_lost, Screen::play, true,
         "the stage is played"},
        {"wait 2000\n", WindowChange::focus_regained, Screen::pause, false, "the lost focus paused it"},
        {"wait 300\n", WindowChange::focus_lost, Screen::pause, false, "the focus is back: still the pause"},
        {"wait 300\n", WindowChange::focus_regained, Screen::pause, false, "lost again in the pause: no effect"},
        // The way back: a wipe, the board drawn and faded in.
        {"key Space\nwait 3500\n", WindowChange::none, Screen::play, true, "a key ended the pause"},
        {"key F10\nwait 2500\n", WindowChange::focus_lost, Screen::out_of_time, false, "the stage is over"},
        {"wait 300\n", WindowChange::focus_regained, Screen::out_of_time, false, "no P reached the result screen"},
    };
    std::string script;
    for (const auto& s : steps) {
        script += std::string(s.before) + "state look\n";
        changes.push_back(s.after);
    }
    script += "key Space\nwait 2500\nkey Space\n";  // the out-of-time screen, then the highscores
    play(script);
    ASSERT_EQ(looks.size(), std::size(steps));
    for (size_t i = 0; i < looks.size(); ++i) {
        SCOPED_TRACE(steps[i].why);
        EXPECT_STREQ(screen_name(looks[i].screen), screen_name(steps[i].screen));
        EXPECT_EQ(looks[i].captured, steps[i].captured);
    }
    EXPECT_EQ(looks[2].time_left, looks[1].time_left) << "the countdown stands still in the pause";
    EXPECT_FALSE(sdl_mouse_captured()) << "after the game";
}

}  // namespace
