// The game reading a foreign highscore file named by --hsc: it starts, shows
// its menu, and reports names cut to 15 characters and the scores as held.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "tests/support/exe_runner.h"

namespace {

TEST(HighscoreFileInTheGame, AForeignFileIsReadSafely)
{
    const auto dir = test_directory();
    // 201 bytes: names of 16 letters without a NUL, scores beyond five digits.
    std::vector<char> bytes;
    for (int row = 0; row < 10; ++row) {
        for (int i = 0; i < 16; ++i)
            bytes.push_back(static_cast<char>('A' + row));
        const uint32_t score = row == 9 ? 0x7FFFFFFFu : static_cast<uint32_t>(-1000 * row);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(score >> (8 * i)));
    }
    bytes.push_back('X');
    std::ofstream(dir / "foreign.hsc", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    const ExeResult r = run_dorvane(dir, "--seed 3 --hsc foreign.hsc",
                                    "wait 100\nkey Space\nwait 4000\nkey F3\nwait 3000\nstate s.json\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string json = read_text_file(dir / "s.json");
    EXPECT_NE(json.find("\"hud_highscore\":2147483647"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"name\":\"AAAAAAAAAAAAAAA\",\"score\":0}"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"name\":\"BBBBBBBBBBBBBBB\",\"score\":-1000}"), std::string::npos) << json;
    EXPECT_EQ(read_text_file(dir / "foreign.hsc").size(), 201u) << "reading changes nothing";
}

}  // namespace
