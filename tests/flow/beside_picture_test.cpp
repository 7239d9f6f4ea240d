// Training mode shows on the picture only in the menu's one flash; while it
// lasts it is said beside the picture (the window's title): from F5 in the
// menu through the game it starts and its result screens, until the menu
// comes back (which switches it off).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "flow/startup.h"
#include "gfx/screen.h"
#include "pc/backend.h"
#include "pc/host.h"
#include "rules/game_state.h"
#include "scores/highscore_table.h"
#include "tests/support/exe_runner.h"

namespace {

std::string said_path;

// At each `state` line: the screen and what is said beside it.
void note_what_is_said(std::FILE*)
{
    std::ofstream(said_path, std::ios::app) << screen_name(game.screen) << ": " << machine_beside_picture() << "\n";
}

// The game headless with the script, to its end (exit 0).
[[noreturn]] void play(const std::string& script_path, const std::string& hsc_path)
{
    HostOptions options;
    options.headless = true;
    options.seed_given = true;
    options.seed = 7;
    options.script_path = script_path.c_str();
    highscore_set_file(hsc_path.c_str());
    if (!host_start(options))
        std::exit(3);
    host_set_state_writer(note_what_is_said);
    char name[] = "dorvane";
    char* argv[] = {name, nullptr};
    program_entry(1, argv);
}

TEST(BesideThePicture, TrainingModeIsSaidFromFFiveUntilTheMenuComesBack)
{
    const auto dir = test_directory();
    said_path = (dir / "said.txt").string();
    const std::string script_path = (dir / "script.txt").string();
    const std::string hsc_path = (dir / "x.hsc").string();
    // Each `state` line notes what is said (the file it names stays empty).
    const std::string state = "state " + (dir / "state.json").string() + "\n";
    std::ofstream(script_path) << "wait 100\nkey Space\nwait 4000\n"
                               << state  // the menu
                               << "key F5\nwait 300\n"
                               << state  // training mode on
                               << "key F1\nwait 4000\n"
                               << state  // its game
                               << "key F10\nwait 2000\n"
                               << state  // given up
                               << "key Space\nwait 4000\n"
                               << state  // the highscores
                               << "key Space\nwait 4000\n"
                               << state  // back in the menu
                               << "key F10\nwait 2000\n";
    EXPECT_EXIT(play(script_path, hsc_path), ::testing::ExitedWithCode(0), "");
    std::ifstream in(said_path);
    std::vector<std::string> said;
    for (std::string line; std::getline(in, line);)
        said.push_back(line);
    const std::vector<std::string> expected{"menu: ",
                                            "menu: Training mode",
                                            "play: Training mode",
                                            "out_of_time: Training mode",
                                            "highscores: Training mode",
                                            "menu: "};
    EXPECT_EQ(said, expected);
}

}  // namespace
