// The highscore screen and the instruction pages reached from the menu of
// the headless game, as a player reaches them.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/exe_runner.h"

namespace {

// Both scripts open with this, so the function key that follows is pressed only after the wait of
// 4000.
const std::string TO_MENU = "wait 100\nkey Space\nwait 4000\n";

bool shows_screen(const std::string& json, const std::string& screen)
{
    // A plain text search, not a JSON parse: a space after the colon would make it fail, and empty
    // text gives false.
    return json.find("\"screen\":\"" + screen + "\"") != std::string::npos;
}

TEST(HighscoreScreenInTheGame, SFromTheMenusTableSavesTheFileAndAClickReturnsToTheMenu)
{
    const auto dir = test_directory();
    const ExeResult r = run_dorvane(dir, "--seed 5",
                                    TO_MENU +
                                        "key F3\nwait 4000\nstate before.json\nkey S\nwait 500\n"
                                        "state saved.json\nclick left\nwait 4000\nstate menu.json\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(shows_screen(read_text_file(dir / "before.json"), "highscores"));
    EXPECT_TRUE(shows_screen(read_text_file(dir / "saved.json"), "highscores")) << "S keeps the screen";
    EXPECT_TRUE(shows_screen(read_text_file(dir / "menu.json"), "menu"));
    // The built-in table as saved: row 0 ANONYMOUS with 6000, row 9 with 20000.
    const std::string file = read_text_file(dir / "dorvane.hsc");
    ASSERT_EQ(file.size(), 200u);
    EXPECT_EQ(file.substr(0, 10), std::string("ANONYMOUS\0", 10));
    EXPECT_EQ(file.substr(16, 4), std::string("\x70\x17\x00\x00", 4));
    EXPECT_EQ(file.substr(196, 4), std::string("\x20\x4E\x00\x00", 4));
}

TEST(InstructionsInTheGame, AnyKeyButQLeadsToTheSecondPageAndThenToTheMenu)
{
    const auto dir = test_directory();
    const ExeResult r = run_dorvane(dir, "--seed 5",
                                    TO_MENU +
                                        "key F4\nwait 4000\nkey x\nwait 4000\nstate second.json\nkey q\n"
                                        "wait 4000\nstate menu.json\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(shows_screen(read_text_file(dir / "second.json"), "instructions"));
    EXPECT_TRUE(shows_screen(read_text_file(dir / "menu.json"), "menu")) << "Q on the second page ends it too";
    EXPECT_FALSE(std::filesystem::exists(dir / "dorvane.hsc")) << "nothing saves the table but S";
}

}  // namespace
