// The interrupted game's slot, through the game's executable in a window
// (SDL's offscreen video and dummy audio) with the slot in a directory of
// the test's own: a game killed mid-stage continues with --resume where
// the slot's last write left it; a window closed mid-game continues where
// it closed; the slot is replaced as it grows, never seen half written; a
// new game replaces it, a game ended by its own keys leaves none; a file
// at the slot's name that is not a recording is neither used nor touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/exe_runner.h"

namespace fs = std::filesystem;

namespace {

// Into Game A's first stage, two stones marked, then a state at 8.78 s.
constexpr const char* INTO_THE_STAGE =
    "wait 500\nkey Space\nwait 3000\nkey F1\nwait 4000\nmouse 56 66\nclick left\n"
    "mouse 72 66\nclick left\nwait 1000\nstate cut.json\n";
constexpr uint64_t CUT_US = 8780000;
// From the resumed game's start: the moment of the cut, then the pause.
constexpr const char* AT_THE_CUT = "wait 8780\nstate resumed.json\nwait 3000\nstate paused.json\n";

fs::path slot_of(const fs::path& dir)
{
    return dir / "state/dorvane/interrupted.replay";
}

// The executable in the window, the slot under dir/state; the script (when
// given) goes to NAME.txt and comes with --keep-slot, as a player's game.
std::string window_command(const fs::path& dir, const std::string& args, const std::string& script,
                           const std::string& name)
{
    std::string command = "cd '" + dir.string() + "' && XDG_STATE_HOME='" + (dir / "state").string() +
        "' XDG_CONFIG_HOME='" + (dir / "config").string() +
        "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy exec '" DORVANE_EXE "' --hsc t.hsc";
    if (!script.empty()) {
        std::ofstream(dir / (name + ".txt")) << script;
        command += " --keep-slot --script " + name + ".txt";
    }
    return command + " " + args + " >" + name + ".out 2>" + name + ".err";
}

ExeResult run_window(const fs::path& dir, const std::string& args, const std::string& script,
                     const std::string& name = "run")
{
    const int status = std::system(window_command(dir, args, script, name).c_str());
    ExeResult result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_text_file(dir / (name + ".out"));
    result.err = read_text_file(dir / (name + ".err"));
    return result;
}

// The same, left running: its process id.
pid_t start_window(const fs::path& dir, const std::string& script, const std::string& args = "--seed 1001")
{
    const std::string command = window_command(dir, args, script, "played");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// A whole recording: the format's first line, and a line's end at the end.
bool whole_recording(const std::string& text)
{
    return text.rfind("dorvane-replay 2\n", 0) == 0 && text.back() == '\n';
}

bool holds_line(const std::string& text, const std::string& line)
{
    return text.find("\n" + line + "\n") != std::string::npos;
}

// Waits (at most 30 s of the wall clock) until the slot holds the line.
bool slot_comes_to(const fs::path& dir, const std::string& line)
{
    for (int i = 0; i < 600; ++i) {
        if (holds_line(read_text_file(slot_of(dir)), line))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void kill_hard(pid_t pid)
{
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// A game left running is killed when the test leaves, however it leaves:
// a failed check must not leave a window game running on.
struct Running {
    pid_t pid;
    ~Running()
    {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0)
            kill_hard(pid);
    }
};

// An interrupted game in the slot, as a killed run leaves it: a headless
// recording of another seed, without its close.
std::string put_an_interrupted_game(const fs::path& dir)
{
    EXPECT_EQ(run_dorvane(dir, "--seed 5 --record old.replay", INTO_THE_STAGE).exit_code, 0);
    std::ifstream in(dir / "old.replay");
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.find(" close") == std::string::npos)
            kept += line + "\n";
    fs::create_directories(slot_of(dir).parent_path());
    std::ofstream(slot_of(dir)) << kept;
    return kept;
}

std::string screen_of(const fs::path& state)
{
    const std::string json = read_text_file(state);
    const size_t at = json.find("\"screen\":\"");
    return at == std::string::npos ? "" : json.substr(at + 10, json.find('"', at + 10) - at - 10);
}

TEST(ResumeSlot, AGameKilledMidStageContinuesFromTheSlotsLastWriteAndTheSlotIsThenUsedUp)
{
    const fs::path dir = test_directory();
    const pid_t pid = start_window(dir, std::string(INTO_THE_STAGE) + "wait 60000\n");
    const Running running{pid};
    ASSERT_GT(pid, 0);
    const bool written = slot_comes_to(dir, std::to_string(CUT_US) + " - mark");
    kill_hard(pid);
    ASSERT_TRUE(written) << read_text_file(dir / "played.err");
    const std::string slot = read_text_file(slot_of(dir));
    ASSERT_TRUE(whole_recording(slot));

    // The slot's game, at full speed to the cut, then the player's.
    const ExeResult resumed = run_window(dir, "--resume", std::string(AT_THE_CUT) + "key Alt-X\n", "resumed");
    ASSERT_EQ(resumed.exit_code, 0) << resumed.err;
    EXPECT_EQ(resumed.err, "");
    EXPECT_EQ(read_text_file(dir / "resumed.json"), read_text_file(dir / "cut.json"));
    EXPECT_EQ(screen_of(dir / "cut.json"), "play");
    EXPECT_EQ(screen_of(dir / "paused.json"), "pause") << "the stage waits for the player";
    EXPECT_FALSE(fs::exists(slot_of(dir))) << "a continued game ended by Alt-X leaves no slot";
    const ExeResult again = run_window(dir, "--resume", "wait 100\nquit\n", "again");
    EXPECT_EQ(again.exit_code, 2);
    EXPECT_NE(again.err.find("no interrupted game to continue"), std::string::npos) << again.err;
}

// Written as a new file renamed over the old: whoever looks (or kills the
// game) at any moment finds the one before or the new one, whole.
TEST(ResumeSlot, TheSlotGrowsAtLeastOnceASecondAndIsNeverSeenHalfWritten)
{
    const fs::path dir = test_directory();
    std::string script = INTO_THE_STAGE;
    for (int i = 0; i < 200; ++i)
        script += "mouse " + std::to_string(40 + i % 200) + " " + std::to_string(60 + i % 80) + "\nwait 20\n";
    const pid_t pid = start_window(dir, script + "wait 60000\n");
    const Running running{pid};
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(slot_comes_to(dir, std::to_string(CUT_US) + " - position 40 60")) << read_text_file(dir / "played.err");
    std::vector<size_t> sizes;
    for (int i = 0; i < 400; ++i) {
        const std::string slot = read_text_file(slot_of(dir));
        ASSERT_TRUE(whole_recording(slot)) << "look " << i << ":\n" << slot;
        if (sizes.empty() || sizes.back() != slot.size())
            sizes.push_back(slot.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill_hard(pid);
    EXPECT_TRUE(whole_recording(read_text_file(slot_of(dir))));
    EXPECT_GE(sizes.size(), 3u) << "four seconds of moving the mouse are kept as they come";
    const ExeResult link = run_window(dir, "--link state/dorvane/interrupted.replay", "", "link");
    EXPECT_EQ(link.exit_code, 0) << link.err;
}

// The window closed (the script's quit) mid-stage: the slot holds the game to
// that moment, and a plain start says it can be continued but keeps it.
TEST(ResumeSlot, AWindowClosedMidGameIsKeptToItsCloseAndAPlainStartLeavesItThere)
{
    const fs::path dir = test_directory();
    const ExeResult played =
        run_window(dir, "--seed 1001", std::string(INTO_THE_STAGE) + "wait 500\nstate closed.json\nquit\n");
    ASSERT_EQ(played.exit_code, 0) << played.err;
    const std::string slot = read_text_file(slot_of(dir));
    ASSERT_TRUE(whole_recording(slot));
    EXPECT_EQ(slot.find(" close\n"), std::string::npos) << "a continued game must not close at once:\n" << slot;

    const ExeResult plain = run_window(dir, "", "wait 500\nkey Space\nwait 2000\nquit\n", "plain");
    EXPECT_EQ(plain.exit_code, 0);
    EXPECT_EQ(plain.err, "dorvane: an interrupted game can be continued with --resume\n");
    EXPECT_EQ(read_text_file(slot_of(dir)), slot) << "no game began: the slot stays as it was";

    const ExeResult resumed =
        run_window(dir, "--resume", "wait 9280\nstate resumed.json\nwait 3000\nstate paused.json\nquit\n", "resumed");
    ASSERT_EQ(resumed.exit_code, 0) << resumed.err;
    EXPECT_EQ(read_text_file(dir / "resumed.json"), read_text_file(dir / "closed.json"));
    EXPECT_EQ(screen_of(dir / "paused.json"), "pause");
    const std::string continued = read_text_file(slot_of(dir));
    EXPECT_TRUE(whole_recording(continued));
    EXPECT_EQ(continued.rfind(slot, 0), 0u) << "the continued game is kept, the interrupted one its beginning";
}

// A continued game is a player's window game: with no script it remembers
// the window's size at its close and keeps its game for --resume when the
// window closes (a signal, here) while it is under way.
TEST(ResumeSlot, AContinuedGameIsThePlayersWindowGame)
{
    const fs::path dir = test_directory();
    ASSERT_EQ(run_window(dir, "--seed 1001", std::string(INTO_THE_STAGE) + "quit\n", "cut").exit_code, 0);
    const std::string cut = read_text_file(slot_of(dir));
    ASSERT_TRUE(whole_recording(cut));
    const pid_t pid = start_window(dir, "", "--resume");
    const Running running{pid};
    ASSERT_GT(pid, 0);
    // Kept again at the hand-over: the continued game, with its P.
    ASSERT_TRUE(slot_comes_to(dir, std::to_string(CUT_US) + " - key-down 25 112 25"))
        << read_text_file(dir / "played.err");
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_text_file(dir / "played.err");
    EXPECT_TRUE(fs::exists(dir / "config/dorvane/window.conf")) << "the player's window is remembered";
    const std::string continued = read_text_file(slot_of(dir));
    EXPECT_TRUE(whole_recording(continued));
    EXPECT_EQ(continued.rfind(cut, 0), 0u);
}

// A slot another build recorded (another version, or the same version with
// another course) is not announced as continuable: a plain start says, in the
// words --resume refuses it with, that this build cannot continue it, and
// leaves the file for the build that can.
TEST(ResumeSlot, ASlotOfAnotherBuildIsNotOfferedAndIsKept)
{
    const fs::path dir = test_directory();
    const std::string kept = put_an_interrupted_game(dir);
    const std::string version = run_dorvane(dir, "--version").out.substr(8);  // "dorvane 1.0.0\n"
    const std::string this_version = version.substr(0, version.size() - 1);
    const std::string named = "dorvane-replay 2\nversion " + this_version + " ";
    ASSERT_EQ(kept.rfind(named, 0), 0u) << kept;
    const size_t fingerprint_end = kept.find('\n', named.size());
    const std::string fingerprint = kept.substr(named.size(), fingerprint_end - named.size());
    const std::string rest = kept.substr(fingerprint_end);
    const struct {
        const char* what;
        std::string version_line;
        std::string says;
    } others[] = {
        {"AnotherVersion", "version 9.9.9 " + fingerprint, "recorded with DORVANE 9.9.9, this is " + this_version},
        {"AnotherFingerprint", "version " + this_version + " 0123456789ab",
         "recorded with DORVANE " + this_version + " (0123456789ab), this is " + this_version + " (" + fingerprint +
             ")"},
    };
    const std::string slot_name = slot_of(dir).string();
    for (const auto& other : others) {
        SCOPED_TRACE(other.what);
        const std::string stale = "dorvane-replay 2\n" + other.version_line + rest;
        std::ofstream(slot_of(dir)) << stale;

        const ExeResult plain = run_window(dir, "", "wait 500\nkey Space\nwait 2000\nquit\n", "plain");
        EXPECT_EQ(plain.exit_code, 0);
        EXPECT_EQ(plain.err,
                  "dorvane: " + slot_name + ": " + other.says +
                      ": the interrupted game cannot be continued by this build\n");
        EXPECT_EQ(read_text_file(slot_of(dir)), stale) << "an older build may still continue it";

        const ExeResult resumed = run_window(dir, "--resume", "wait 100\nquit\n", "resumed");
        EXPECT_EQ(resumed.exit_code, 2);
        EXPECT_EQ(resumed.err, "dorvane: " + slot_name + ": " + other.says + "\n");
        EXPECT_EQ(read_text_file(slot_of(dir)), stale);
    }
}

// A game ended by its own keys leaves no slot; a new game replaces the old
// slot at its start, so that the old game cannot be taken up again.
TEST(ResumeSlot, AGameEndedByItsOwnKeysLeavesNoSlotAndANewGameReplacesTheOldOne)
{
    struct Case {
        const char* name;
        const char* after_the_stage;  // from inside the stage on
    };
    // F10 gives the stage up; its screens and the table go by with Space.
    const std::string to_the_menu =
        "key F10\nwait 1500\nkey Space\nwait 1500\nkey Space\nwait 1500\nkey Space\n"
        "wait 1500\nkey Space\nwait 1500\nstate menu.json\n";
    const Case cases[] = {
        {"AltXInTheStage", "key Alt-X\nwait 3000\n"},
        {"FTenToTheMenuThenQuit", "quit\n"},
        {"FTenToTheMenuThenFTen", "key F10\nwait 3000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = test_directory() / c.name;
        fs::create_directories(dir);
        const std::string old_slot = put_an_interrupted_game(dir);
        // The new game's start replaces it: by the stage it is the new game's.
        const bool altx = std::string(c.name) == "AltXInTheStage";
        const std::string after = altx ? c.after_the_stage : to_the_menu + c.after_the_stage;
        const pid_t pid = start_window(dir, std::string(INTO_THE_STAGE) + after);
        const Running running{pid};
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(slot_comes_to(dir, "seed 1001")) << read_text_file(dir / "played.err");
        EXPECT_EQ(read_text_file(slot_of(dir)).find("\nseed 5\n"), std::string::npos) << "the old game is gone";
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_text_file(dir / "played.err");
        EXPECT_EQ(read_text_file(dir / "played.err"), "dorvane: an interrupted game can be continued with --resume\n");
        EXPECT_FALSE(fs::exists(slot_of(dir))) << read_text_file(slot_of(dir));
        if (!altx) {
            EXPECT_EQ(screen_of(dir / "menu.json"), "menu");
        }
    }
}

// Whatever is at the slot's name and is not a whole recording is not
// continued, not replaced and not removed, and the game says so.
TEST(ResumeSlot, AForeignOrDamagedFileAtTheSlotsNameIsNeitherUsedNorTouched)
{
    struct Case {
        const char* name;
        void (*make)(const fs::path& slot);
    };
    const Case cases[] = {
        {"PlainText", [](const fs::path& slot) { std::ofstream(slot) << "my notes\n"; }},
        {"CutMidLine",
         [](const fs::path& slot) {
             std::ofstream(slot) << "dorvane-replay 2\nbios-ticks 5\nargs\nhsc none\n500000 - key-down 57 32";
         }},
        {"Empty", [](const fs::path& slot) { std::ofstream{slot}; }},
        {"Directory", [](const fs::path& slot) { fs::create_directory(slot); }},
        {"LinkToAFileOfNotes",
         [](const fs::path& slot) {
             std::ofstream(slot.parent_path() / "notes.txt") << "my notes\n";
             fs::create_symlink("notes.txt", slot);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = test_directory() / c.name;
        fs::create_directories(dir / "state/dorvane");
        c.make(slot_of(dir));
        const std::string before = fs::is_regular_file(slot_of(dir)) ? read_text_file(slot_of(dir)) : "";
        const auto type_before = fs::symlink_status(slot_of(dir)).type();

        const ExeResult resumed = run_window(dir, "--resume", "wait 100\nquit\n", "resumed");
        EXPECT_EQ(resumed.exit_code, 2);
        EXPECT_EQ(count_lines(resumed.err), 1) << resumed.err;
        EXPECT_NE(resumed.err.find("interrupted.replay: not an interrupted game's recording: left alone"),
                  std::string::npos)
            << resumed.err;

        // A game begins and the window closes while it is under way.
        const ExeResult played = run_window(dir, "", "wait 500\nkey Space\nwait 3000\nkey F1\nwait 1000\nquit\n");
        EXPECT_EQ(played.exit_code, 0) << played.err;
        EXPECT_EQ(count_lines(played.err), 1) << played.err;
        EXPECT_NE(played.err.find("left alone, and this game is not kept"), std::string::npos) << played.err;
        EXPECT_EQ(fs::symlink_status(slot_of(dir)).type(), type_before);
        if (fs::is_regular_file(slot_of(dir))) {
            EXPECT_EQ(read_text_file(slot_of(dir)), before);
        }
    }
}

}  // namespace
