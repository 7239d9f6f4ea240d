// The program's spine through the headless executable: the command line,
// start-up and its one failure, the title wait and the main menu's keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/game_options.h"
#include "flow/startup.h"
#include "pc/host.h"
#include "tests/support/case_name.h"
#include "tests/support/exe_runner.h"

namespace {

// Past the title (a key ends its wait) and the two fades, into the menu.
const std::string TO_MENU = "wait 100\nkey Space\nwait 4000\n";

// Takes the text between the quotes after "screen": from a state dump, so {"screen":"menu"} gives
// menu. A dump without the member gives "?", which equals no screen name and makes the comparison
// fail visibly.
std::string screen_of(const std::string& json)
{
    const auto at = json.find("\"screen\":\"");
    if (at == std::string::npos)
        return "?";
    // 10 is the length of the searched text, from its opening quote to the quote that begins the
    // value.
    const auto start = at + 10;
    return json.substr(start, json.find('"', start) - start);
}

// Reads a whole number from a state dump. A missing member gives -999999, a value no test expects;
// a member that holds text makes std::stol throw.
long member_of(const std::string& json, const std::string& name)
{
    const auto at = json.find("\"" + name + "\":");
    if (at == std::string::npos)
        return -999999;
    // The 3 stands for the two quotes and the colon around the name. std::stol stops at the first
    // character after the number, so the rest of the dump does no harm.
    return std::stol(json.substr(at + name.size() + 3));
}

// The options come from their tables, the one list of them: each has a line
// of its own. The rest is the design's: its argument, its file, its keys.
TEST(Spine, HelpNamesEveryOptionTheKeysAndTheHighscoreFile)
{
    const auto dir = test_directory();
    const ExeResult r = run_dorvane(dir, "--help");
    EXPECT_EQ(r.exit_code, 0);
    for (const OptionTable& table : {host_option_table(), game_option_table()})
        for (size_t i = 0; i < table.count; ++i) {
            const std::string name = table.entries[i].name;
            EXPECT_NE(r.out.find("\n  " + name + ' '), std::string::npos) << name;
        }
    for (const char* word : {"ADLIB", "dorvane.hsc", "F10", "Alt-S", "Alt-X", "F5"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

TEST(Spine, VersionPrintsOneLine)
{
    const auto dir = test_directory();
    const ExeResult r = run_dorvane(dir, "--version");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(count_lines(r.out), 1);
}

TEST(Spine, DumpBoardsPrintsTenBoardsOfEighteenRows)
{
    const auto dir = test_directory();
    const ExeResult r = run_dorvane(dir, "--seed 7 --dump-boards");
    EXPECT_EQ(r.exit_code, 0);
    // Each board is one heading line and 18 rows, so ten boards make 190 lines.
    EXPECT_EQ(count_lines(r.out), 10 * 19);
    // rfind with position 0 can match only at the very start, so this asks whether the output
    // begins with the heading.
    EXPECT_EQ(r.out.rfind("stage 0 mode A\n", 0), 0u);
    EXPECT_EQ(run_dorvane(dir, "--seed 7 --dump-boards").out, r.out) << "the same seed, the same boards";
}

struct BadCommandLine {
    const char* name;
    const char* args;
    const char* script;  // empty: no script
    const char* named;   // what the one line on stderr names
};
void PrintTo(const BadCommandLine& c, std::ostream* os)
{
    *os << c.name << " (names " << c.named << ")";
}

class SpineBadInput : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(SpineBadInput, ExitsTwoWithOneLineNamingTheProblem)
{
    const auto dir = test_directory();
    const BadCommandLine& c = GetParam();
    const ExeResult r = run_dorvane(dir, c.args, c.script);
    // Exit code 2 keeps a bad command line apart from a failed start-up, which exits with 1.
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(count_lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    // The complaint goes to stderr alone; the start-up failure, by contrast, is printed on stdout.
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpineBadInput,
    ::testing::Values(
        BadCommandLine{"UnknownOption", "--headless --frobnicate", "", "--frobnicate"},
        BadCommandLine{"SeedTooLarge", "--headless --seed 70000", "", "70000"},
        BadCommandLine{"ResumeAndVerify", "--resume a.replay --verify b.replay", "", "--resume does not go with"},
        BadCommandLine{"ScoreWithoutVerify", "--headless --score 100", "", "--score goes with"},
        BadCommandLine{"DailyAndSeed", "--headless --daily --seed 5", "", "--daily and --seed"},
        BadCommandLine{"MissingScriptFile", "--headless --script no-such-file.txt", "", "no-such-file.txt"},
        BadCommandLine{"BadScriptLine", "", "wait 100\nwait 100\nfly away\n", ":3"}),
    NamedCaseName{});

TEST(Spine, TheFailedStartUpReservationPrintsTwoLinesAndExitsOne)
{
    const auto dir = test_directory();
    const ExeResult r = run_dorvane(dir, "--far-heap 0", "wait 100\n");
    EXPECT_EQ(r.exit_code, 1);
    // The output is compared as a whole, so any further line on stdout would fail the test.
    EXPECT_EQ(r.out, "insufficient memory\nprogram aborted.\n");
}

TEST(Spine, FTenInTheMenuQuitsWithExitCodeZero)
{
    const auto dir = test_directory();
    const ExeResult r =
        run_dorvane(dir, "--seed 7", TO_MENU + "state menu.json\nkey F10\nwait 3000\nstate after.json\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(screen_of(read_text_file(dir / "menu.json")), "menu");
    EXPECT_FALSE(std::filesystem::exists(dir / "after.json")) << "the program should have ended";
}

TEST(Spine, AltXInTheMenuQuitsWithExitCodeZero)
{
    const auto dir = test_directory();
    // As with F10, the dump placed after the key must never be written.
    const ExeResult r = run_dorvane(dir, "--seed 7", TO_MENU + "key Alt-X\nwait 3000\nstate after.json\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "after.json"));
}

TEST(Spine, TheEndOfTheScriptEndsThroughTheOrderlyShutdown)
{
    const auto dir = test_directory();
    // No key asks to quit here: the script just stops in the menu, and the program must still end
    // with 0.
    EXPECT_EQ(run_dorvane(dir, "--seed 7", TO_MENU).exit_code, 0);
}

TEST(Spine, TheHighscoresAndTheInstructionsReturnToTheMenu)
{
    const auto dir = test_directory();
    const ExeResult r = run_dorvane(dir, "--seed 7",
                                    TO_MENU +
                                        "key F3\nwait 3000\nstate scores.json\nkey Enter\nwait 3000\n"
                                        "state menu1.json\nkey F4\nwait 3000\nstate instructions.json\n"
                                        "key q\nwait 3000\nstate menu2.json\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(screen_of(read_text_file(dir / "scores.json")), "highscores");
    EXPECT_EQ(screen_of(read_text_file(dir / "menu1.json")), "menu");
    EXPECT_EQ(screen_of(read_text_file(dir / "instructions.json")), "instructions");
    EXPECT_EQ(screen_of(read_text_file(dir / "menu2.json")), "menu");
    EXPECT_EQ(member_of(read_text_file(dir / "menu2.json"), "game_mode"), 0);
}

// The waits of the picture screens take Alt-S and Alt-X from start-up: on
// the highscore table Alt-S switches the music and the screen stays, Alt-X
// ends the program there.
TEST(Spine, TheHotKeysActInThePictureScreensWait)
{
    const auto dir = test_directory();
    const ExeResult r = run_dorvane(dir, "--seed 7 ADLIB",
                                    TO_MENU +
                                        "key F3\nwait 3000\nstate before.json\nkey Alt-S\nwait 500\n"
                                        "state switched.json\nkey Alt-X\nwait 3000\nstate after.json\n");
    EXPECT_EQ(r.exit_code, 0);
    const std::string before = read_text_file(dir / "before.json");
    const std::string switched = read_text_file(dir / "switched.json");
    EXPECT_EQ(screen_of(before), "highscores");
    EXPECT_EQ(member_of(before, "music_on"), 1);
    EXPECT_EQ(screen_of(switched), "highscores") << "the wait goes on after Alt-S";
    EXPECT_EQ(member_of(switched, "music_on"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "after.json")) << "Alt-X should have ended the program";
}

TEST(Spine, FFiveTwiceSwitchesTrainingOnAndFlashesOnlyOnce)
{
    // The menu stand-in is all background: during the 100 ms flash the whole
    // screen is blue, before and after it black.
    const auto dir = test_directory();
    const ExeResult r = run_dorvane(dir, "--seed 7",
                                    TO_MENU +
                                        "shot before.png\nkey F5\nwait 20\nshot first.png\nwait 300\n"
                                        "state on.json\nkey F5\nwait 20\nshot second.png\nwait 300\n"
                                        "state still.json\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(member_of(read_text_file(dir / "on.json"), "training_mode"), 1);
    EXPECT_EQ(member_of(read_text_file(dir / "still.json"), "training_mode"), 1);
    const std::string before = read_text_file(dir / "before.png");
    ASSERT_FALSE(before.empty());
    EXPECT_NE(read_text_file(dir / "first.png"), before) << "the first F5 flashes";
    EXPECT_EQ(read_text_file(dir / "second.png"), before) << "the second F5 does not";
}

TEST(Spine, TwoIdenticalRunsGiveIdenticalScreensAndStates)
{
    const std::string script = TO_MENU + "key F5\nkey F3\nwait 2000\nshot a.png\nstate a.json\n";
    const auto dir = test_directory();
    // Each run gets its own directory, as both write files of the same names and the second would
    // overwrite the first.
    std::filesystem::create_directories(dir / "one");
    std::filesystem::create_directories(dir / "two");
    ASSERT_EQ(run_dorvane(dir / "one", "--seed 7", script).exit_code, 0);
    ASSERT_EQ(run_dorvane(dir / "two", "--seed 7", script).exit_code, 0);
    EXPECT_EQ(read_text_file(dir / "one" / "a.png"), read_text_file(dir / "two" / "a.png"));
    EXPECT_EQ(read_text_file(dir / "one" / "a.json"), read_text_file(dir / "two" / "a.json"));
    // Two empty dumps would also be equal, so this makes sure that something was compared.
    EXPECT_FALSE(read_text_file(dir / "one" / "a.json").empty());
}

TEST(Spine, TheTitleWaitsThirtySecondsOfVirtualTimeWithoutInput)
{
    const auto dir = test_directory();
    // The first look comes at 29 seconds, one before the title's wait ends, and the second at 33,
    // which leaves three seconds for the change to the menu.
    ASSERT_EQ(run_dorvane(dir, "--seed 7", "wait 29000\nstate title.json\nwait 4000\nstate menu.json\n").exit_code, 0);
    EXPECT_EQ(screen_of(read_text_file(dir / "title.json")), "title");
    EXPECT_EQ(screen_of(read_text_file(dir / "menu.json")), "menu");
}

TEST(Spine, TheStateDumpHoldsEveryMemberOfTheHarness)
{
    const auto dir = test_directory();
    ASSERT_EQ(run_dorvane(dir, "--seed 7", TO_MENU + "state s.json\n").exit_code, 0);
    const std::string json = read_text_file(dir / "s.json");
    for (const char* name : {"screen", "stage", "game_mode", "training_mode", "score", "hud_highscore", "time_left",
                             "remaining_stones", "total_stones", "jokers_left", "joker_armed", "marked_cell",
                             "bonus_cell", "fm_available", "music_on", "board", "highscores"})
        EXPECT_NE(json.find("\"" + std::string(name) + "\":"), std::string::npos) << name;
    EXPECT_EQ(member_of(json, "music_on"), 1);
    EXPECT_EQ(member_of(json, "hud_highscore"), 20000) << "the built-in table's best";
}

// `args` begins with the program's name, as argv does, so the case with a single entry is a start
// without arguments.
struct FmCase {
    std::vector<const char*> args;
    bool fm;
};
void PrintTo(const FmCase& c, std::ostream* os)
{
    // Writes the arguments and then the expected answer, for example "dorvane ADLIB fm on", which
    // differs from case to case.
    for (const char* a : c.args)
        *os << a << ' ';
    *os << (c.fm ? "fm on" : "fm off");
}

class FmArgument : public ::testing::TestWithParam<FmCase> {};

TEST_P(FmArgument, OnlyASingleAdlibInAnyCaseEnablesFm)
{
    // The cast only fits the type of argv. The pointers lead to string literals, so the called
    // function may read but not change them, and no null pointer closes the list: the count is its
    // end.
    std::vector<char*> argv;
    for (const char* a : GetParam().args)
        argv.push_back(const_cast<char*>(a));
    EXPECT_EQ(fm_requested(static_cast<int>(argv.size()), argv.data()), GetParam().fm);
}

INSTANTIATE_TEST_SUITE_P(Cases, FmArgument,
                         ::testing::Values(FmCase{{"dorvane", "ADLIB"}, true}, FmCase{{"dorvane", "adlib"}, true},
                                           FmCase{{"dorvane", "AdLib"}, true}, FmCase{{"dorvane"}, false},
                                           FmCase{{"dorvane", "ADLIB", "x"}, false},
                                           FmCase{{"dorvane", "ADLIBX"}, false}, FmCase{{"dorvane", "ADLI"}, false}),
                         PrintedCaseName{});

}  // namespace
