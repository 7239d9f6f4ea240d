// Game A played from a script in the window, as start-up leaves the machine
// for a game, for the tests that watch it through the script's `state`
// lines. A test may put its own backend in after the machine starts
// (headless with a host policy, say) and prepare the window before the game.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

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

struct ScriptedWindowGame {
    std::filesystem::path dir;           // the script and the highscore file go here
    StateWriter state_writer = nullptr;  // each `state` line of the script calls it
    CloseHandler ran_out = nullptr;      // the script ended while the game still waited
    bool headless = false;
    std::function<void()> after_start;  // once the machine is up
    std::function<void()> before_game;  // just before the game starts
};

// Runs the game to the script's end (it ends with 20 s more and a quit);
// false when the machine did not start. `started` is set once it has, for
// the test's tear-down.
inline bool play_scripted_window_game(const ScriptedWindowGame& setup, const std::string& script, bool& started)
{
    const std::string script_path = (setup.dir / "script.txt").string();
    const std::string hsc_path = (setup.dir / "dorvane.hsc").string();
    std::ofstream(script_path) << script << "wait 20000\nquit\n";
    host_options = HostOptions{};
    highscore_set_file(hsc_path.c_str());
    HostOptions options = host_options;
    options.headless = setup.headless;
    if (!options.headless)
        options.open_backend = sdl_backend_open;
    options.script_path = script_path.c_str();
    if (!host_start(options))
        return false;
    if (setup.after_start)
        setup.after_start();
    machine_set_test_mode();
    started = true;
    pc_set_close_handler(setup.ran_out);
    host_set_state_writer(setup.state_writer);
    game = GameState{};
    tick_install();
    enter_graphics_mode();
    palette_black();
    mouse_reset();
    mouse_set_handler(BUTTON_EVENTS, nullptr);
    builtin_highscores(highscores);
    if (setup.before_game)
        setup.before_game();
    game.game_mode = 0;
    run_game();
    return true;
}
