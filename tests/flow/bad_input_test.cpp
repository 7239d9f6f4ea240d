// Outside input tried the hard way, through the game's executable: foreign
// highscore files of every size and content, a directory the game may not
// write, scripts of random lines and absurd option values. The game starts,
// shows its screens, never crashes and never loses a table it had.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/exe_runner.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::string;

Bytes record(const std::string& name, int32_t score)
{
    Bytes bytes(20, '\0');
    std::copy(name.begin(), name.begin() + std::min<size_t>(name.size(), 16), bytes.begin());
    const auto value = static_cast<uint32_t>(score);
    for (int i = 0; i < 4; ++i)
        bytes[16 + i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

Bytes table_of(const std::string& name, int32_t first_score, int32_t step)
{
    Bytes bytes;
    for (int row = 0; row < 10; ++row)
        bytes += record(name, first_score + row * step);
    return bytes;
}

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
    Bytes extreme = record("NEG", -1);
    for (int row = 1; row < 10; ++row)
        extreme += record("MAX", INT32_MAX);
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
        std::ofstream(dir / "dorvane.hsc", std::ios::binary) << file.content;
        const ExeResult result = run_dorvane(dir, "", LOOK_AROUND);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_NE(read_text_file(dir / "highscores.json").find("\"screen\":\"highscores\""), std::string::npos);
        EXPECT_NE(read_text_file(dir / "play.json").find("\"screen\":\"play\""), std::string::npos);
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
    const std::string command = "cd '" + (dir / "ro").string() + "' && " + as_user + "'" DORVANE_EXE
                                "' --headless --script ../script.txt >../out.txt 2>../err.txt";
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
    const std::vector<std::string> words = {"wait", "key", "type", "mouse", "press", "release", "click",
                                            "joy", "joybutton", "shot", "state", "quit", "F1", "Space",
                                            "left", "down", "-5", "99999999999", "1000", "0", "Alt-Q", "#"};
    std::mt19937 rng(7);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    const fs::path dir = test_directory();
    int refused = 0;
    for (int run = 0; run < 12; ++run) {
        std::string script;
        for (int line = 0; line < 30; ++line) {
            const size_t count = pick(4);
            for (size_t w = 0; w < count; ++w)
                script += (w ? " " : "") + (pick(5) == 0 ? random_bytes(pick(8) + 1, run * 100 + line) : words[pick(words.size())]);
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
        "--seed -1", "--seed 65536", "--seed 99999999999999999999999", "--seed ''", "--seed 12abc",
        "--seed", "--far-heap 9999999999", "--far-heap -5", "--script", "--hsc", "--audio-out",
        "--record", "--replay", "--audio-out /no/such/dir/out.wav", "--record /no/such/dir/game.replay",
        "--replay /no/such/file", "--replay .", "--script .", "---", "--SEED 5", "--help=yes",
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

}  // namespace
