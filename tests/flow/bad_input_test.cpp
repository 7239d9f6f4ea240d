// Outside input tried the hard way, through the game's executable: foreign
// highscore files of every size and content, a directory the game may not
// write, scripts of random lines and absurd option values. The game starts,
// shows its screens, never crashes and never loses a table it had.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/as_user.h"
#include "tests/support/exe_runner.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::string;

// Builds one row of the highscore file: 16 bytes of name padded with zeros, then the score in 4
// bytes, lowest first. A score of 1000 (0x3E8) ends the row with E8 03 00 00, and -1 becomes four
// FF bytes. A name of 16 characters or more fills its field and leaves no terminating NUL.
Bytes record(const std::string& name, int32_t score)
{
    Bytes bytes(20, '\0');
    std::copy(name.begin(), name.begin() + std::min<size_t>(name.size(), 16), bytes.begin());
    const auto value = static_cast<uint32_t>(score);
    for (int i = 0; i < 4; ++i)
        bytes[16 + i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// Ten rows of 20 bytes make a full table of 200 bytes. The scores rise with the row, so
// table_of("SHORT", 1000, 10) runs from 1000 to 1090.
Bytes table_of(const std::string& name, int32_t first_score, int32_t step)
{
    Bytes bytes;
    for (int row = 0; row < 10; ++row)
        bytes += record(name, first_score + row * step);
    return bytes;
}

// The seed fixes the content, so a failing case comes back the same on the next run. Each draw
// gives one byte, its lowest 8 bits.
Bytes random_bytes(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(rng());
    return bytes;
}

// Title, highscores, back, a game's first stage, then the window closes.
constexpr const char* LOOK_AROUND =
    "wait 500\nkey Space\nwait 3000\nkey F3\nwait 2500\nstate highscores.json\nkey Space\n"
    "wait 1500\nkey F1\nwait 4000\nstate play.json\n";

struct ForeignFile {
    const char* what;
    Bytes content;
};

TEST(BadInput, ForeignHighscoreFilesAreShownAndKeptUnchanged)
{
    // The smallest score comes first and nine of the largest possible follow, so the order is
    // wrong for a highscore table as well as the values being extreme.
    Bytes extreme = record("NEG", -1);
    for (int row = 1; row < 10; ++row)
        extreme += record("MAX", INT32_MAX);
    // A table is 200 bytes, so the sizes try an empty file, one byte too few, one too many and far
    // too many. The others have the right size and odd content.
    const std::vector<ForeignFile> files = {
        {"0 bytes", ""},
        {"199 bytes", table_of("SHORT", 1000, 10).substr(0, 199)},
        {"201 bytes", table_of("LONG", 1000, 10) + "X"},
        {"10000 bytes", random_bytes(10000, 1)},
        {"200 random bytes", random_bytes(200, 2)},
        {"names without a NUL", table_of("WWWWWWWWWWWWWWWW", 5000, 100)},
        {"scores -1 and 2^31 - 1", extreme},
    };
    const fs::path dir = test_directory();
    for (const ForeignFile& file : files) {
        SCOPED_TRACE(file.what);
        // The temporary stream closes at the end of this statement, so the game finds the complete
        // file. Opening it also truncates what the case before left.
        std::ofstream(dir / "dorvane.hsc", std::ios::binary) << file.content;
        const ExeResult result = run_dorvane(dir, "", LOOK_AROUND);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_NE(read_text_file(dir / "highscores.json").find("\"screen\":\"highscores\""), std::string::npos);
        EXPECT_NE(read_text_file(dir / "play.json").find("\"screen\":\"play\""), std::string::npos);
        // LOOK_AROUND opens the highscores but never presses S, so there is no reason for the file
        // to be written, not even to repair it.
        EXPECT_EQ(read_text_file(dir / "dorvane.hsc"), file.content) << "the file changed without a save";
    }
}

// The saving player: highscores, S, back, quit.
constexpr const char* SAVE_ON_THE_HIGHSCORE_SCREEN =
    "wait 500\nkey Space\nwait 3000\nkey F3\nwait 2500\nkey S\nwait 500\nstate ../saved.json\nkey Space\nwait 1000\n";

TEST(BadInput, AReadOnlyDirectoryRefusesTheSaveWithOneLineAndKeepsTheTable)
{
    const fs::path dir = test_directory();
    const Bytes table = table_of("KEEP", 3000, 500);
    std::ofstream(dir / "dorvane.hsc", std::ios::binary) << table;
    fs::create_directories(dir / "ro");
    std::ofstream(dir / "ro" / "dorvane.hsc", std::ios::binary) << table;
    std::ofstream(dir / "script.txt") << SAVE_ON_THE_HIGHSCORE_SCREEN;
    ::chmod((dir / "ro" / "dorvane.hsc").c_str(), 0444);
    ::chmod((dir / "ro").c_str(), 0555);
    ::chmod(dir.c_str(), 0777);
    // Root writes anywhere: run the game as nobody then.
    std::string as_user;
    if (::geteuid() == 0) {
        if (std::system("command -v setpriv >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "root without setpriv cannot try a read-only directory";
        as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    const std::string command = "cd '" + (dir / "ro").string() + "' && " + as_user +
        "'" DORVANE_EXE "' --headless --script ../script.txt >../out.txt 2>../err.txt";
    const int status = std::system(command.c_str());
    ::chmod((dir / "ro").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string err = read_text_file(dir / "err.txt");
    EXPECT_EQ(count_lines(err), 1) << err;
    EXPECT_NE(err.find("cannot save the highscores"), std::string::npos) << err;
    EXPECT_EQ(read_text_file(dir / "ro" / "dorvane.hsc"), table);
    EXPECT_NE(read_text_file(dir / "saved.json").find("\"screen\":\"highscores\""), std::string::npos)
        << "the game goes on after the refused save";
    EXPECT_EQ(fs::directory_iterator(dir / "ro")->path().filename(), "dorvane.hsc");
}

TEST(BadInput, ScriptsOfRandomLinesRunOrAreRefusedWithOneLine)
{
    const std::vector<std::string> words = {
        "wait", "key", "type",  "mouse", "press", "release", "click",       "joy",  "joybutton", "shot",  "state",
        "quit", "F1",  "Space", "left",  "down",  "-5",      "99999999999", "1000", "0",         "Alt-Q", "#"};
    std::mt19937 rng(7);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    const fs::path dir = test_directory();
    int refused = 0;
    for (int run = 0; run < 12; ++run) {
        std::string script;
        for (int line = 0; line < 30; ++line) {
            const size_t count = pick(4);
            for (size_t w = 0; w < count; ++w)
                script += (w ? " " : "") +
                    (pick(5) == 0 ? random_bytes(pick(8) + 1, run * 100 + line) : words[pick(words.size())]);
            script += "\n";
        }
        std::ofstream(dir / "random.txt", std::ios::binary) << script;
        const ExeResult result = run_dorvane(dir, "--headless --script random.txt");
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_TRUE(result.exit_code == 0 || result.exit_code == 2) << result.exit_code << " " << result.err;
        if (result.exit_code == 2) {
            ++refused;
            EXPECT_EQ(count_lines(result.err), 1) << result.err;
            EXPECT_EQ(result.err.rfind("dorvane: random.txt:", 0), 0u) << result.err;
        }
    }
    EXPECT_GT(refused, 0) << "random lines should mostly be refused";
}

TEST(BadInput, AbsurdOptionValuesAreRefusedWithOneLine)
{
    const std::vector<std::string> cases = {
        "--seed -1",
        "--seed 65536",
        "--seed 99999999999999999999999",
        "--seed ''",
        "--seed 12abc",
        "--seed",
        "--far-heap 9999999999",
        "--far-heap -5",
        "--script",
        "--hsc",
        "--audio-out",
        "--record",
        "--replay",
        "--audio-out /no/such/dir/out.wav",
        "--record /no/such/dir/game.replay",
        "--replay /no/such/file",
        "--replay .",
        "--script .",
        "---",
        "--SEED 5",
        "--help=yes",
    };
    const fs::path dir = test_directory();
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        const ExeResult result = run_dorvane(dir, "--headless " + args);
        EXPECT_EQ(result.exit_code, 2) << result.err;
        EXPECT_EQ(count_lines(result.err), 1) << result.err;
    }
    // Hundreds of plain arguments are the game's own: no ADLIB, no crash.
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += " word";
    const ExeResult result = run_dorvane(dir, "--headless" + many);
    EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 2) << result.exit_code;
    if (result.exit_code == 2) {
        EXPECT_EQ(count_lines(result.err), 1) << result.err;
    }
}

// ---- what the program reads and writes, when it is not a plain file ---------------------

// What stands at `name` in dir: the kind of thing, a device's number, a
// file's bytes, a link's target.
std::string standing(const fs::path& path)
{
    struct stat status {};
    // lstat() describes a link itself and does not follow it, so a link replaced by a plain file
    // gives a different text.
    if (::lstat(path.c_str(), &status) != 0)
        return "nothing";
    // Only the type bits of the mode are kept, so a change of permissions alone does not count.
    // The content is added for regular files only: reading a FIFO could block and reading the zero
    // device would never end.
    std::string what = std::to_string(status.st_mode & S_IFMT) + ":" + std::to_string(status.st_rdev);
    if (S_ISREG(status.st_mode))
        what += ":" + read_text_file(path);
    if (S_ISLNK(status.st_mode))
        what += ":" + fs::read_symlink(path).string();
    return what;
}

// Makes the thing at dir/x; returns why it cannot be made here, or nullptr.
using Maker = const char* (*)(const fs::path& x);

const char* make_fifo(const fs::path& x)
{
    return ::mkfifo(x.c_str(), 0666) == 0 ? nullptr : "mkfifo failed";
}
const char* make_zero_device(const fs::path& x)
{
    return ::mknod(x.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0 ? nullptr : "making a device node needs root";
}
const char* make_directory(const fs::path& x)
{
    fs::create_directory(x);
    return nullptr;
}
const char* make_read_only_file(const fs::path& x)
{
    std::ofstream(x) << "wait 100\n";
    ::chmod(x.c_str(), 0444);
    return nullptr;
}

struct Thing {
    const char* what;
    // May be nullptr where the caller makes the thing itself, as the test of the readers does for
    // its oversized file. The test of the captures calls it without asking, so its entries all
    // need one.
    Maker make;
};

// The list is built once and shared. Callers copy it before they add a case of their own.
const std::vector<Thing>& odd_things()
{
    static const std::vector<Thing> things = {
        {"a FIFO", make_fifo},
        {"a zero device of our own", make_zero_device},
        {"a directory", make_directory},
    };
    return things;
}

// Runs the game with a time limit that only a hang reaches.
ExeResult run_bounded(const fs::path& dir, const std::string& as, const std::string& args)
{
    const std::string command =
        "cd '" + dir.string() + "' && timeout 120 " + as + "'" DORVANE_EXE "' " + args + " >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    ExeResult result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = read_text_file(dir / "stderr.txt");
    return result;
}

TEST(BadInput, ScriptsAndReplaysAreReadOnlyFromRegularFilesOfTheirSize)
{
    const fs::path dir = test_directory();
    ::chmod(dir.c_str(), 0755);
    // Sparse files one byte over each limit.
    struct Reader {
        const char* option;
        uint64_t limit_bytes;
    };
    for (const Reader reader : {Reader{"--script", 16u << 20}, Reader{"--replay", 256u << 20}}) {
        for (const TestUser& user : test_users()) {
            // No command means that this user cannot be tried here, and the user is passed over.
            const char* as = command_as(user);
            if (!as)
                continue;
            std::vector<Thing> things = odd_things();
            things.push_back({"a file one byte over the limit", nullptr});
            for (const Thing& thing : things) {
                SCOPED_TRACE(std::string(reader.option) + " " + thing.what + ", as " + user.name);
                const fs::path x = dir / "x";
                // The cases share one path, and what stands there may be a directory, which a
                // plain remove would refuse if it were not empty.
                fs::remove_all(x);
                const char* why = nullptr;
                if (thing.make) {
                    why = thing.make(x);
                } else {
                    // resize_file() needs an existing file, so an empty one is made first. Growing
                    // it leaves a hole, and even the file of 256 MiB and one byte takes next to no
                    // disk space.
                    std::ofstream{x};
                    fs::resize_file(x, reader.limit_bytes + 1);
                }
                if (why) {
                    std::cout << "[  SKIPPED ] " << thing.what << ": " << why << "\n";
                    continue;
                }
                give_to(dir, user);
                const std::string before = standing(x);
                const ExeResult result = run_bounded(dir, as, std::string("--headless ") + reader.option + " x");
                EXPECT_EQ(result.exit_code, 2) << result.err;
                EXPECT_EQ(count_lines(result.err), 1) << result.err;
                // The prefix stops before the word for the kind of file, so the same check serves
                // scripts and replays.
                EXPECT_EQ(result.err.rfind("dorvane: x: cannot open the ", 0), 0u) << result.err;
                // The oversized file is left out, as comparing it would mean reading up to 256 MiB
                // once more.
                if (thing.make) {
                    EXPECT_EQ(standing(x), before);
                }
                fs::remove_all(x);
            }
        }
    }
}

TEST(BadInput, CapturesNeverReplaceWhatIsNotAPlainFileTheyMayWrite)
{
    const fs::path dir = test_directory();
    ::chmod(dir.c_str(), 0755);
    std::vector<Thing> things = odd_things();
    things.push_back({"a read-only file", make_read_only_file});
    struct Capture {
        const char* what;
        std::string args;  // x is the capture's file
        int exit_code;     // a capture named on the command line stops the start
    };
    // shot and state are script commands, so their failure comes while the game runs and leaves
    // the exit code at 0. The other two are opened before the start and stop it with 2.
    const std::vector<Capture> captures = {
        {"shot", "--headless --script script.txt", 0},
        {"state", "--headless --script script.txt", 0},
        {"--audio-out", "--headless --script script.txt --audio-out x", 2},
        {"--record", "--headless --script script.txt --record x", 2},
    };
    for (const TestUser& user : test_users()) {
        const char* as = command_as(user);
        if (!as)
            continue;
        for (const Capture& capture : captures) {
            for (const Thing& thing : things) {
                SCOPED_TRACE(std::string(capture.what) + " to " + thing.what + ", as " + user.name);
                const fs::path x = dir / "x";
                fs::remove_all(x);
                if (const char* why = thing.make(x)) {
                    std::cout << "[  SKIPPED ] " << thing.what << ": " << why << "\n";
                    continue;
                }
                std::string script = "wait 200\n";
                // Only the two script commands need a line in the script; for the options it is
                // just a short wait.
                if (capture.what == std::string("shot") || capture.what == std::string("state"))
                    script += std::string(capture.what) + " x\n";
                std::ofstream(dir / "script.txt") << script;
                give_to(dir / "script.txt", user);
                // The user owns both x and the directory, so replacing x by renaming a new file
                // over it would be permitted. That it stays is therefore the game's own decision.
                give_to(x, user);
                give_to(dir, user);
                const std::string before = standing(x);
                const ExeResult result = run_bounded(dir, as, capture.args);
                EXPECT_EQ(result.exit_code, capture.exit_code) << result.err;
                EXPECT_EQ(count_lines(result.err), 1) << result.err;
                // The message must name the file. The space in front keeps the x from matching
                // inside another word.
                EXPECT_NE(result.err.find(" x"), std::string::npos) << result.err;
                EXPECT_EQ(standing(x), before) << "the capture replaced what was there";
                std::vector<std::string> names;
                for (const auto& entry : fs::directory_iterator(dir))
                    names.push_back(entry.path().filename().string());
                // A directory is listed in no fixed order, so the names are sorted before the
                // comparison. The exact list also shows that no temporary file was left behind;
                // stdout.txt and stderr.txt come from run_bounded().
                std::sort(names.begin(), names.end());
                EXPECT_EQ(names, (std::vector<std::string>{"script.txt", "stderr.txt", "stdout.txt", "x"}));
                fs::remove_all(x);
            }
        }
    }
}

TEST(BadInput, CapturesThroughALinkLandInItsTargetAndKeepTheLink)
{
    const fs::path dir = test_directory();
    fs::create_directory(dir / "elsewhere");
    for (const char* capture : {"shot", "state"}) {
        SCOPED_TRACE(capture);
        // Written anew for each capture, so the second one cannot pass on what the first left in
        // the target.
        std::ofstream(dir / "elsewhere" / "target") << "old";
        fs::remove(dir / "link");
        // A relative target is resolved from the link's own directory, and the text read back must
        // still be this relative one.
        fs::create_symlink("elsewhere/target", dir / "link");
        const ExeResult result = run_dorvane(dir, "", std::string("wait 200\n") + capture + " link\n");
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_TRUE(fs::is_symlink(dir / "link"));
        EXPECT_EQ(fs::read_symlink(dir / "link"), "elsewhere/target");
        const std::string landed = read_text_file(dir / "elsewhere" / "target");
        EXPECT_NE(landed, "old");
        // A screenshot starts with the PNG signature and a state dump with a brace. Either is
        // accepted for either capture.
        EXPECT_TRUE(landed.rfind("\x89PNG", 0) == 0 || landed.rfind("{", 0) == 0) << landed.substr(0, 20);
    }
}

TEST(BadInput, ControlCharactersInErrorLinesAreEscaped)
{
    const fs::path dir = test_directory();
    struct Case {
        const char* what;
        std::string script;  // written to the file named `name`
        std::string name;
        std::string shown;  // what the line must hold instead
    };
    const std::vector<Case> cases = {
        {"a key name that clears the screen", "key \x1b[2J\x1b[H\n", "s.txt", "\\x1B[2J\\x1B[H"},
        {"a carriage return in a word", "frobnicate\rwait 5\n", "s.txt", "frobnicate\\x0Dwait"},
        {"a terminal title in a file name", "shot /no/such/dir/\x1b]0;x\x07.png\n", "s.txt", "\\x1B]0;x\\x07.png"},
        {"a C1 control in UTF-8",
         "key \xc2\x9b"
         "31m\n",
         "s.txt", "\\xC2\\x9B31m"},
        {"control characters in the script's name", "key ?\x01\n", "a\x1b[1mb", "a\\x1B[1mb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir / c.name, std::ios::binary) << c.script;
        const std::string command = "cd '" + dir.string() + "' && '" DORVANE_EXE "' --headless --script '" + c.name +
            "' >stdout.txt 2>stderr.txt";
        std::system(command.c_str());
        const std::string err = read_text_file(dir / "stderr.txt");
        EXPECT_EQ(count_lines(err), 1) << err;
        EXPECT_NE(err.find(c.shown), std::string::npos) << err;
        for (size_t i = 0; i + 1 < err.size(); ++i)
            EXPECT_FALSE(static_cast<unsigned char>(err[i]) < 0x20 || err[i] == 0x7F)
                << "raw byte at " << i << ": " << err;
        fs::remove(dir / c.name);
    }
}

// The game started as a shell starts it, its pid at hand for a signal.
pid_t spawn_dorvane(const fs::path& dir, const std::vector<std::string>& args)
{
    // The game is started without a shell or timeout in between, so the returned pid is the game's
    // own and a signal sent to it reaches the game directly.
    const pid_t child = ::fork();
    if (child == 0) {
        // The child leaves through _exit(), so it does not run the exit handlers or flush the
        // buffers it copied from the test program. Codes 96 and 97 are neither 0 nor a signal, so
        // a failed start fails the test.
        if (::chdir(dir.c_str()) != 0)
            ::_exit(97);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // The pointers refer to the strings in args, which stay alive until execv() replaces the
        // process. The casts are needed because execv() takes pointers to non-const characters,
        // though it does not change them.
        std::vector<char*> argv = {const_cast<char*>(DORVANE_EXE)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        // execv() finds the end of the list by this null pointer. The signals are then set back to
        // their default action, since one that the test runner ignores would stay ignored across
        // execv().
        argv.push_back(nullptr);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        ::execv(DORVANE_EXE, argv.data());
        ::_exit(96);
    }
    return child;
}

TEST(BadInput, SigintAndSigtermEndTheProgramAtEveryStageOfItsStart)
{
    const fs::path dir = test_directory();
    // A long script (the parse takes a while), then a day of waiting.
    {
        // The stream lives in a block of its own, so the file is complete and closed before the
        // first game reads it.
        std::ofstream script(dir / "long.txt");
        // Each line is 4002 bytes, so 3500 of them make about 14.0 million bytes, below the 16 MiB
        // (16777216) that a script may have. A longer one would be refused with code 2 before the
        // wait.
        const std::string comment = "#" + std::string(4000, '-') + "\n";
        for (int i = 0; i < 3500; ++i)
            script << comment;
        script << "wait 86400000\n";
    }
    constexpr int BOUND_S = 60;  // only a program that ignores the signal gets near it
    for (const int signal_number : {SIGTERM, SIGINT}) {
        // The delays reach from before the child has even called execv() through the parse of the
        // script to the long wait.
        for (const long delay_us : {0L, 1000L, 3000L, 10000L, 30000L, 100000L, 300000L, 1000000L}) {
            SCOPED_TRACE(std::string(signal_number == SIGTERM ? "SIGTERM" : "SIGINT") + " after " +
                         std::to_string(delay_us) + " us");
            const pid_t game = spawn_dorvane(dir, {"--headless", "--script", "long.txt"});
            // Without this check a failed fork() would pass -1 to kill(), which sends the signal
            // to every process the user may signal.
            ASSERT_GT(game, 0);
            ::usleep(static_cast<useconds_t>(delay_us));
            ::kill(game, signal_number);
            int status = 0;
            pid_t ended = 0;
            // Asks ten times a second, 600 times at most. waitpid() with WNOHANG returns 0 while
            // the game still runs; its pid, or -1 for an error, ends the loop.
            for (int tenth = 0; tenth < BOUND_S * 10 && ended == 0; ++tenth) {
                ended = ::waitpid(game, &status, WNOHANG);
                if (ended == 0)
                    ::usleep(100000);
            }
            // SIGKILL cannot be ignored, so the blocking waitpid() after it returns and leaves no
            // zombie for the next round. The status then tells of the SIGKILL, so the check below
            // is passed over.
            if (ended == 0) {
                ::kill(game, SIGKILL);
                ::waitpid(game, &status, 0);
                ADD_FAILURE() << "the signal did not end the program";
                continue;
            }
            // Killed by it during the start, or the orderly shutdown after.
            EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == signal_number) ||
                        (WIFEXITED(status) && WEXITSTATUS(status) == 0))
                << status;
        }
    }
}

}  // namespace
