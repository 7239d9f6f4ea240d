// Input handed over by a backend after its wait, as the window does it: a
// backend of the test's own wakes the machine early (for the player's input,
// and now and then for nothing), and its pump lets the solving player act.
// The recording of that game, with its idle numbers and wakes, replays
// headless through the executable to the same state and frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "flow/startup.h"
#include "flow/state_dump.h"
#include "pc/backend.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "scores/highscore_table.h"
#include "tests/support/exe_runner.h"
#include "tests/support/game_player.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t US_PER_MS = 1000;

player::SolvingPlayer* window_player = nullptr;
std::mt19937* wake_rng = nullptr;
fs::path expected_state;
fs::path expected_shot;

uint64_t window_wait(uint64_t now_us, uint64_t deadline_us)
{
    const uint64_t next = window_player->next_us();
    if (next > now_us && next <= deadline_us)
        return next;
    // Now and then the wait ends early with nothing to hand over.
    const uint64_t early = (now_us / US_PER_MS + 1) * US_PER_MS;
    if (early < deadline_us && (*wake_rng)() % 8 == 0)
        return early;
    return deadline_us;
}

void window_pump()
{
    if (!window_player->done() && machine_now() >= window_player->next_us())
        window_player->act(machine_now());
}

void window_present(const uint8_t*, const uint8_t*) {}
void window_close() {}

constexpr Backend WINDOW_LIKE{window_wait, window_pump, window_present, nullptr, window_close};

void write_expected()
{
    if (std::FILE* out = std::fopen(expected_state.c_str(), "w")) {
        write_state_json(out);
        std::fclose(out);
    }
    host_save_screenshot(expected_shot.c_str());
}

TEST(PumpReplay, AGameWhoseInputCameAfterWaitsReplaysExactly)
{
    const fs::path dir = test_directory();
    expected_state = dir / "expected.json";
    expected_shot = dir / "expected.png";
    const std::string record = (dir / "game.replay").string();
    const std::string hsc = (dir / "none.hsc").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static char program[] = "dorvane";
        static char* argv[] = {program, nullptr};
        HostOptions options;
        options.headless = true;
        options.seed_given = true;
        options.seed = 777;
        options.record_path = record.c_str();
        options.hsc_path = hsc.c_str();
        options.game_argc = 1;
        options.game_argv = argv;
        host_options = options;
        static player::Plan plan{.name = "window", .seed = 777, .pause_in_stage = 0, .jokers = 1};
        window_player = new player::SolvingPlayer(plan);
        window_player->on_end = write_expected;
        wake_rng = new std::mt19937(99);
        if (!host_start(options))
            std::_Exit(5);
        highscore_set_file(options.hsc_path);
        machine_set_backend_for_test(&WINDOW_LIKE);
        host_set_state_writer(write_state_json);
        pc_set_close_handler(shutdown);
        program_entry(options.game_argc, options.game_argv);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // The recording holds input handed over after waits, and early wakes.
    const std::string replay = read_text_file(record);
    EXPECT_NE(replay.find(" wake\n"), std::string::npos);
    std::ifstream in(record);
    std::string line, last;
    int pumped = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] < '0' || line[0] > '9')
            continue;
        // The state is taken where the player closed the window; the shutdown
        // that follows still has its waits.
        if (last.empty() && line.find(" close") != std::string::npos)
            last = line;
        pumped += line.find(" - ") == std::string::npos;
    }
    EXPECT_GT(pumped, 100) << "the player's input should come through the pump";
    std::ofstream(dir / "end.txt") << "wait " << std::stoull(last) / US_PER_MS
                                   << "\nstate replayed.json\nshot replayed.png\n";

    const ExeResult result = run_dorvane(dir, "--headless --replay game.replay --script end.txt");
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "") << "the replay left the recorded path";
    EXPECT_EQ(read_text_file(dir / "replayed.json"), read_text_file(expected_state));
    EXPECT_TRUE(read_text_file(dir / "replayed.png") == read_text_file(expected_shot)) << "the frames differ";
    EXPECT_NE(read_text_file(expected_state).find("\"screen\":\"menu\""), std::string::npos);
}

}  // namespace
