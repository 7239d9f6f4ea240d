// Stage numerals with this game's own subtractive forms, and the level words.
#include <gtest/gtest.h>

#include <string>

#include "flow/level_labels.h"

namespace {

struct NumeralCase {
    int16_t n;
    const char* text;
};
void PrintTo(const NumeralCase& c, std::ostream* os)
{
    *os << c.n << " as \"" << c.text << '"';
}

class RomanNumeralTest : public ::testing::TestWithParam<NumeralCase> {};

TEST_P(RomanNumeralTest, WritesTheNumeral)
{
    EXPECT_STREQ(roman_numeral(GetParam().n), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RomanNumeralTest,
    ::testing::Values(NumeralCase{1, "I"}, NumeralCase{2, "II"}, NumeralCase{3, "III"}, NumeralCase{4, "IV"},
                      NumeralCase{5, "V"}, NumeralCase{0, ""}, NumeralCase{3000, "MMM"}, NumeralCase{3001, "?"},
                      NumeralCase{-1, "?"}, NumeralCase{14, "XIV"}, NumeralCase{45, "XLV"}, NumeralCase{49, "IL"},
                      NumeralCase{95, "XCV"}, NumeralCase{99, "IC"}, NumeralCase{9, "IX"}, NumeralCase{40, "XL"},
                      NumeralCase{90, "XC"}, NumeralCase{400, "CD"}, NumeralCase{900, "CM"}, NumeralCase{490, "XD"},
                      NumeralCase{499, "ID"}, NumeralCase{990, "XM"}, NumeralCase{999, "IM"}, NumeralCase{1999, "MIM"},
                      NumeralCase{2888, "MMDCCCLXXXVIII"}, NumeralCase{-32768, "?"}, NumeralCase{32767, "?"}),
    [](const auto& info) {
        const int n = info.param.n;
        return n < 0 ? "minus" + std::to_string(-n) : std::to_string(n);
    });

TEST(RomanNumeral, ASecondCallOverwritesTheFirstText)
{
    const char* first = roman_numeral(3);
    const char* second = roman_numeral(1);
    // Both calls return the same buffer, so a caller must use or copy the text before asking for
    // another.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "I");
}

TEST(LevelWords, TheFifthStagesWordIsTheSecondRow)
{
    // Stage indexes start at 0: index 4 is the fifth stage and gives row 1.
    EXPECT_STREQ(level_words[(4 + 1) / STAGES_PER_LEVEL_WORD], "GLOMBERIX");
    EXPECT_STREQ(level_words[0], "TELWINDOR");
    EXPECT_STREQ(level_words[7], "QUILMASK");
}

}  // namespace
