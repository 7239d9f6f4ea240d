// The message screens as a player meets them: the instruction pages, the two
// stage-result screens with their arithmetic, the password screen after the
// fifth stage and the end of the game, each on the headless machine with
// scripted input, checked against its picture with the expected texts.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "flow/message_screens.h"
#include "gfx/picture.h"
#include "tests/support/case_name.h"
#include "tests/support/screens_fixture.h"

namespace {

// Runs each message screen against scripted input and compares what was captured with a frame
// built from the screen's picture and the expected texts. In the scripts, each look() takes one
// capture and the lines after it answer the screen, so the number of captures tells how many
// screens came up and their order is the order of the looks. The game's score, time, stones or
// stage are set between start() and the call. The tests also check what the screens leave behind
// in game.score and in the highscore table.
constexpr int16_t LABEL_X = 76;
constexpr int16_t VALUE_X = 185;

constexpr int16_t label_y(int line)
{
    return static_cast<int16_t>(77 + 12 * line);
}

// The strip of a value line: from the value column to the right edge, the
// twelve rows of the line.
::testing::AssertionResult same_value_line(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected,
                                           int line)
{
    return same_region(actual, expected, VALUE_X, label_y(line), SCREEN_WIDTH - 1, label_y(line) + 11);
}

// An empty string still uses up its line, which keeps the later labels in place: in the
// stage-completed list, "Your new score" has index 3 and lands at y 113.
std::vector<PlacedText> labels(const std::vector<std::string>& lines)
{
    std::vector<PlacedText> texts;
    for (size_t line = 0; line < lines.size(); ++line)
        texts.push_back({LABEL_X, label_y(static_cast<int>(line)), lines[line], true});
    return texts;
}

// ---- the stage-completed screen ------------------------------------------------

struct CompletedCase {
    const char* name;
    // The score before the screen runs. It needs 32 bits, since one case starts at 150000.
    int32_t score;
    int16_t time_left;
    // The score as displayed before the bonus, already limited to 99999 and padded to five digits.
    const char* shown_score;
    const char* shown_time;
    const char* new_score;
    // The place the new score would take in the highscore table; 0 means it does not get in, as
    // with 1684 or 5000.
    const char* place;
    const char* rank;
    // What game.score must hold afterwards: the screen stores the capped sum, it does not just
    // display it.
    int32_t score_after;
};

void PrintTo(const CompletedCase& c, std::ostream* os)
{
    *os << c.name;
}

class StageCompletedTest : public ScreensTest, public ::testing::WithParamInterface<CompletedCase> {};

TEST_P(StageCompletedTest, ShowsTheScoreTheTimeBonusTheNewScoreAndItsRanks)
{
    const CompletedCase& c = GetParam();
    start(look() + "key Space\n");
    game.score = c.score;
    game.time_left = c.time_left;
    show_stage_completed();

    ASSERT_EQ(captures.size(), 1u) << "one wait, no password screen after the first stage";
    EXPECT_EQ(captures[0].screen, Screen::stage_completed);
    EXPECT_EQ(game.score, c.score_after);

    std::vector<PlacedText> texts =
        labels({"Your score is", "Time left", "", "Your new score", "Highscore rank", "Player rank"});
    texts.push_back({80, 53, "ou completed this level !"});
    const std::vector<std::string> values = {c.shown_score, c.shown_time, "* 10", c.new_score, c.place, c.rank};
    for (size_t line = 0; line < values.size(); ++line)
        texts.push_back({VALUE_X, label_y(static_cast<int>(line)), values[line]});
    const std::vector<uint8_t> expected = reference(show_scroll_picture, texts, 70);

    for (int line = 0; line < 6; ++line)
        EXPECT_TRUE(same_value_line(captures[0].frame, expected, line)) << "value line " << line;
    EXPECT_TRUE(same_frame(captures[0].frame, expected)) << "headline, labels and initials";
}

INSTANTIATE_TEST_SUITE_P(Scores, StageCompletedTest,
                         ::testing::Values(CompletedCase{"TimeBonusTenPointsPerSecond", 1234, 45, ": 01234", ": 045",
                                                         ": 01684", ": 0", ":STUPID", 1684},
                                           CompletedCase{"NewScoreCappedAt99999", 99990, 30, ": 99990", ": 030",
                                                         ": 99999", ": 1", ":WIZARD", 99999},
                                           // Training Mode: the game has set the time left to 0 by now.
                                           CompletedCase{"TrainingModeShowsNoTimeAndAddsNothing", 5000, 0, ": 05000",
                                                         ": 000", ": 05000", ": 0", ":STUPID", 5000},
                                           CompletedCase{"ScoreAboveTheCapShownCapped", 150000, 0, ": 99999", ": 000",
                                                         ": 99999", ": 1", ":WIZARD", 99999},
                                           CompletedCase{"NewScoreTakesItsTablePlace", 10000, 100, ": 10000", ": 100",
                                                         ": 11000", ": 6", ":HOPEFUL", 11000}),
                         NamedCaseName{});

// ---- the out-of-time screen ----------------------------------------------------

TEST_F(ScreensTest, OutOfTimeShowsScoreStonesTurnedAndRankThenTheTable)
{
    // Two looks for two screens: Space leaves the result screen, the click leaves the table.
    start(look() + "key Space\n" + look() + "click left\n");
    game.score = 1234;
    game.total_stones = 100;
    game.remaining_stones = 38;
    // A copy taken before the call, so that the table can be compared byte for byte afterwards.
    const HighscoreTable before = highscores;
    show_out_of_time();

    ASSERT_EQ(captures.size(), 2u);
    EXPECT_EQ(captures[0].screen, Screen::out_of_time);
    std::vector<PlacedText> texts =
        labels({"Your score is", "Stones turned", "Your rank is", "", "", "Click to continue"});
    texts.push_back({90, 53, "ou are out of time !"});
    texts.push_back({VALUE_X, label_y(0), ": 01234"});
    // Stones turned are total minus remaining: 100 - 38 = 62.
    texts.push_back({VALUE_X, label_y(1), ": 62"});
    texts.push_back({VALUE_X, label_y(2), ":STUPID"});
    const std::vector<uint8_t> expected = reference(show_scroll_picture, texts, 80);
    for (int line = 0; line < 3; ++line)
        EXPECT_TRUE(same_value_line(captures[0].frame, expected, line)) << "value line " << line;
    EXPECT_TRUE(same_frame(captures[0].frame, expected));

    EXPECT_EQ(captures[1].screen, Screen::highscores) << "a score that does not qualify: the table";
    EXPECT_EQ(std::memcmp(&highscores, &before, sizeof before), 0) << "the table is unchanged";
    EXPECT_EQ(game.score, 1234);
}

// The score at the end and the screen expected after the out-of-time screen, which is either the
// table or the name entry.
struct QualifyCase {
    const char* name;
    int32_t score;
    Screen after;
};

void PrintTo(const QualifyCase& c, std::ostream* os)
{
    *os << c.name;
}

class OutOfTimeQualifyTest : public ScreensTest, public ::testing::WithParamInterface<QualifyCase> {};

TEST_P(OutOfTimeQualifyTest, OnlyAScoreAboveTheLowestReachesTheNameEntry)
{
    // The name entry ends with Enter; the table with the click.
    start(look() + "key Space\n" + look() + "key Enter\nwait 100\nclick left\n");
    game.score = GetParam().score;
    game.total_stones = 144;
    game.remaining_stones = 2;
    const HighscoreTable before = highscores;
    show_out_of_time();

    ASSERT_EQ(captures.size(), 2u);
    EXPECT_EQ(captures[1].screen, GetParam().after);
    const bool entered = GetParam().after == Screen::name_entry;
    // Both directions are checked: the table must change when a name was entered and must stay
    // byte for byte the same when not.
    EXPECT_EQ(std::memcmp(&highscores, &before, sizeof before) != 0, entered);
    if (entered) {
        // Row 0 holds the lowest score, so a score just above the old lowest ends up there.
        EXPECT_EQ(highscores.rows[0].score, GetParam().score);
    }
}

// The lowest built-in score is 6000. The two cases sit on either side of the limit, so a score
// that only equals the lowest stays out.
INSTANTIATE_TEST_SUITE_P(AgainstTheBuiltInTable, OutOfTimeQualifyTest,
                         ::testing::Values(QualifyCase{"EqualToTheLowestShowsTheTable", 6000, Screen::highscores},
                                           QualifyCase{"OneMoreEntersAName", 6001, Screen::name_entry}),
                         NamedCaseName{});

// ---- the password screen -------------------------------------------------------

struct PasswordCase {
    // Index starting at 0, while the screen counts from 1: stage 4 is announced as level 5.
    int16_t stage;
    const char* level_line;  // nullptr: no password screen
    const char* word_line;
};

void PrintTo(const PasswordCase& c, std::ostream* os)
{
    *os << "stage " << c.stage;
}

class PasswordTest : public ScreensTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordTest, FollowsTheCompletedScreenOfEveryFifthStage)
{
    const PasswordCase& c = GetParam();
    start(look() + "key Space\n" + look() + "key Space\n");
    game.stage = c.stage;
    show_stage_completed();

    if (!c.level_line) {
        EXPECT_EQ(captures.size(), 1u) << "the stage-completed screen alone";
        return;
    }
    ASSERT_EQ(captures.size(), 2u);
    EXPECT_EQ(captures[1].screen, Screen::password);
    const std::vector<uint8_t> expected = reference(show_scroll_picture,
                                                    {{76, 64, c.level_line, true},
                                                     {76, 76, "     use the following"},
                                                     {76, 88, "     password"},
                                                     {76, 112, c.word_line, true}});
    EXPECT_TRUE(same_frame(captures[1].frame, expected));
}

INSTANTIATE_TEST_SUITE_P(Stages, PasswordTest,
                         ::testing::Values(PasswordCase{0, nullptr, nullptr}, PasswordCase{3, nullptr, nullptr},
                                           PasswordCase{4, "To continue at level 5", "The word is : GLOMBERIX"},
                                           PasswordCase{5, nullptr, nullptr},
                                           PasswordCase{9, "To continue at level 10", "The word is : FIRMULT"},
                                           PasswordCase{34, "To continue at level 35", "The word is : QUILMASK"},
                                           PasswordCase{39, nullptr, nullptr},
                                           // A stage index no game reaches: no word before the first.
                                           PasswordCase{static_cast<int16_t>(-6), nullptr, nullptr}),
                         [](const auto& info) {
                             const int16_t stage = info.param.stage;
                             return (stage < 0 ? "StageMinus" : "Stage") + std::to_string(stage < 0 ? -stage : stage);
                         });

// ---- the end of the game -------------------------------------------------------

TEST_F(ScreensTest, EndOfGameWithAQualifyingScoreTakesTheNameThenShowsGameOver)
{
    // Three looks in the order of the screens: the name entry, the table showing the new entry,
    // and the game-over picture.
    start(look() + "type zed\nkey Enter\n" + look() + "click left\n" + look() + "key Space\n");
    game.score = 25000;
    show_end_of_game();

    ASSERT_EQ(captures.size(), 3u);
    EXPECT_EQ(captures[0].screen, Screen::name_entry);
    EXPECT_EQ(captures[1].screen, Screen::highscores);
    EXPECT_EQ(captures[2].screen, Screen::game_over);
    // The name is typed in small letters and stored in capitals. Row 9 is the top of the table,
    // since scores rise with the row index, and 25000 beats every built-in score.
    EXPECT_STREQ(highscores.rows[9].name.data(), "ZED");
    EXPECT_EQ(highscores.rows[9].score, 25000);
    EXPECT_FALSE(captures[2].hsc_file_present) << "nothing is saved without S";
    EXPECT_TRUE(same_frame(captures[2].frame, reference(show_game_over_picture, {})));
}

TEST_F(ScreensTest, EndOfGameWithoutAQualifyingScoreShowsOnlyGameOver)
{
    start(look() + "key Space\n");
    // Below the lowest built-in score of 6000, so both the name entry and the table are skipped.
    game.score = 5000;
    const HighscoreTable before = highscores;
    show_end_of_game();

    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].screen, Screen::game_over);
    EXPECT_EQ(std::memcmp(&highscores, &before, sizeof before), 0);
    EXPECT_TRUE(same_frame(captures[0].frame, reference(show_game_over_picture, {})));
}

// ---- the instructions ----------------------------------------------------------

std::vector<PlacedText> instruction_page(const std::vector<std::string>& lines)
{
    // Lines are 11 pixels apart from y 35, so the thirteenth line of the first page stands at y
    // 167. An empty string keeps its row.
    std::vector<PlacedText> texts;
    for (size_t line = 0; line < lines.size(); ++line)
        texts.push_back({47, static_cast<int16_t>(35 + 11 * line), lines[line]});
    return texts;
}

// The first page names the menu's real keys: F5 switches Training Mode on,
// F10 quits.
const std::vector<std::string> PAGE1 = {
    "Welcome to DORVANE",
    "  Here are some instructions",
    "  which maybe useful",
    "    Game A  for professionals",
    "    Game B  for beginners",
    "    F5  activates Training Mode",
    "    F10  quit",
    "  Keys during the game",
    "    P  pause game",
    "    F10  surrender game",
    "",
    " Click to continue",
    "   or press Q to quit",
};
const std::vector<std::string> PAGE2 = {
    "Welcome to DORVANE",
    "  Here are some additional",
    "  keys",
    "    SPACE to mark stone",
    "    BkSp  activate joker",
    "    ALT S toggle sound",
    "    ALT X terminate programm",
    "  Mouse Functions",
    "    Left button  mark stone",
    "    Right button activate joker",
    "",
    " Click to continue",
};

struct InstructionsCase {
    const char* name;
    const char* first_answer;  // script lines that answer the first page
    // Whether the answer leads on to the second page; it also decides how many captures there must
    // be.
    bool second_page;
};

void PrintTo(const InstructionsCase& c, std::ostream* os)
{
    *os << c.name;
}

class InstructionsTest : public ScreensTest, public ::testing::WithParamInterface<InstructionsCase> {};

TEST_P(InstructionsTest, QOnTheFirstPageSkipsTheSecond)
{
    const InstructionsCase& c = GetParam();
    start(look() + c.first_answer + look() + "key x\n", true);
    show_instructions();

    // Stops the test on a wrong count, because the checks below index into captures.
    ASSERT_EQ(captures.size(), c.second_page ? 2u : 1u);
    EXPECT_EQ(captures[0].screen, Screen::instructions);
    EXPECT_TRUE(same_frame(captures[0].frame, reference(show_instructions_picture, instruction_page(PAGE1))));
    if (c.second_page) {
        EXPECT_TRUE(same_frame(captures[1].frame, reference(show_instructions_picture, instruction_page(PAGE2))));
    }
}

// Only Q, in either case, ends the instructions after one page. A held joystick button ends each
// wait_any_input at once, so that script lets the button go before the second look.
INSTANTIATE_TEST_SUITE_P(
    Answers, InstructionsTest,
    ::testing::Values(InstructionsCase{"UpperQ", "key Q\n", false}, InstructionsCase{"LowerQ", "key q\n", false},
                      InstructionsCase{"OtherKey", "key x\n", true}, InstructionsCase{"Space", "key Space\n", true},
                      InstructionsCase{"FunctionKey", "key F1\n", true},
                      InstructionsCase{"Click", "click left\n", true},
                      InstructionsCase{"JoystickButton", "joybutton 1 down\nwait 50\njoybutton 1 up\n", true}),
    NamedCaseName{});

}  // namespace
