// Recording and replaying through the game's executable: a replay gives the
// recorded game's state and frame, whatever the command line says besides;
// it never touches the real highscore file; it plays the same in the window;
// and a bad replay file is refused with one line and exit code 2 (a
// recording that cannot be written says so).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include "pc/replay.h"
#include "tests/support/exe_runner.h"

namespace fs = std::filesystem;

namespace {

// Into a game, a few picks, a pause, the music switch, back out.
constexpr const char* PLAY_SCRIPT =
    "wait 500\nkey Space\nwait 3000\nkey F1\nwait 5000\n"
    "mouse 100 80\nclick left\nkey Right\nkey Space\nmouse 200 120\nclick right\nclick left\n"
    "joy 1000 0\nwait 200\njoy 0 0\nkey Alt-S\nwait 1500\nkey p\nwait 1000\nkey p\nwait 1000\n"
    "state recorded.json\nshot recorded.png\n";

std::string replay_script(const fs::path& dir, const char* recording = "game.replay")
{
    // The recording's inputs end with the close at the end of the script.
    std::ifstream in(dir / recording);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty() && line[0] >= '0' && line[0] <= '9')
            last = line;
    const uint64_t end_ms = std::stoull(last) / 1000;
    return "wait " + std::to_string(end_ms) + "\nstate replayed.json\nshot replayed.png\n";
}

TEST(Replay, AReplayEndsInTheRecordedStateAndFrameWhateverTheCommandLineSays)
{
    const fs::path dir = test_directory();
    const ExeResult recorded = run_dorvane(dir, "--record game.replay --hsc real.hsc --joystick ADLIB", PLAY_SCRIPT);
    ASSERT_EQ(recorded.exit_code, 0) << recorded.err;
    const std::string replay = read_text_file(dir / "game.replay");
    EXPECT_NE(replay.find("\nargs ADLIB\n"), std::string::npos);
    EXPECT_NE(replay.find("\njoystick\n"), std::string::npos);
    EXPECT_NE(replay.find("\nseed "), std::string::npos) << "the seed taken from the clock is recorded";
    EXPECT_NE(replay.find("\nhsc none\n"), std::string::npos);
    // Keys by the PC's own codes: Space is 39 hex, Right E04D hex.
    EXPECT_EQ(replay.rfind("dorvane-replay 2\n", 0), 0u);
    EXPECT_NE(replay.find(" - key-down 57 32 57\n"), std::string::npos) << replay;
    EXPECT_NE(replay.find(" - key-down 57421 0 77\n"), std::string::npos) << replay;

    std::ofstream(dir / "replay.txt") << replay_script(dir);
    // Another seed, no ADLIB, no joystick: the recording's own settings win.
    const ExeResult replayed = run_dorvane(dir,
                                           "--headless --seed 7 --hsc real.hsc --replay game.replay "
                                           "--script replay.txt");
    ASSERT_EQ(replayed.exit_code, 0) << replayed.err;
    EXPECT_EQ(replayed.err, "");
    EXPECT_EQ(read_text_file(dir / "replayed.json"), read_text_file(dir / "recorded.json"));
    EXPECT_EQ(read_text_file(dir / "replayed.png"), read_text_file(dir / "recorded.png"));
}

// A recording names the build that made it; one of another version or
// fingerprint is refused with one line, as a file and as a link, never
// played as if it fitted.
TEST(Replay, ARecordingOfAnotherBuildIsRefusedWithOneLine)
{
    const fs::path dir = test_directory();
    ASSERT_EQ(run_dorvane(dir, "--record game.replay", "wait 500\nkey Space\nwait 1000\n").exit_code, 0);
    const std::string version = run_dorvane(dir, "--version").out.substr(8);  // "dorvane 1.0.0\n"
    const std::string this_version = version.substr(0, version.size() - 1);
    std::string replay = read_text_file(dir / "game.replay");
    const std::string named = "dorvane-replay 2\nversion " + this_version + " ";
    ASSERT_EQ(replay.rfind(named, 0), 0u) << replay;
    const size_t fingerprint_at = named.size();
    const size_t fingerprint_end = replay.find('\n', fingerprint_at);
    const std::string fingerprint = replay.substr(fingerprint_at, fingerprint_end - fingerprint_at);
    ASSERT_EQ(run_dorvane(dir, "--headless --replay game.replay").exit_code, 0) << "this build plays its own";

    const std::string rest = replay.substr(fingerprint_end);
    const struct {
        const char* what;
        std::string version_line;
        std::string says;
    } others[] = {
        {"another version", "version 9.9.9 " + fingerprint,
         "recorded with DORVANE 9.9.9, this is " + this_version + "\n"},
        {"another fingerprint", "version " + this_version + " 0123456789ab",
         "recorded with DORVANE " + this_version + " (0123456789ab), this is " + this_version + " (" + fingerprint +
             ")\n"},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.what);
        std::ofstream(dir / "other.replay") << "dorvane-replay 2\n" << other.version_line << rest;
        const ExeResult file = run_dorvane(dir, "--headless --replay other.replay");
        EXPECT_EQ(file.exit_code, 2);
        EXPECT_EQ(file.err, "dorvane: other.replay: " + other.says);
        const ExeResult made = run_dorvane(dir, "--link other.replay");
        ASSERT_EQ(made.exit_code, 0) << made.err;
        const ExeResult link = run_dorvane(dir, "--headless --replay " + made.out.substr(0, made.out.size() - 1));
        EXPECT_EQ(link.exit_code, 2);
        EXPECT_EQ(link.err, "dorvane: the replay link: " + other.says);
    }
}

// Keys, the mouse's positions and buttons, the stick and its buttons, a
// highscore file and the game's arguments all survive the link.
TEST(Replay, ALinkPlaysAsTheRecordingItWasMadeFrom)
{
    const fs::path dir = test_directory();
    std::vector<char> table(200, 0);
    std::copy_n("LINKED", 6, table.begin() + 180);
    std::ofstream(dir / "real.hsc", std::ios::binary).write(table.data(), 200);
    ASSERT_EQ(run_dorvane(dir, "--record game.replay --hsc real.hsc --joystick ADLIB", PLAY_SCRIPT).exit_code, 0);
    const ExeResult made = run_dorvane(dir, "--link game.replay");
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const std::string link = made.out.substr(0, made.out.size() - 1);
    std::ofstream(dir / "replay.txt") << replay_script(dir);
    fs::remove(dir / "real.hsc");
    const ExeResult replayed = run_dorvane(dir, "--headless --replay " + link + " --script replay.txt");
    ASSERT_EQ(replayed.exit_code, 0) << replayed.err;
    EXPECT_EQ(replayed.err, "");
    EXPECT_EQ(read_text_file(dir / "replayed.json"), read_text_file(dir / "recorded.json"));
    EXPECT_EQ(read_text_file(dir / "replayed.png"), read_text_file(dir / "recorded.png"));

    // A link damaged anywhere, cut short or not ours is refused with one line.
    std::string flipped = link;
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
    const struct {
        const char* what;
        std::string link;
    } bad[] = {
        {"damaged", flipped},
        {"cut short", link.substr(0, link.size() - 7)},
        {"empty", "r="},
        {"not base64url", "r=abc+/="},
        {"one character too many", link + "A"},
        {"not deflated", "r=RFZSAgAA"},
        {"in an address, damaged", "http://x/#" + flipped},
        // Whole and checked, but a position steps by nearly 2^63 (the sum
        // once overflowed before its range was checked).
        {"a step beyond every position",
         "r=cwkLYpJlfcHOxOro4uPpxOToxMzw35Gdgav5ATMTMysvHHDCWbz_MQEnphDJIqz__wPtEORivMewNBwA"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        const ExeResult refused = run_dorvane(dir, "--headless --replay '" + b.link + "'");
        EXPECT_EQ(refused.exit_code, 2);
        EXPECT_EQ(count_lines(refused.err), 1) << refused.err;
        EXPECT_NE(refused.err.find("the replay link: "), std::string::npos) << refused.err;
    }
    const ExeResult no_file = run_dorvane(dir, "--link nowhere.replay");
    EXPECT_EQ(no_file.exit_code, 2);
    EXPECT_EQ(count_lines(no_file.err), 1) << no_file.err;
    EXPECT_EQ(no_file.out, "");
}

TEST(Replay, AReplayReadsTheRecordedHighscoreFileAndNeverWritesTheRealOne)
{
    const fs::path dir = test_directory();
    std::vector<char> table(200, 0);
    const std::string name = "RECORDED";
    std::copy(name.begin(), name.end(), table.begin() + 180);
    table[196] = static_cast<char>(0x30);  // 0x7530 = 30000 in row 9
    table[197] = static_cast<char>(0x75);
    std::ofstream(dir / "real.hsc", std::ios::binary).write(table.data(), 200);
    // Highscores, S saves, back; then quit.
    const char* script =
        "wait 500\nkey Space\nwait 3000\nkey F3\nwait 3000\nkey S\nwait 500\nkey Space\n"
        "wait 2000\nstate recorded.json\n";
    ASSERT_EQ(run_dorvane(dir, "--record game.replay --hsc real.hsc", script).exit_code, 0);

    // The real file changes afterwards; the replay still finds the recorded one.
    fs::remove(dir / "real.hsc");
    std::ofstream(dir / "replay.txt") << replay_script(dir);
    const ExeResult replayed = run_dorvane(dir, "--headless --hsc real.hsc --replay game.replay --script replay.txt");
    ASSERT_EQ(replayed.exit_code, 0) << replayed.err;
    const std::string state = read_text_file(dir / "replayed.json");
    EXPECT_EQ(state, read_text_file(dir / "recorded.json"));
    EXPECT_NE(state.find("RECORDED"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "real.hsc")) << "the replay's save reached the real file";
}

TEST(Replay, AWindowReplaysAHeadlessRecordingExactly)
{
    const fs::path dir = test_directory();
    const char* script =
        "wait 500\nkey Space\nwait 2500\nkey F2\nwait 4000\nmouse 60 60\nclick left\n"
        "mouse 90 60\nclick left\nwait 500\nstate recorded.json\nshot recorded.png\n";
    ASSERT_EQ(run_dorvane(dir, "--record game.replay", script).exit_code, 0);
    std::ofstream(dir / "replay.txt") << replay_script(dir);
    // In real time, in the window path: SDL's offscreen video and dummy audio.
    const std::string command = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" +
        DORVANE_EXE "' --replay game.replay --script replay.txt >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_text_file(dir / "err.txt");
    EXPECT_EQ(read_text_file(dir / "replayed.json"), read_text_file(dir / "recorded.json"));
    EXPECT_EQ(read_text_file(dir / "replayed.png"), read_text_file(dir / "recorded.png"));
}

// A replay's lines are counted as a script's events are, so that memory
// stays bounded for any file accepted (the largest takes about 40 MB in all;
// the figure is in the performance report): the most lines are read, one
// more is refused.
TEST(Replay, AReplayHoldsAtMostTwoMillionLines)
{
    const fs::path dir = test_directory();
    constexpr size_t MOST_LINES = 2'000'000;
    for (const size_t lines : {MOST_LINES, MOST_LINES + 1}) {
        SCOPED_TRACE(lines);
        {
            std::ofstream out(dir / "long.replay");
            out << "dorvane-replay 2\nhsc none\n";
            const std::string mark = "1 - mark\n";
            std::string block;
            for (int i = 0; i < 1000; ++i)
                block += mark;
            for (size_t i = 0; i < lines / 1000; ++i)
                out << block;
            for (size_t i = 0; i < lines % 1000; ++i)
                out << mark;
        }
        const ExeResult result = run_dorvane(dir, "--headless --replay long.replay", "wait 10\n");
        if (lines == MOST_LINES) {
            EXPECT_EQ(result.exit_code, 0) << result.err;
        } else {
            EXPECT_EQ(result.exit_code, 2);
            EXPECT_NE(result.err.find("long.replay:2000003: too many inputs"), std::string::npos) << result.err;
        }
    }
}

// A game cut off mid-stage (its recording stops there, with no close, as
// when the program was killed): game.replay recorded headless, cut.replay
// the same up to CUT_MS, the moment of the script's cut.json and cut.png.
constexpr int CUT_MS = 9780;
bool record_a_game_cut_mid_stage(const fs::path& dir)
{
    const char* played =
        "wait 500\nkey Space\nwait 3000\nkey F1\nwait 4000\nmouse 56 66\nclick left\n"
        "mouse 72 66\nclick left\nwait 2000\nstate cut.json\nshot cut.png\nwait 2000\n";
    if (run_dorvane(dir, "--headless --seed 1001 --record game.replay", played).exit_code != 0)
        return false;
    std::ifstream in(dir / "game.replay");
    std::ofstream cut(dir / "cut.replay");
    for (std::string line; std::getline(in, line);) {
        const bool timed = !line.empty() && line[0] >= '0' && line[0] <= '9';
        if (!timed || (std::stoull(line) <= CUT_MS * 1000ull && line.find(" close") == std::string::npos))
            cut << line << "\n";
    }
    return static_cast<bool>(cut);
}

// A game cut off mid-stage is continued with --resume: at the cut the
// machine is exactly as it was (state and frame at the same moment), then
// the stage is paused, and live input plays on. A plain replay of the same
// recording takes no live input.
TEST(Replay, AResumedGameIsAsItWasAtTheCutThenPausedAndPlaysOn)
{
    const fs::path dir = test_directory();
    ASSERT_TRUE(record_a_game_cut_mid_stage(dir));
    const std::string on = "wait " + std::to_string(CUT_MS) +
        "\nstate resumed.json\nshot resumed.png\nwait 3000\nstate paused.json\nkey P\n"
        "wait 2000\nstate on.json\n";
    std::ofstream(dir / "on.txt") << on;
    const ExeResult resumed = run_dorvane(dir, "--headless --resume cut.replay --script on.txt");
    ASSERT_EQ(resumed.exit_code, 0) << resumed.err;
    EXPECT_EQ(resumed.err, "");
    EXPECT_EQ(read_text_file(dir / "resumed.json"), read_text_file(dir / "cut.json"));
    EXPECT_EQ(read_text_file(dir / "resumed.png"), read_text_file(dir / "cut.png"));
    EXPECT_NE(read_text_file(dir / "paused.json").find("\"screen\":\"pause\""), std::string::npos);
    EXPECT_NE(read_text_file(dir / "on.json").find("\"screen\":\"play\""), std::string::npos)
        << "P, live input after the hand-over, ends the pause";

    const ExeResult replayed = run_dorvane(dir, "--headless --replay cut.replay --script on.txt");
    ASSERT_EQ(replayed.exit_code, 0) << replayed.err;
    EXPECT_NE(read_text_file(dir / "paused.json").find("\"screen\":\"play\""), std::string::npos)
        << "a replay ends without a pause and takes no live input";
}

// The lines of a recording after its header (those with a time), in order.
std::vector<std::string> timed_lines(const fs::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] >= '0' && line[0] <= '9')
            lines.push_back(line);
    return lines;
}

size_t closes_in(const std::vector<std::string>& lines)
{
    size_t closes = 0;
    for (const std::string& line : lines)
        closes += line.size() >= 6 && line.compare(line.size() - 6, 6, " close") == 0;
    return closes;
}

// --resume with --record: the recording holds the whole game, the replayed
// part as it was and what the player did after the hand-over (the P of the
// pause too), and replays to the same end as the continued game.
TEST(Replay, AContinuedGameIsRecordedWholeAndReplaysToTheSameEnd)
{
    const fs::path dir = test_directory();
    ASSERT_TRUE(record_a_game_cut_mid_stage(dir));
    const std::string on = "wait " + std::to_string(CUT_MS) +
        "\nwait 3000\nkey P\nwait 1500\nmouse 88 66\nclick left\nmouse 104 66\nclick left\nkey Right\n"
        "wait 1000\nstate end.json\nshot end.png\n";
    const ExeResult resumed = run_dorvane(dir, "--resume cut.replay --record whole.replay", on);
    ASSERT_EQ(resumed.exit_code, 0) << resumed.err;
    EXPECT_EQ(resumed.err, "");

    const std::vector<std::string> before = timed_lines(dir / "cut.replay");
    const std::vector<std::string> whole = timed_lines(dir / "whole.replay");
    ASSERT_GT(whole.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), whole.begin())) << "the replayed part as it was";
    EXPECT_EQ(closes_in(whole), 1u);
    const std::string header = read_text_file(dir / "whole.replay");
    EXPECT_NE(header.find("\nseed 1001\n"), std::string::npos) << header;

    std::ofstream(dir / "replay.txt") << replay_script(dir, "whole.replay");
    const ExeResult replayed = run_dorvane(dir, "--headless --replay whole.replay --script replay.txt");
    ASSERT_EQ(replayed.exit_code, 0) << replayed.err;
    EXPECT_EQ(replayed.err, "");
    EXPECT_EQ(read_text_file(dir / "replayed.json"), read_text_file(dir / "end.json"));
    EXPECT_EQ(read_text_file(dir / "replayed.png"), read_text_file(dir / "end.png"));
    EXPECT_NE(read_text_file(dir / "end.json").find("\"screen\":\"play\""), std::string::npos);
}

// --replay with --record copies the recording line for line (its marks and
// wakes too, at their moments and idles), and writes its close once.
TEST(Replay, ARecordedReplayCopiesEveryLineAndItsCloseOnce)
{
    const fs::path dir = test_directory();
    ASSERT_EQ(run_dorvane(dir, "--record game.replay --seed 77", PLAY_SCRIPT).exit_code, 0);
    // A wake of a window's wait, among the script's marks: that of the
    // wait the close ended (the same idle, the same moment), so that the
    // replay still follows.
    std::string text = read_text_file(dir / "game.replay");
    const size_t close_at = text.rfind(" close\n");
    ASSERT_NE(close_at, std::string::npos) << text;
    const size_t line_at = text.rfind('\n', close_at) + 1;
    const std::string wake = text.substr(line_at, close_at - line_at) + " wake";
    text.insert(line_at, wake + "\n");
    std::ofstream(dir / "waking.replay") << text;
    const std::vector<std::string> original = timed_lines(dir / "waking.replay");
    ASSERT_EQ(std::count(original.begin(), original.end(), wake), 1) << wake;
    ASSERT_GT(std::count_if(original.begin(), original.end(),
                            [](const std::string& line) { return line.find(" mark") != std::string::npos; }),
              0);

    const ExeResult again = run_dorvane(dir, "--headless --replay waking.replay --record again.replay");
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(again.err, "") << "the replay follows the recording";
    const std::vector<std::string> copied = timed_lines(dir / "again.replay");
    EXPECT_EQ(copied, original);
    EXPECT_EQ(closes_in(copied), 1u);
}

// A recording that grows past what a replay reads is still written, but
// says at its end that it cannot be replayed, rather than pass for one.
TEST(Replay, ARecordingPastTheMostLinesSaysItCannotBeReplayed)
{
    const fs::path dir = test_directory();
    for (const size_t lines : {size_t{2'000'000}, size_t{2'000'001}}) {
        SCOPED_TRACE(lines);
        const std::string path = (dir / "long.replay").string();
        HostOptions options;
        ASSERT_TRUE(replay_record_start(path.c_str(), options));
        for (size_t i = 0; i < lines; ++i)
            replay_record(HostInput{HostInputKind::mouse_position, 0, 0, 0, 1, 2});
        testing::internal::CaptureStderr();
        replay_finish();
        const std::string err = testing::internal::GetCapturedStderr();
        if (lines == 2'000'000) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find("long.replay: the recording holds more than 2000000 lines"), std::string::npos) << err;
            EXPECT_EQ(count_lines(err), 1) << err;
        }
        EXPECT_TRUE(fs::exists(path)) << "the recording is the player's: it is kept";
    }
}

struct BadReplay {
    const char* what;
    std::string content;
    const char* message;
};

TEST(Replay, ABadReplayFileIsRefusedWithOneLineAndExitCode2)
{
    const std::string header = "dorvane-replay 2\nhsc none\n";
    const std::vector<BadReplay> cases = {
        {"empty", "", "empty: not a replay"},
        {"foreign text", "hello\n", "not a replay"},
        {"binary", std::string("dorvane-replay 1\n\0\x01\x02", 20), "NUL byte"},
        {"no hsc line", "dorvane-replay 1\n5 - close\n", "hsc line"},
        {"unknown line", header + "volume 11\n", "unknown line"},
        {"unknown kind", header + "5 - scream\n", "unknown input kind"},
        {"time backwards", header + "9 - close\n5 - close\n", "times go backwards"},
        {"idle backwards", header + "5 7 close\n9 6 close\n", "idle numbers go backwards"},
        {"missing values", header + "5 - key-down 1 2\n", "bad or missing values"},
        {"extra values", header + "5 - close 1\n", "more values"},
        {"button out of range", header + "5 - button 3 1\n", "bad or missing values"},
        {"stick out of range", header + "5 - stick 1001 0\n", "bad or missing values"},
        {"huge time", header + "99999999999999999999999 - close\n", "microseconds"},
        {"bad seed", "dorvane-replay 1\nseed 65536\nhsc none\n", "seed takes"},
        {"odd hex", "dorvane-replay 1\nhsc file abc\n", "hexadecimal"},
        {"bad escape", "dorvane-replay 1\nargs AD%ZZ\nhsc none\n", "game arguments"},
        {"wake without idle", header + "5 - wake\n", "bad or missing values"},
        {"a format yet to come", "dorvane-replay 3\nhsc none\n", "not a replay"},
        {"key past every key", header + "5 - key-up 65536\n", "bad or missing values"},
        {"old key past every key", "dorvane-replay 1\nhsc none\n5 - key-up 512\n", "bad or missing values"},
        {"version without fingerprint", header + "version 1.0.0\n", "version takes"},
        {"version of strange characters", header + "version 1.0.0 a/b\n", "version takes"},
        {"time past every game", header + "281474976710656 - close\n", "microseconds"},
        {"idle past every game", header + "5 4294967296 close\n", "idle number from 1"},
        {"a line longer than any", header + "# " + std::string(200000, 'x') + "\n", "line is longer than"},
        {"a highscore file too big", header + "hsc file " + std::string(2 * 65537, '0') + "\n", "hexadecimal"},
    };
    const fs::path dir = test_directory();
    for (const BadReplay& bad : cases) {
        SCOPED_TRACE(bad.what);
        std::ofstream(dir / "bad.replay", std::ios::binary) << bad.content;
        const ExeResult result = run_dorvane(dir, "--headless --replay bad.replay");
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(count_lines(result.err), 1) << result.err;
        EXPECT_NE(result.err.find(bad.message), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("bad.replay"), std::string::npos) << result.err;
    }
    const ExeResult missing = run_dorvane(dir, "--headless --replay nowhere.replay");
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_EQ(count_lines(missing.err), 1);
    const ExeResult unwritable = run_dorvane(dir, "--headless --record no/such/dir/x.replay");
    EXPECT_EQ(unwritable.exit_code, 2);
    EXPECT_EQ(count_lines(unwritable.err), 1) << unwritable.err;
    // A recording that runs out of disk (files limited to 100 bytes, SIGXFSZ
    // ignored: the write fails as on a full disk) says so at the end and
    // leaves the file that was there.
    std::ofstream(dir / "old.replay") << "an older recording";
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{100, old_limit.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
    const ExeResult full = run_dorvane(dir, "--record old.replay", "wait 500\nkey Space\nwait 500\n");
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(full.exit_code, 0);
    EXPECT_NE(full.err.find("could not be written completely"), std::string::npos) << full.err;
    EXPECT_EQ(read_text_file(dir / "old.replay"), "an older recording");
    // Nothing but a regular file is recorded to or replayed from.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const char* option : {"--record fifo", "--replay fifo"}) {
        SCOPED_TRACE(option);
        const ExeResult fifo = run_dorvane(dir, std::string("--headless ") + option);
        EXPECT_EQ(fifo.exit_code, 2);
        EXPECT_EQ(count_lines(fifo.err), 1) << fifo.err;
        EXPECT_NE(fifo.err.find("fifo: "), std::string::npos) << fifo.err;
        EXPECT_NE(fifo.err.find("not a regular file"), std::string::npos) << fifo.err;
    }
}

}  // namespace
