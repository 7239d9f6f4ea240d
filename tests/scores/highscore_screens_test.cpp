// The highscore screen, its save key and the name entry, as a player meets
// them on the headless machine: what the table shows, what typing does to
// the name row, and what reaches the file.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "gfx/picture.h"
#include "scores/highscore_screens.h"
#include "tests/support/case_name.h"
#include "tests/support/screens_fixture.h"

namespace {

constexpr int16_t NAME_X = 32;
constexpr int16_t SCORE_X = 168;
constexpr int16_t RANK_X = 224;

constexpr int16_t line_y(int display_line)
{
    return static_cast<int16_t>(44 + 11 * display_line);
}

struct ShownLine {
    std::string name;
    std::string score;
    std::string rank;
};

// The highscore picture with the ten display lines (best first) and the two
// hints.
std::vector<uint8_t> table_reference(const std::vector<ShownLine>& lines)
{
    std::vector<PlacedText> texts;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto y = line_y(static_cast<int>(i));
        texts.push_back({NAME_X, y, lines[i].name});
        texts.push_back({SCORE_X, y, lines[i].score});
        texts.push_back({RANK_X, y, lines[i].rank});
    }
    texts.push_back({69, 157, "Press S to save Highscores"});
    texts.push_back({103, 167, "Click to continue"});
    return reference(show_highscore_picture, texts);
}

// The built-in table as shown, best first; line 0 may be replaced.
std::vector<ShownLine> builtin_lines()
{
    return {{"ANONYMOUS", "20000", "GOOD"},     {"ANONYMOUS", "18000", "GOOD"},     {"ANONYMOUS", "16000", "AVERAGE"},
            {"ANONYMOUS", "14000", "AVERAGE"},  {"ANONYMOUS", "12000", "HOPEFUL"},  {"ANONYMOUS", "10000", "HOPEFUL"},
            {"ANONYMOUS", "09000", "BEGINNER"}, {"ANONYMOUS", "08000", "BEGINNER"}, {"ANONYMOUS", "07000", "STUPID"},
            {"ANONYMOUS", "06000", "STUPID"}};
}

void set_row(int row, const char* name, int32_t score)
{
    highscores.rows[row].name.fill('\0');
    std::memcpy(highscores.rows[row].name.data(), name, std::strlen(name));
    highscores.rows[row].score = score;
}

// ---- the table -----------------------------------------------------------------

TEST_F(ScreensTest, TheTableStandsBestFirstWithScoresAndRanks)
{
    start(look() + "click left\n");
    // Row 9 is the best. Scores outside 0..99999 show as five digits clamped;
    // the rank is taken from the score as held. A name of 16 bytes without a
    // NUL shows its first 15 and nothing of the next row.
    set_row(9, "TOP OF ALL", 123456);
    set_row(8, "O'NEIL-2!", 40000);
    highscores.rows[7].name.fill('W');
    highscores.rows[7].score = 22500;
    set_row(6, "", 17500);
    set_row(5, "ABCDEFGHIJKLMNO", 13000);
    set_row(0, "LOWEST", -5);
    show_highscores();

    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].screen, Screen::highscores);
    std::vector<ShownLine> lines = builtin_lines();
    lines[0] = {"TOP OF ALL", "99999", "WIZARD"};
    lines[1] = {"O'NEIL-2!", "40000", "WIZARD"};
    lines[2] = {"WWWWWWWWWWWWWWW", "22500", "CLEVER"};
    lines[3] = {"", "17500", "GOOD"};
    lines[4] = {"ABCDEFGHIJKLMNO", "13000", "AVERAGE"};
    lines[9] = {"LOWEST", "00000", "STUPID"};
    const std::vector<uint8_t> expected = table_reference(lines);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(same_region(captures[0].frame, expected, 0, line_y(i), SCREEN_WIDTH - 1, line_y(i) + 10))
            << "display line " << i;
    EXPECT_TRUE(same_frame(captures[0].frame, expected)) << "the hints and the picture";
}

// ---- the save loop -------------------------------------------------------------

struct LeaveCase {
    const char* name;
    const char* input;
};

void PrintTo(const LeaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class SaveLoopTest : public ScreensTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(SaveLoopTest, STwiceSavesTwiceAndStaysAnyOtherInputLeaves)
{
    // Each look removes the file it finds, so the second save shows anew.
    start(look() + "key S\n" + look() + "key s\n" + look() + GetParam().input);
    show_highscores();

    ASSERT_EQ(captures.size(), 3u) << "S and s keep the screen; the last input leaves it";
    EXPECT_FALSE(captures[0].hsc_file_present) << "nothing is saved before S";
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(captures[i].screen, Screen::highscores);
        EXPECT_EQ(captures[i].hsc_file.size(), 200u) << "save " << i;
        EXPECT_TRUE(same_frame(captures[i].frame, captures[0].frame)) << "the screen does not change";
    }
    EXPECT_FALSE(std::filesystem::exists(hsc_path)) << "the leaving input saves nothing";
}

INSTANTIATE_TEST_SUITE_P(Inputs, SaveLoopTest,
                         ::testing::Values(LeaveCase{"Click", "click left\n"}, LeaveCase{"OtherKey", "key x\n"},
                                           LeaveCase{"Enter", "key Enter\n"}, LeaveCase{"RightClick", "click right\n"}),
                         NamedCaseName{});

// ---- the name entry ------------------------------------------------------------

// What the first display line's name cells show: one character per 8-pixel
// cell, '.' for a dot, ' ' for nothing.
std::vector<uint8_t> name_row_reference(const std::string& cells, int32_t score, const char* rank)
{
    std::vector<ShownLine> lines = builtin_lines();
    lines.erase(lines.end() - 1);
    lines.insert(lines.begin(), {"", std::to_string(score), rank});
    std::vector<uint8_t> expected = table_reference(lines);
    for (size_t p = 0; p < cells.size(); ++p) {
        const char text[2] = {cells[p], '\0'};
        draw_text(static_cast<int16_t>(NAME_X + 8 * p), line_y(0), text);
    }
    return {pc_frame_buffer(), pc_frame_buffer() + SCREEN_BYTES};
}

::testing::AssertionResult same_first_line(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected)
{
    return same_region(actual, expected, 0, line_y(0), SCREEN_WIDTH - 1, line_y(0) + 10);
}

struct NameCase {
    const char* name;
    const char* typing;  // script lines, Enter included
    const char* stored;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class NameEntryTest : public ScreensTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameEntryTest, StoresWhatWasTypedInUpperCase)
{
    const NameCase& c = GetParam();
    start(look() + c.typing + look() + "click left\n");
    game.score = 25000;     // the best score: row 9, the first display line
    game.fm_available = 1;  // so that an Alt-S that got through would show
    enter_highscore();

    ASSERT_EQ(captures.size(), 2u);
    EXPECT_EQ(captures[0].screen, Screen::name_entry);
    EXPECT_EQ(captures[1].screen, Screen::highscores);
    EXPECT_STREQ(highscores.rows[9].name.data(), c.stored);
    EXPECT_EQ(highscores.rows[9].score, 25000);
    EXPECT_EQ(game.music_on, 1) << "Alt-S is not handled in the name entry";
    // The typed characters stay in their cells; the dots after them are gone.
    EXPECT_TRUE(same_first_line(captures[1].frame, name_row_reference(c.stored, 25000, "CLEVER")));
    EXPECT_FALSE(captures[1].hsc_file_present) << "the file changes only on S";
}

INSTANTIATE_TEST_SUITE_P(
    Typing, NameEntryTest,
    ::testing::Values(
        NameCase{"LettersUpperCasedHyphenAndBangKept", "type jo-ann!\nkey Enter\n", "JO-ANN!"},
        NameCase{"DigitsApostropheAndBlanks", "key Space\ntype o'neil 2\nkey Space\nkey Enter\n", " O'NEIL 2 "},
        NameCase{"SixteenthLetterIgnored", "type abcdefghijklnopq\nkey Enter\n", "ABCDEFGHIJKLNOP"},
        NameCase{"BackspaceAfterSixteenTakesTheFifteenth", "type abcdefghijklnopq\nkey Backspace\nkey Enter\n",
                 "ABCDEFGHIJKLNO"},
        NameCase{"BackspaceWithNothingTypedDoesNothing", "key Backspace\nkey Backspace\ntype ab\nkey Enter\n", "AB"},
        NameCase{"OtherCharactersIgnored", "type a.b,c?*\nkey Escape\nkey Enter\n", "ABC"},
        NameCase{"FunctionCursorAndAltKeysDoNothing",
                 "key F1\nkey F10\nkey Up\nkey Left\nkey Alt-A\nkey Alt-S\nkey Alt-X\ntype ok\nkey Enter\n", "OK"},
        NameCase{"EnterAtOnceStoresAnEmptyName", "key Enter\n", ""}),
    NamedCaseName{});

TEST_F(ScreensTest, TheNameRowShowsFifteenDotsThatTypingReplacesAndBackspaceBrings)
{
    start(look() + "type ab\n" + look() + "key Backspace\n" + look() + "type abcdefghijklnopq\n" + look() +
          "key Backspace\n" + look() + "key Enter\n" + look() + "click left\n");
    game.score = 25000;
    enter_highscore();

    ASSERT_EQ(captures.size(), 6u);
    const std::string dots(15, '.');
    EXPECT_TRUE(same_first_line(captures[0].frame, name_row_reference(dots, 25000, "CLEVER"))) << "fifteen dots";
    EXPECT_TRUE(same_first_line(captures[1].frame, name_row_reference("AB" + dots.substr(2), 25000, "CLEVER")));
    EXPECT_TRUE(same_first_line(captures[2].frame, name_row_reference("A" + dots.substr(1), 25000, "CLEVER")))
        << "Backspace shows a dot again";
    EXPECT_TRUE(same_first_line(captures[3].frame, name_row_reference("AABCDEFGHIJKLNO", 25000, "CLEVER")))
        << "fifteen characters fill the row; the sixteenth is ignored";
    EXPECT_TRUE(same_first_line(captures[4].frame, name_row_reference("AABCDEFGHIJKLN.", 25000, "CLEVER")))
        << "Backspace takes the fifteenth and shows its dot";
    EXPECT_TRUE(same_first_line(captures[5].frame, name_row_reference("AABCDEFGHIJKLN", 25000, "CLEVER")))
        << "Enter removes the dot that was left";
    EXPECT_STREQ(highscores.rows[9].name.data(), "AABCDEFGHIJKLN");
}

TEST_F(ScreensTest, ANewScoreGoesToItsRowAndTheOthersMoveDown)
{
    start(look() + "type mid\nkey Enter\n" + look() + "click left\n");
    game.score = 11000;  // between 10000 (row 4) and 12000 (row 5): row 4
    enter_highscore();

    ASSERT_EQ(captures.size(), 2u);
    EXPECT_STREQ(highscores.rows[4].name.data(), "MID");
    EXPECT_EQ(highscores.rows[4].score, 11000);
    EXPECT_EQ(highscores.rows[0].score, 7000) << "6000 dropped out";
    std::vector<ShownLine> lines = builtin_lines();
    lines.erase(lines.end() - 1);
    lines.insert(lines.begin() + 5, {"", "11000", "HOPEFUL"});
    table_reference(lines);
    const char* typed = "MID";
    for (int p = 0; p < 3; ++p) {
        const char text[2] = {typed[p], '\0'};
        draw_text(static_cast<int16_t>(NAME_X + 8 * p), line_y(5), text);
    }
    const std::vector<uint8_t> expected(pc_frame_buffer(), pc_frame_buffer() + SCREEN_BYTES);
    EXPECT_TRUE(same_frame(captures[1].frame, expected)) << "the name on the sixth line, the table unchanged else";
}

TEST_F(ScreensTest, SAfterTheNameEntryWritesTheTypedNameToTheFile)
{
    start(look() + "type jo-ann!\nkey Enter\n" + look() + "key S\n" + look() + "click left\n");
    game.score = 25000;
    enter_highscore();

    ASSERT_EQ(captures.size(), 3u);
    EXPECT_FALSE(captures[1].hsc_file_present) << "not before S";
    const std::string& file = captures[2].hsc_file;
    ASSERT_EQ(file.size(), 200u);
    // Row 9 (offset 180): the name with its NUL, then 25000 little-endian.
    EXPECT_EQ(file.substr(180, 8), std::string("JO-ANN!\0", 8));
    EXPECT_EQ(file.substr(196, 4), std::string("\xA8\x61\x00\x00", 4));
    // Row 0 (offset 0) is the old row 1: ANONYMOUS with 7000.
    EXPECT_EQ(file.substr(0, 10), std::string("ANONYMOUS\0", 10));
    EXPECT_EQ(file.substr(16, 4), std::string("\x58\x1B\x00\x00", 4));
}

// Callers enter a score only when it qualifies; one that does not gets the
// table without a name row, and the table stays as it was.
TEST_F(ScreensTest, AScoreThatDoesNotQualifyGetsTheTableWithoutANameEntry)
{
    start(look() + "click left\n");
    game.score = 6000;
    const HighscoreTable before = highscores;
    enter_highscore();

    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].screen, Screen::highscores);
    EXPECT_EQ(std::memcmp(&highscores, &before, sizeof before), 0);
    EXPECT_TRUE(same_frame(captures[0].frame, table_reference(builtin_lines())));
}

}  // namespace
