// The window's options on the command line: --fullscreen and --scale N,
// good values taken, bad ones refused with one line (the caller exits 2).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/host.h"
#include "tests/support/exe_runner.h"

namespace {

// Runs the option parser on made-up command lines and compares the options it fills in, and the
// text it sends to stderr, with the expected ones. The first three tests go through parse, which
// builds an argv and captures stderr around a single parser call. The last test starts the real
// program instead, so the exit code and the help text are checked as well.
struct Parsed {
    bool ok = false;
    HostOptions options;
    std::string error;
};

Parsed parse(std::vector<std::string> args)
{
    // The program name takes slot 0, so the cases list just what follows it and game_argc is 1
    // when no game argument is left.
    args.insert(args.begin(), "dorvane");
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not grow or change from here until the
    // parser has returned.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    // The closing null is not counted: {"--scale", "2"} gives an argument count of 3 but four
    // pointers.
    argv.push_back(nullptr);
    Parsed parsed;
    testing::internal::CaptureStderr();
    parsed.ok = host_parse_options(static_cast<int>(args.size()), argv.data(), parsed.options);
    // This also ends the capture, so it must run after each CaptureStderr, even when the parser
    // refused the arguments.
    parsed.error = testing::internal::GetCapturedStderr();
    return parsed;
}

TEST(WindowOptions, WithoutWindowOptionsTheWindowIsThreeTimesAndNotFullscreen)
{
    const Parsed parsed = parse({});
    ASSERT_TRUE(parsed.ok);
    EXPECT_FALSE(parsed.options.fullscreen);
    EXPECT_EQ(parsed.options.window_scale, 3);
    EXPECT_EQ(parsed.options.scaler, Scaler::sharp);
}

TEST(WindowOptions, GoodWindowOptionsAreTakenAndLeaveTheGameItsArguments)
{
    const struct {
        std::vector<std::string> args;
        bool fullscreen;
        int scale;
        Scaler scaler = Scaler::sharp;
    } cases[] = {
        {{"--fullscreen"}, true, 3},
        {{"--scale", "1"}, false, 1},
        {{"--scale", "8"}, false, 8},
        {{"--scale", "04"}, false, 4},
        {{"--scale", "2", "--fullscreen", "ADLIB"}, true, 2},
        {{"--scale", "5", "--scale", "6"}, false, 6},  // the last one counts
        {{"--scaler", "nearest", "ADLIB"}, false, 3, Scaler::nearest},
        {{"--scaler", "nearest", "--scaler", "sharp"}, false, 3, Scaler::sharp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const Parsed parsed = parse(c.args);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.fullscreen, c.fullscreen);
        EXPECT_EQ(parsed.options.window_scale, c.scale);
        EXPECT_EQ(parsed.options.scaler, c.scaler);
        const bool adlib = std::find(c.args.begin(), c.args.end(), "ADLIB") != c.args.end();
        EXPECT_EQ(parsed.options.game_argc, adlib ? 2 : 1) << "the window's options are taken out";
    }
}

TEST(WindowOptions, ABadScaleIsRefusedWithOneLine)
{
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--scale", "0"}, "dorvane: --scale takes a number from 1 to 8, not: 0\n"},
        {{"--scale", "9"}, "dorvane: --scale takes a number from 1 to 8, not: 9\n"},
        {{"--scale", "-2"}, "dorvane: --scale takes a number from 1 to 8, not: -2\n"},
        {{"--scale", "+2"}, "dorvane: --scale takes a number from 1 to 8, not: +2\n"},
        {{"--scale", "2x"}, "dorvane: --scale takes a number from 1 to 8, not: 2x\n"},
        {{"--scale", "1.5"}, "dorvane: --scale takes a number from 1 to 8, not: 1.5\n"},
        {{"--scale", ""}, "dorvane: --scale takes a number from 1 to 8, not: \n"},
        {{"--scale", "99999999999999999999"},
         "dorvane: --scale takes a number from 1 to 8, not: 99999999999999999999\n"},
        {{"--scale"}, "dorvane: option needs a value: --scale\n"},
        {{"--scaler", "linear"}, "dorvane: --scaler takes sharp or nearest, not: linear\n"},
        {{"--scaler", "Sharp"}, "dorvane: --scaler takes sharp or nearest, not: Sharp\n"},
        {{"--scaler"}, "dorvane: option needs a value: --scaler\n"},
        {{"--fullscreen=yes"}, "dorvane: unknown option: --fullscreen=yes\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const Parsed parsed = parse(c.args);
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.error, c.error);
    }
}

// The executable: a bad value ends it with code 2 and the one line, before
// any window; --help names both options.
TEST(WindowOptions, TheExecutableEndsWithCodeTwoOnABadScaleAndItsHelpNamesTheWindowOptions)
{
    const auto dir = test_directory();
    const ExeResult bad = run_dorvane(dir, "--scale 0");
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_EQ(bad.err, "dorvane: --scale takes a number from 1 to 8, not: 0\n");
    const ExeResult help = run_dorvane(dir, "--help");
    EXPECT_EQ(help.exit_code, 0);
    for (const char* text : {"--fullscreen", "--scale N", "Alt-Enter", "F12"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
}

}  // namespace
