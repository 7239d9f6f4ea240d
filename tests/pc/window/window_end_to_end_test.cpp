// The game executable in the real window path (SDL's offscreen video and
// dummy audio drivers), driven by a script in real time: it starts, takes the
// keys, saves its shots and ends through the orderly shutdown. The same
// script headless gives byte-identical shots: the two backends play one
// virtual timeline.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr int RUN_LIMIT_S = 90;  // a hung game is killed, not waited for

struct GameRun {
    int exit_code = -1;
    std::string error;
};

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// The string value of a top-level member of a JSON object ("" when absent).
std::string json_string(const std::string& json, const std::string& member)
{
    const size_t key = json.find("\"" + member + "\"");
    if (key == std::string::npos)
        return "";
    const size_t colon = json.find(':', key);
    const size_t open = json.find('"', colon);
    const size_t close = json.find('"', open + 1);
    if (colon == std::string::npos || open == std::string::npos || close == std::string::npos)
        return "";
    return json.substr(open + 1, close - open - 1);
}

// Where two texts part, with a little of each from there ("" when equal).
std::string first_difference(const std::string& a, const std::string& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size())
        return "";
    const size_t from = i < 40 ? 0 : i - 40;
    return "at " + std::to_string(i) + ": ..." + a.substr(from, 120) + "\n    vs ..." + b.substr(from, 120);
}

// Runs the game with args, its standard error into a file, in the window
// path unless --headless is among them.
// `environment` replaces the variables it names; without a value ("NAME=")
// the variable is left out.
const std::vector<std::string> OFFSCREEN = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};

GameRun run_game(const std::vector<std::string>& args, const std::string& work_dir,
                 const std::vector<std::string>& environment = OFFSCREEN)
{
    std::vector<std::string> env_strings;
    for (const std::string& entry : environment)
        if (entry.back() != '=')
            env_strings.push_back(entry);
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& own : environment)
            replaced = replaced || entry.rfind(own.substr(0, own.find('=') + 1), 0) == 0;
        if (!replaced)
            env_strings.push_back(entry);
    }
    std::vector<char*> env;
    for (std::string& entry : env_strings)
        env.push_back(entry.data());
    env.push_back(nullptr);

    std::vector<std::string> argv_strings = {DORVANE_EXE};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argv_strings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const std::string error_path = work_dir + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    GameRun run;
    const int spawned = posix_spawn(&pid, DORVANE_EXE, &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(RUN_LIMIT_S);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > give_up) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.error = "killed after " + std::to_string(RUN_LIMIT_S) + " s";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.error = read_file(error_path);
    return run;
}

class WindowEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!exists(DORVANE_EXE))
            GTEST_SKIP() << "the game executable is not built";
        // Other builds run this test at the same time: the process id keeps them apart.
        dir_ = testing::TempDir() + "dorvane_window_" + testing::UnitTest::GetInstance()->current_test_info()->name() +
            "_" + std::to_string(getpid());
        mkdir(dir_.c_str(), 0755);
        mkdir((dir_ + "/window").c_str(), 0755);
        mkdir((dir_ + "/headless").c_str(), 0755);
    }

    // Kept after a failure, for a look at the shots.
    void TearDown() override
    {
        if (!dir_.empty() && !HasFailure())
            std::filesystem::remove_all(dir_);
    }

    // The script with its shots and state dumps going to dir_/<where>/.
    std::string script_for(const std::string& where, const std::string& text)
    {
        std::string out;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("shot ", 0) == 0 || line.rfind("state ", 0) == 0) {
                const size_t space = line.find(' ');
                line = line.substr(0, space + 1) + dir_ + "/" + where + "/" + line.substr(space + 1);
            }
            out += line + "\n";
        }
        const std::string path = dir_ + "/" + where + ".script";
        std::ofstream(path) << out;
        return path;
    }

    std::string dir_;
};

// Past the title, a key into the menu, F1 into the first stage, then quit.
// The waits leave a second or more beyond the fades and the start of play.
constexpr const char* PLAY_SCRIPT =
    "wait 1500\n"
    "shot title.png\n"
    "state title.json\n"
    "key Space\n"
    "wait 3000\n"
    "shot menu.png\n"
    "state menu.json\n"
    "key F1\n"
    "wait 4000\n"
    "shot play.png\n"
    "state play.json\n"
    "quit\n";

TEST_F(WindowEndToEndTest, AScriptedGameInTheWindowEndsInOrderAndMatchesHeadless)
{
    const std::vector<std::string> common = {"--seed", "4711", "--hsc", dir_ + "/scores.hsc", "ADLIB"};
    std::vector<std::string> window_args = common;
    window_args.insert(window_args.end(),
                       {"--script", script_for("window", PLAY_SCRIPT), "--audio-out", dir_ + "/window/game.wav"});
    std::vector<std::string> headless_args = common;
    headless_args.insert(
        headless_args.end(),
        {"--headless", "--script", script_for("headless", PLAY_SCRIPT), "--audio-out", dir_ + "/headless/game.wav"});

    const GameRun window = run_game(window_args, dir_ + "/window");
    ASSERT_EQ(window.exit_code, 0) << window.error;
    const GameRun headless = run_game(headless_args, dir_ + "/headless");
    ASSERT_EQ(headless.exit_code, 0) << headless.error;

    for (const char* shot : {"title.png", "menu.png", "play.png"}) {
        SCOPED_TRACE(shot);
        const std::string in_window = read_file(dir_ + "/window/" + shot);
        const std::string in_headless = read_file(dir_ + "/headless/" + shot);
        ASSERT_GT(in_window.size(), 8u) << "the window run saved no shot";
        EXPECT_EQ(in_window.substr(1, 3), "PNG");
        EXPECT_TRUE(in_window == in_headless) << "the two backends showed different screens";
    }
    // The keys reached the game: title, then menu, then play.
    const std::string title_state = read_file(dir_ + "/window/title.json");
    EXPECT_EQ(json_string(title_state, "screen"), "title");
    EXPECT_EQ(first_difference(title_state, read_file(dir_ + "/headless/title.json")), "");
    const std::string menu_state = read_file(dir_ + "/window/menu.json");
    const std::string play_state = read_file(dir_ + "/window/play.json");
    EXPECT_EQ(json_string(menu_state, "screen"), "menu");
    EXPECT_EQ(json_string(play_state, "screen"), "play");
    EXPECT_EQ(first_difference(menu_state, read_file(dir_ + "/headless/menu.json")), "");
    EXPECT_EQ(first_difference(play_state, read_file(dir_ + "/headless/play.json")), "");
    // And heard the same: the menu song and the stage song, byte for byte.
    const std::string heard_in_window = read_file(dir_ + "/window/game.wav");
    EXPECT_GT(heard_in_window.size(), 44u + 2u * 49716u * 5u) << "the window run captured the game's sound";
    EXPECT_TRUE(heard_in_window == read_file(dir_ + "/headless/game.wav")) << "the two backends played different sound";
}

TEST_F(WindowEndToEndTest, ABadScriptEndsWithCodeTwoAndOneLine)
{
    const std::string script = script_for("window", "wait 100\nkey F1\nmouse 400 10\n");
    const GameRun run = run_game({"--script", script, "--hsc", dir_ + "/scores.hsc"}, dir_ + "/window");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.error, "dorvane: " + script + ":3: mouse x must be 0 to 319, not '400'\n");
}

// The script is checked before the window opens. Observed with a video
// driver that does not exist: opening the window first would fail on it
// with a line of its own; the script's line alone shows that no window
// was tried.
TEST_F(WindowEndToEndTest, ABadScriptEndsBeforeAnyWindowIsOpened)
{
    const std::string script = script_for("window", "wait 100\nkey NoSuchKey\n");
    const GameRun run = run_game({"--script", script, "--hsc", dir_ + "/scores.hsc"}, dir_ + "/window",
                                 {"SDL_VIDEODRIVER=no-such-driver", "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.error, "dorvane: " + script + ":2: unknown key 'NoSuchKey'\n");
    // A missing script likewise.
    const GameRun missing = run_game({"--script", dir_ + "/none.script", "--hsc", dir_ + "/scores.hsc"},
                                     dir_ + "/window", {"SDL_VIDEODRIVER=no-such-driver", "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_EQ(missing.error, "dorvane: " + dir_ + "/none.script: cannot open the script: No such file or directory\n");
}

// Without any display SDL would fall back to a driver that shows nothing;
// the game says so and ends instead of running unseen.
TEST_F(WindowEndToEndTest, WithoutADisplayTheGameSaysSoInsteadOfRunningUnseen)
{
    const GameRun run = run_game({"--hsc", dir_ + "/scores.hsc"}, dir_ + "/window",
                                 {"SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_AUDIODRIVER=dummy"});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.error.find("dorvane: cannot open the window: no display (--headless runs without one)\n"),
              std::string::npos)
        << run.error;
}

// A machine without a sound card (here: a sound device that does not
// exist): the sound libraries' own complaints stay off the screen, one line
// says what happens, and the game runs silent.
TEST_F(WindowEndToEndTest, WithoutASoundDeviceOneLineSaysTheGamePlaysSilent)
{
    const std::string script = script_for("window", "wait 500\nstate state.json\nquit\n");
    const GameRun run =
        run_game({"--script", script, "--hsc", dir_ + "/scores.hsc", "ADLIB"}, dir_ + "/window",
                 {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=alsa", "AUDIODEV=dorvane_no_such_device"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.error, "dorvane: no sound device: playing silent\n");
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/window/state.json")) << "the game ran on";
}

}  // namespace
