// Clicks as a touchpad and a touch screen give them, in-process: a press
// and its release in one batch, and a finger's tap at a stone's place. In
// the window (SDL's offscreen driver) they come as SDL's events; headless
// they are given to the host input policy that every real-time host shares,
// pumped by a backend of the test's. Both mark the stone in a stage of
// Game A; the tap also puts the pointer where it touched.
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
#include "gfx/geometry.h"
#include "gfx/screen.h"
#include "pc/host.h"
#include "pc/input_policy.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/window/sdl_backend.h"
#include "pc/window/window.h"
#include "rules/game_state.h"
#include "scores/highscore_table.h"
#include "tests/support/case_name.h"
#include "tests/support/exe_runner.h"
#include "tests/support/scripted_window_game.h"
#include "tests/support/window_readback.h"

namespace {

enum class Click { quick_mouse_click, finger_tap };
enum class Host { window, headless };
struct ClickCase {
    Host host;
    Click click;
};

struct Look {
    Screen screen;
    CellIndex marked_cell;
    int pointer_x;  // the driver's position, screen pixels
    int pointer_y;
};

ClickCase the_case{};
CellIndex aimed_at = NO_CELL;
std::vector<Look> looks;

void push(SDL_Event event)
{
    SDL_PushEvent(&event);
}

// The first stone that can be picked: the topmost one at a position.
CellIndex first_pickable()
{
    for (int position = 0; position < CELLS_PER_LAYER; ++position) {
        const CellIndex cell = topmost_stone(game.board, position);
        if (cell != NO_CELL)
            return cell;
    }
    return NO_CELL;
}

// The click, given between two `state` lines: everything in one batch, as
// SDL hands a touchpad's tap over.
void click_at(CellIndex cell)
{
    const int x = board_x + cell_column(cell) * cell_w + cell_w / 2;
    const int y = board_y + cell_row(cell) * cell_h + cell_h / 2;
    if (the_case.host == Host::headless) {
        if (the_case.click == Click::quick_mouse_click) {
            host_mouse_position(x, y);
            input_policy_mouse_button(0, true);
            input_policy_mouse_button(0, false);
        } else {
            input_policy_touch_down(7, x, y);
            input_policy_touch_up(7, x, y);
        }
        return;
    }
    const Uint32 window_id = SDL_GetWindowID(the_window());
    if (the_case.click == Click::quick_mouse_click) {
        host_mouse_position(x, y);  // the hand brought the pointer there
        SDL_Event button{};
        button.button.windowID = window_id;
        button.button.button = SDL_BUTTON_LEFT;
        button.type = button.button.type = SDL_MOUSEBUTTONDOWN;
        button.button.state = SDL_PRESSED;
        push(button);
        button.type = button.button.type = SDL_MOUSEBUTTONUP;
        button.button.state = SDL_RELEASED;
        push(button);
        return;
    }
    int window_w = 0, window_h = 0, out_w = 0, out_h = 0;
    SDL_Rect frame{};
    ASSERT_TRUE(window_video_scale(window_w, window_h, out_w, out_h, frame));
    SDL_Event finger{};
    finger.tfinger.windowID = window_id;
    finger.tfinger.fingerId = 7;
    finger.tfinger.x = static_cast<float>((frame.x + (x + 0.5) * frame.w / 320.0) / out_w);
    finger.tfinger.y = static_cast<float>((frame.y + (y + 0.5) * frame.h / 200.0) / out_h);
    finger.type = finger.tfinger.type = SDL_FINGERDOWN;
    push(finger);
    finger.type = finger.tfinger.type = SDL_FINGERUP;
    push(finger);
}

void look_and_click(std::FILE*)
{
    MouseRegs regs{3, 0, 0, 0};
    pc_int33(regs);
    looks.push_back({game.screen, game.marked_cell, regs.cx / 2, regs.dx});
    if (looks.size() == 1) {
        aimed_at = first_pickable();
        if (aimed_at != NO_CELL)
            click_at(aimed_at);
    }
}

void script_ran_out()
{
    std::fprintf(stderr, "the script ended while the game still waited (%zu looks)\n", looks.size());
    std::fflush(stderr);
    std::_Exit(1);
}

// The headless machine's timing, the policy pumped at each idle.
uint64_t policy_wait(uint64_t, uint64_t deadline_us)
{
    return deadline_us;
}
void policy_present(const uint8_t*, const uint8_t*) {}
void policy_close() {}
constexpr Backend POLICY_BACKEND{policy_wait, input_policy_pump, policy_present, nullptr, policy_close};

class WindowClickTest : public ::testing::TestWithParam<ClickCase> {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        dir_ = test_directory();
        looks.clear();
        aimed_at = NO_CELL;
        the_case = GetParam();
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

    // Game A from the script, in the window or headless through the policy.
    void play(const std::string& script)
    {
        ScriptedWindowGame setup;
        setup.dir = dir_;
        setup.state_writer = look_and_click;
        setup.ran_out = script_ran_out;
        setup.headless = the_case.host == Host::headless;
        if (setup.headless)
            setup.after_start = [] {
                input_policy_reset();
                machine_set_backend_for_test(&POLICY_BACKEND);
            };
        ASSERT_TRUE(play_scripted_window_game(setup, script, started_));
    }

    std::filesystem::path dir_;
    bool started_ = false;
};

TEST_P(WindowClickTest, AClickGivenAllAtOnceMarksTheStone)
{
    play("wait 2500\nstate look\nwait 600\nstate look\nkey F10\nwait 2500\nkey Space\nwait 2500\nkey Space\n");
    ASSERT_EQ(looks.size(), 2u);
    ASSERT_NE(aimed_at, NO_CELL);
    EXPECT_STREQ(screen_name(looks[0].screen), screen_name(Screen::play));
    EXPECT_EQ(looks[0].marked_cell, NO_CELL);
    EXPECT_EQ(looks[1].marked_cell, aimed_at);
    // The pointer is on the stone (a tap put it there).
    EXPECT_EQ((looks[1].pointer_x - board_x) / cell_w, cell_column(aimed_at));
    EXPECT_EQ((looks[1].pointer_y - board_y) / cell_h, cell_row(aimed_at));
}

INSTANTIATE_TEST_SUITE_P(Clicks, WindowClickTest,
                         ::testing::Values(ClickCase{Host::window, Click::quick_mouse_click},
                                           ClickCase{Host::window, Click::finger_tap},
                                           ClickCase{Host::headless, Click::quick_mouse_click},
                                           ClickCase{Host::headless, Click::finger_tap}),
                         [](const ::testing::TestParamInfo<ClickCase>& info) {
                             return std::string(info.param.host == Host::window ? "Window" : "Headless") +
                                 (info.param.click == Click::quick_mouse_click ? "QuickMouseClick" : "FingerTap");
                         });

}  // namespace
