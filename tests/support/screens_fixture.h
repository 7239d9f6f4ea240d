// The full-screen screens run in-process on a fresh headless machine, with
// input from a script that plays while the screen waits, as a player's would.
// A script's `state` line records what the player sees at that moment (the
// screen, the frame buffer, the score and the table) instead of writing JSON.
//
// What a screen shows is checked against a reference drawn on the same
// machine afterwards: the screen's picture with the expected texts drawn on
// it by draw_text, compared region by region.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devices/mouse.h"
#include "devices/tick_scheduler.h"
#include "gfx/geometry.h"
#include "gfx/screen.h"
#include "gfx/sprite.h"
#include "gfx/text.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "rules/game_state.h"
#include "scores/highscore_table.h"
#include "tests/support/exe_runner.h"

struct ScreenCapture {
    Screen screen;
    std::vector<uint8_t> frame;
    int32_t score;
    HighscoreTable table;
    bool hsc_file_present;
    std::string hsc_file;  // its bytes
};

// What the `state` lines saw, in order.
inline std::vector<ScreenCapture> captures;
// The highscore file of the running test; `state` removes it after looking,
// so that a second save shows as a second file.
inline std::filesystem::path capture_hsc_path;

inline void capture_screen(std::FILE*)
{
    std::error_code error;
    const bool present = std::filesystem::exists(capture_hsc_path, error);
    captures.push_back({game.screen,
                        {pc_frame_buffer(), pc_frame_buffer() + SCREEN_BYTES},
                        game.score,
                        highscores,
                        present,
                        present ? read_text_file(capture_hsc_path) : std::string{}});
    std::filesystem::remove(capture_hsc_path, error);
}

// A screen still waited when the script had nothing more to give: the
// screen wants more input than the test expected it to.
inline void script_ran_out()
{
    std::fprintf(stderr, "the script ended while a screen still waited for input (%zu states seen, screen %s)\n",
                 captures.size(), screen_name(game.screen));
    std::fflush(stderr);
    std::_Exit(1);
}

// Text at a position, for references.
struct PlacedText {
    int16_t x;
    int16_t y;
    std::string text;
    bool initial = false;  // draw_initial with the first character after it
};

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = test_directory();
        hsc_path = (dir / "dorvane.hsc").string();
        capture_hsc_path = hsc_path;
        captures.clear();
    }
    void TearDown() override
    {
        if (started) {
            pc_set_close_handler(nullptr);
            tick_clear();
            tick_uninstall();
            machine_shutdown_for_test();
        }
    }

    // The machine as start-up leaves it for the screens: graphics mode with a
    // black palette, the tick handler, the mouse reporting button events,
    // the built-in table, a fresh game. The script gets a long tail, so that
    // it ends (and script_ran_out fires) only if a screen waits for ever.
    void start(const std::string& script, bool joystick = false)
    {
        script_path = (dir / "script.txt").string();
        std::ofstream(script_path) << script << "wait 120000\n";
        host_options = HostOptions{};
        host_options.headless = true;
        host_options.script_path = nullptr;
        highscore_set_file(hsc_path.c_str());
        host_options.joystick = joystick;
        HostOptions options = host_options;
        options.script_path = script_path.c_str();
        ASSERT_TRUE(machine_start_for_test(options));
        started = true;
        pc_set_close_handler(script_ran_out);
        host_set_state_writer(capture_screen);
        game = GameState{};
        game.music_on = 1;
        tick_install();
        enter_graphics_mode();
        palette_black();
        mouse_reset();
        mouse_set_handler(BUTTON_EVENTS, nullptr);
        builtin_highscores(highscores);
    }

    // A `state` line, after the time a screen takes to fade out, draw and
    // fade in again (a click before its wait begins would be lost in the
    // fade); the file name is not used.
    std::string look() const { return "wait 4000\nstate " + (dir / "state.json").string() + "\n"; }

    std::filesystem::path dir;
    std::string hsc_path;
    std::string script_path;
    bool started = false;
};

// The picture with the texts drawn on it, as the frame buffer holds it;
// the big initial first when its x is given (its y is the headline's 46).
inline std::vector<uint8_t> reference(void (*show)(), const std::vector<PlacedText>& texts, int16_t big_initial_x = -1)
{
    show();
    if (big_initial_x >= 0)
        draw_big_initial(big_initial_x, 46);
    for (const PlacedText& t : texts) {
        draw_text(t.x, t.y, t.text.c_str());
        if (t.initial)
            draw_initial(t.x, t.y, t.text[0]);
    }
    return {pc_frame_buffer(), pc_frame_buffer() + SCREEN_BYTES};
}

// Pixels of the rectangle (both ends included) that differ, with the first
// difference named, so that a failure says where the screens part.
inline ::testing::AssertionResult same_region(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected,
                                              int x1, int y1, int x2, int y2)
{
    int differing = 0;
    int first_x = -1;
    int first_y = -1;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (actual[y * SCREEN_WIDTH + x] != expected[y * SCREEN_WIDTH + x]) {
                if (differing++ == 0) {
                    first_x = x;
                    first_y = y;
                }
            }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels of (" << x1 << ", " << y1 << ")-(" << x2 << ", " << y2
                                         << ") differ, the first at (" << first_x << ", " << first_y << ")";
}

inline ::testing::AssertionResult same_frame(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected)
{
    return same_region(actual, expected, 0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
}
