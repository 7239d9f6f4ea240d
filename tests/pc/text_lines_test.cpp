// The tokenizer of our text formats: lines within their limits, the words of
// a line, numbers within a range.
#include "pc/text_lines.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

constexpr size_t MAX_LINE = 8;

struct Read {
    TextLineStatus status;
    std::string line;
    uint64_t number;
};

std::vector<Read> read_all(TextLines& lines)
{
    std::vector<Read> got;
    std::string_view line;
    for (TextLineStatus status; (status = lines.next(line)) != TextLineStatus::end;) {
        got.push_back({status, std::string(line), lines.line_number()});
        if (status != TextLineStatus::line)
            break;
    }
    return got;
}

struct LinesCase {
    const char* what;
    std::string text;
    uint64_t max_bytes;
    std::vector<Read> expected;
};

const LinesCase LINES_CASES[] = {
    {"LF and CR LF ends, an empty line, no end at the end",
     "a b\r\n\nlast",
     100,
     {{TextLineStatus::line, "a b", 1}, {TextLineStatus::line, "", 2}, {TextLineStatus::line, "last", 3}}},
    {"nothing at all", "", 100, {}},
    {"a line as long as allowed",
     "12345678\nx\n",
     100,
     {{TextLineStatus::line, "12345678", 1}, {TextLineStatus::line, "x", 2}}},
    {"a CR LF line as long as allowed", "12345678\r\n", 100, {{TextLineStatus::line, "12345678", 1}}},
    {"a line one longer",
     "ok\n123456789\n",
     100,
     {{TextLineStatus::line, "ok", 1}, {TextLineStatus::too_long, "123456789", 2}}},
    {"a NUL byte", "ok\na\0b\n"s, 100, {{TextLineStatus::line, "ok", 1}, {TextLineStatus::nul, "a\0b"s, 2}}},
    {"a text longer than allowed",
     "ab\ncd\nef\n",
     7,
     {{TextLineStatus::line, "ab", 1}, {TextLineStatus::line, "cd", 2}, {TextLineStatus::too_big, "e", 3}}},
    {"line ends count against the size",
     "\n\n\n\n",
     3,
     {{TextLineStatus::line, "", 1},
      {TextLineStatus::line, "", 2},
      {TextLineStatus::line, "", 3},
      {TextLineStatus::too_big, "", 4}}},
};

void expect_lines(const LinesCase& c, const std::vector<Read>& got)
{
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].status, c.expected[i].status);
        EXPECT_EQ(got[i].line, c.expected[i].line);
        EXPECT_EQ(got[i].number, c.expected[i].number);
    }
}

TEST(TextLines, ALineEndsAtItsEndAndEveryLimitIsReportedWithItsLine)
{
    for (const LinesCase& c : LINES_CASES) {
        SCOPED_TRACE(c.what);
        std::array<char, MAX_LINE + 2> buffer{};
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        std::fwrite(c.text.data(), 1, c.text.size(), file);
        std::rewind(file);
        TextLines from_file(file, buffer.data(), MAX_LINE, c.max_bytes);
        expect_lines(c, read_all(from_file));
        std::fclose(file);
        if (c.max_bytes >= c.text.size()) {
            SCOPED_TRACE("from memory");
            TextLines from_memory(c.text, buffer.data(), MAX_LINE);
            expect_lines(c, read_all(from_memory));
        }
    }
}

TEST(TextWords, WordsLieBetweenSpacesAndTabs)
{
    TextWords words{"  key\tF1   # x  "};
    EXPECT_EQ(words.word(), "key");
    EXPECT_EQ(words.rest(), "F1   # x  ");
    EXPECT_EQ(words.word(), "F1");
    EXPECT_EQ(words.word(), "#");
    EXPECT_FALSE(words.at_end());
    EXPECT_EQ(words.word(), "x");
    EXPECT_TRUE(words.at_end());
    EXPECT_EQ(words.word(), "");
    TextWords blank{" \t "};
    EXPECT_TRUE(blank.at_end());
}

TEST(TextInteger, AWholeDecimalWordWithinItsRange)
{
    const struct {
        const char* word;
        int64_t min, max;
        TextNumber result;
        int64_t value;
    } cases[] = {
        {"0", 0, 10, TextNumber::ok, 0},
        {"10", 0, 10, TextNumber::ok, 10},
        {"007", 0, 10, TextNumber::ok, 7},
        {"-1000", -1000, 1000, TextNumber::ok, -1000},
        {"-0", 0, 1, TextNumber::ok, 0},
        {"281474976710655", 0, (int64_t{1} << 48) - 1, TextNumber::ok, (int64_t{1} << 48) - 1},
        {"", 0, 10, TextNumber::missing, 0},
        {"11", 0, 10, TextNumber::out_of_range, 0},
        {"-1001", -1000, 1000, TextNumber::out_of_range, 0},
        {"9999999999999999999999", 0, 10, TextNumber::out_of_range, 0},
        {"+1", 0, 10, TextNumber::not_a_number, 0},
        {"-", 0, 10, TextNumber::not_a_number, 0},
        {"1x", 0, 10, TextNumber::not_a_number, 0},
        {" 1", 0, 10, TextNumber::not_a_number, 0},
        {"0x10", 0, 100, TextNumber::not_a_number, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        int64_t value = -42;
        EXPECT_EQ(text_integer(c.word, c.min, c.max, value), c.result);
        EXPECT_EQ(value, c.result == TextNumber::ok ? c.value : -42) << "a refused word leaves the value";
    }
}

}  // namespace
