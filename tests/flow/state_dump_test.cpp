// The state dump stays valid JSON whatever bytes a highscore file's names hold.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "flow/state_dump.h"
#include "tests/support/case_name.h"
#include "tests/support/exe_runner.h"

namespace {

// Captures what write_json_string sends to a FILE* as a string, so that tests can compare it
// whole.
std::string json_string_of(const char* text, int max_bytes)
{
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    write_json_string(out, text, max_bytes);
    // The close comes before the buffer is read: only a flush or a close makes open_memstream's
    // pointer and size valid. The buffer then belongs to the caller, who frees it once it is
    // copied.
    std::fclose(out);
    std::string result(buffer, size);
    std::free(buffer);
    return result;
}

struct EscapeCase {
    const char* name;
    const char* text;
    const char* json;
};
void PrintTo(const EscapeCase& c, std::ostream* os)
{
    *os << c.name << " as " << c.json;
}

class JsonString : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JsonString, EscapesWhatJsonCannotHoldAsItIs)
{
    // The limit of 16 is longer than each case's text, so here the NUL ends the string.
    EXPECT_EQ(json_string_of(GetParam().text, 16), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonString,
                         ::testing::Values(EscapeCase{"plain", "ANONYMOUS", "\"ANONYMOUS\""},
                                           EscapeCase{"quote", "a\"b", "\"a\\\"b\""},
                                           EscapeCase{"backslash", "a\\b", "\"a\\\\b\""},
                                           EscapeCase{"control_bytes", "\x01\n", "\"\\u0001\\u000a\""},
                                           EscapeCase{"high_and_delete_bytes", "\xff\x7f", "\"\\u00ff\\u007f\""},
                                           EscapeCase{"empty", "", "\"\""}),
                         NamedCaseName{});

TEST(JsonString, StopsAtItsLimitWhenNoNulComes)
{
    // With a limit of 3 the D must stay out of the result.
    const std::array<char, 4> unterminated{'A', 'B', 'C', 'D'};
    EXPECT_EQ(json_string_of(unterminated.data(), 3), "\"ABC\"");
}

TEST(StateDump, AForeignHighscoreFileGivesAStateWithOnlyPrintableText)
{
    const auto dir = test_directory();
    std::array<char, 200> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 37 + 1);  // no NULs, every kind of byte
    std::ofstream(dir / "foreign.hsc", std::ios::binary).write(bytes.data(), bytes.size());
    const ExeResult r =
        run_dorvane(dir, "--seed 7 --hsc foreign.hsc", "wait 100\nkey Space\nwait 4000\nstate s.json\n");
    ASSERT_EQ(r.exit_code, 0);
    const std::string json = read_text_file(dir / "s.json");
    ASSERT_FALSE(json.empty());
    for (size_t i = 0; i + 1 < json.size(); ++i) {
        const auto c = static_cast<unsigned char>(json[i]);
        ASSERT_TRUE(c >= 0x20 && c < 0x7F) << "raw byte " << int(c) << " at " << i;
    }
    EXPECT_EQ(json.back(), '\n');
    EXPECT_NE(json.find("\"highscores\":[{\"name\":\""), std::string::npos);
}

}  // namespace
