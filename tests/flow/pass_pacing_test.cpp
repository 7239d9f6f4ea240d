// How often the play loop makes a pass while the player holds an input that
// has nothing left to do. The game's clock follows the host's only while the
// game waits, so a loop that never waits races the countdown in a window and
// spins a core; such a pass must end by idling, as a pass without input does.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

#include "devices/joystick.h"
#include "devices/mouse.h"
#include "devices/tick_scheduler.h"
#include "flow/play_stage.h"
#include "gfx/screen.h"
#include "pc/host.h"
#include "pc/pc.h"
#include "pc/port_log.h"
#include "rules/board.h"
#include "rules/game_state.h"
#include "tests/support/exe_runner.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr uint16_t GAME_PORT_ADDRESS = 0x201;
// Every pass reads both axes, and each reading fires the one-shots once.
constexpr int WRITES_PER_PASS = 2;
// An idle pass waits for the next event (a retrace at 70 Hz, a tick at
// 18.2 Hz): fewer than 100 passes a second, with room to spare.
constexpr int MAX_IDLE_PASSES_PER_SECOND = 100;

std::array<PortWrite, 400000> port_writes;
uint64_t window_start_us = 0;
uint64_t window_end_us = 0;

void open_window(std::FILE*)
{
    window_start_us = pc_now_us();
    port_log_open(port_writes);
}

void close_window(std::FILE*)
{
    window_end_us = pc_now_us();
    port_log_close();
}

void on_state(std::FILE* out)
{
    if (window_start_us == 0)
        open_window(out);
    else
        close_window(out);
}

// Game-port writes per second of the window, from a stage of one far stone
// played with the joystick script `held`.
int passes_per_second_while(const std::string& held)
{
    window_start_us = window_end_us = 0;
    const std::filesystem::path dir = test_directory();
    const std::string script_path = (dir / "script.txt").string();
    const std::string state_path = (dir / "state.json").string();
    std::ofstream(script_path) << "wait 3000\n"
                               << held << "wait 2500\nstate " << state_path << "\nwait 1000\nstate " << state_path
                               << "\nkey F10\nwait 100\n";

    HostOptions options;
    options.joystick = true;
    options.script_path = script_path.c_str();
    EXPECT_TRUE(machine_start_for_test(options));
    game = GameState{};
    tick_install();
    enter_graphics_mode();
    mouse_reset();
    mouse_set_range(79, 44, 558, 142);
    joy_calibrate();
    host_set_state_writer(on_state);
    game.board.fill(0);
    game.board[make_cell(0, 5, 15)] = 1;
    game.remaining_stones = 1;
    game.total_stones = 1;
    game.time_left = 200;
    play_loop();
    host_set_state_writer(nullptr);
    port_log_close();
    tick_clear();
    tick_uninstall();
    machine_shutdown_for_test();

    int game_port_writes = 0;
    for (const PortWrite& write : port_log_entries())
        if (write.port == GAME_PORT_ADDRESS && write.time_us >= window_start_us && write.time_us < window_end_us)
            ++game_port_writes;
    EXPECT_EQ(port_log_lost(), 0u);
    const double seconds = static_cast<double>(window_end_us - window_start_us) / 1e6;
    return static_cast<int>(game_port_writes / WRITES_PER_PASS / seconds);
}

TEST(PlayPassPacing, ACentredStickLetsEveryPassIdle)
{
    EXPECT_LT(passes_per_second_while(""), MAX_IDLE_PASSES_PER_SECOND);
}

// Pushed left, the cursor glides from column 7 to column 0 and then stands:
// the stick asks for a move that cannot be made, which is no work to do.
TEST(PlayPassPacing, AStickHeldAgainstTheBoardEdgeLetsEveryPassIdle)
{
    EXPECT_LT(passes_per_second_while("joy -1000 0\n"), MAX_IDLE_PASSES_PER_SECOND);
}

TEST(PlayPassPacing, AStickHeldIntoTheTopLeftCornerLetsEveryPassIdle)
{
    EXPECT_LT(passes_per_second_while("joy -1000 -1000\n"), MAX_IDLE_PASSES_PER_SECOND);
}

}  // namespace
