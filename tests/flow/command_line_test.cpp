// The command line's two tables (the host's and the game's): every option
// they list is taken by the executable, shown by --help and described in the
// man page the build writes; an option missing its value is refused with one
// line; no name is listed twice.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "flow/game_options.h"
#include "pc/host.h"
#include "tests/support/exe_runner.h"

namespace fs = std::filesystem;

namespace {

std::vector<OptionTable> both_tables()
{
    return {host_option_table(), game_option_table()};
}

// A good value for each option that takes one. A new option with a value
// needs one here, or the first test says so.
const std::map<std::string, std::string>& sample_values()
{
    static const std::map<std::string, std::string> samples = {
        {"--seed", "7"},
        {"--script", "input.script"},
        {"--audio-out", "out.wav"},
        {"--scale", "2"},
        {"--scaler", "nearest"},
        {"--record", "game.replay"},
        {"--replay", std::string("'") + DORVANE_SOURCE_DIR + "/tests/replays/game_a_mouse.replay'"},
        {"--link", std::string("'") + DORVANE_SOURCE_DIR + "/tests/replays/game_a_mouse.replay'"},
        {"--verify", std::string("'") + DORVANE_SOURCE_DIR + "/tests/replays/game_a_mouse.replay'"},
        {"--score", std::string("11028 --verify '") + DORVANE_SOURCE_DIR + "/tests/replays/game_a_mouse.replay'"},
        {"--resume", std::string("'") + DORVANE_SOURCE_DIR + "/tests/replays/game_a_mouse.replay'"},
        {"--far-heap", "0"},
        {"--hsc", "table.hsc"},
        {"--solve-limit", "2.5"},
    };
    return samples;
}

// The page as a reader sees it, on lines wide enough for any name, with
// single spaces.
std::string rendered_man_page(const fs::path& dir)
{
    const fs::path page = fs::path(DORVANE_BUILD_DIR) / "dist/dorvane.6";
    const std::string command = "MANWIDTH=1000 LC_ALL=C.UTF-8 man -P cat -l '" + page.string() + "' >'" +
        (dir / "page.txt").string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << page;
    return std::regex_replace(read_text_file(dir / "page.txt"), std::regex("[ \\t]+"), " ");
}

TEST(CommandLine, EveryOptionIsTakenShownByHelpAndInTheManPage)
{
    const fs::path dir = test_directory();
    const ExeResult help = run_dorvane(dir, "--help");
    ASSERT_EQ(help.exit_code, 0);
    const std::string page = rendered_man_page(dir);
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << "a --help line wider than a terminal: " << line;
    for (const OptionTable& table : both_tables()) {
        EXPECT_NE(help.out.find(std::string(table.heading) + ":\n"), std::string::npos) << table.heading;
        for (size_t i = 0; i < table.count; ++i) {
            const OptionEntry& entry = table.entries[i];
            SCOPED_TRACE(entry.name);
            const std::string shown =
                std::string(entry.name) + (entry.argument ? std::string(" ") + entry.argument : "");
            std::string value;
            if (entry.argument) {
                const auto sample = sample_values().find(entry.name);
                ASSERT_NE(sample, sample_values().end()) << "no sample value for " << entry.name << " in this test";
                value = " " + sample->second;
            }
            // --help is answered after the whole command line is read.
            const ExeResult taken = run_dorvane(dir, std::string(entry.name) + value + " --help");
            EXPECT_EQ(taken.exit_code, 0) << taken.err;
            EXPECT_EQ(taken.err, "");
            EXPECT_NE(help.out.find("\n  " + shown + " "), std::string::npos) << help.out;
            EXPECT_NE(page.find(shown), std::string::npos) << "missing from the man page";
        }
    }
}

TEST(CommandLine, AnOptionWithoutItsValueIsRefusedWithOneLine)
{
    for (const OptionTable& table : both_tables()) {
        for (size_t i = 0; i < table.count; ++i) {
            const OptionEntry& entry = table.entries[i];
            if (!entry.argument || entry.value_optional)
                continue;
            SCOPED_TRACE(entry.name);
            std::string program = "dorvane", name = entry.name;
            char* argv[] = {program.data(), name.data(), nullptr};
            HostOptions host;
            GameOptions game;
            testing::internal::CaptureStderr();
            EXPECT_FALSE(host_parse_options(2, argv, host, game_option_table(game)));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "dorvane: option needs a value: " + name + "\n");
        }
    }
}

TEST(CommandLine, EachSideFillsInItsOwnOptionsAndLeavesTheGameItsArguments)
{
    std::vector<std::string> args = {"dorvane", "--hsc", "a.hsc", "--seed", "9", "adlib", "--solve", "--headless"};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    HostOptions host;
    GameOptions game;
    ASSERT_TRUE(host_parse_options(static_cast<int>(args.size()), argv.data(), host, game_option_table(game)));
    EXPECT_STREQ(game.hsc_path, "a.hsc");
    EXPECT_TRUE(game.solve);
    EXPECT_EQ(host.hsc_path, nullptr) << "the game names its file to the host at its start";
    EXPECT_TRUE(host.seed_given);
    EXPECT_EQ(host.seed, 9);
    EXPECT_TRUE(host.headless);
    ASSERT_EQ(host.game_argc, 2);
    EXPECT_STREQ(host.game_argv[1], "adlib");
    // The host's table alone does not know the game's options.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(host_parse_options(static_cast<int>(args.size()), argv.data(), host));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "dorvane: unknown option: --hsc\n");
}

TEST(CommandLine, NoNameIsListedTwice)
{
    std::set<std::string> names;
    for (const OptionTable& table : both_tables()) {
        for (size_t i = 0; i < table.count; ++i) {
            EXPECT_EQ(std::string(table.entries[i].name).rfind("--", 0), 0u) << table.entries[i].name;
            EXPECT_TRUE(names.insert(table.entries[i].name).second)
                << table.entries[i].name << " is listed twice: the second is never reached";
        }
    }
}

}  // namespace
