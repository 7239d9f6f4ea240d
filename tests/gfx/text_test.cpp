// Text output in the game's fonts on the real headless machine, and the
// contract of the compiled font block.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "data/assets.h"
#include "gfx/font_block.h"
#include "gfx/text.h"
#include "tests/support/gfx_machine.h"

namespace {

uint16_t word_at(std::span<const uint8_t> s, size_t at)
{
    return static_cast<uint16_t>(s[at] | s[at + 1] << 8);
}

// The first three words of a glyph. The origin is an offset into a screen of 320 bytes per row, so
// 640 means two rows down and 1 means one column right.
struct GlyphInfo {
    int16_t origin;
    uint16_t height, width;
};

GlyphInfo info(FontId font, char c)
{
    // Only for characters the font holds: an unknown one yields an empty span, and the words would
    // be read past its end.
    const std::span<const uint8_t> g = font_glyph(font, static_cast<uint8_t>(c));
    return {static_cast<int16_t>(word_at(g, 0)), word_at(g, 2), word_at(g, 4)};
}

class TextTest : public GfxMachineTest {
protected:
    void clear() { std::fill(screen().begin(), screen().end(), uint8_t{0}); }
    // The rows and columns the drawing touched on a black screen.
    void bounds(int& top, int& bottom, int& left, int& right)
    {
        // A screen with nothing drawn leaves top at 1000 and bottom at -1, so bottom >= top tells
        // whether anything was drawn. Colour 0 counts as untouched, hence the clear() before each
        // use.
        top = left = 1000;
        bottom = right = -1;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (pixel(x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
    }
};

TEST_F(TextTest, BothFontsHoldExactlyTheSixtyEightCharacters)
{
    for (FontId font : {FontId::menu, FontId::play})
        for (int c = 0; c < 256; ++c) {
            // The loop runs over all 256 codes, so a glyph too many is found as well as a missing
            // one. Code 0 is expected to have none.
            const bool expected = c != 0 && FONT_CHARACTER_SET.find(static_cast<char>(c)) != std::string_view::npos;
            EXPECT_EQ(!font_glyph(font, static_cast<uint8_t>(c)).empty(), expected) << c;
            if (expected) {
                EXPECT_GT(sprite_size(font_glyph(font, static_cast<uint8_t>(c))), 0u) << c;
            }
        }
}

TEST_F(TextTest, GlyphMetricsFollowTheFontTable)
{
    std::map<uint16_t, int> widths;
    for (char c : FONT_CHARACTER_SET) {
        const GlyphInfo m = info(FontId::menu, c), p = info(FontId::play, c);
        EXPECT_GE(m.width, 2) << c;
        EXPECT_LE(m.width, 8) << c;
        EXPECT_GE(p.width, 2) << c;
        EXPECT_LE(p.width, 8) << c;
        ++widths[m.width];
        if (std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c))) {
            EXPECT_EQ(m.height, 8) << c;
            EXPECT_EQ(p.height, 7) << c;
        }
        if (std::islower(static_cast<unsigned char>(c))) {
            const bool tall = c == 'f' || c == 'j';
            // Works both ways: f and j have to fall outside the usual range, and the lines below
            // pin them to exactly 9 and 8 rows.
            EXPECT_EQ(m.height >= 6 && m.height <= 8, !tall) << c;
            EXPECT_EQ(p.height >= 5 && p.height <= 7, !tall) << c;
            if (tall) {
                EXPECT_EQ(m.height, 9) << c;
                EXPECT_EQ(p.height, 8) << c;
            }
            EXPECT_GE(m.origin, 0) << c;
            EXPECT_LE(m.origin, 2 * 320) << c;
            EXPECT_EQ(m.origin % 320, 0) << c;
        }
    }
    int most = 0;
    uint16_t most_width = 0;
    // The map goes through the widths in ascending order and only a larger count replaces the
    // best, so on a tie the smaller width would win.
    for (const auto& [w, n] : widths)
        if (n > most) {
            most = n;
            most_width = w;
        }
    EXPECT_EQ(most_width, 7);
    EXPECT_EQ(info(FontId::play, '1').origin, 1);  // one column right
}

TEST_F(TextTest, LettersStandOnePixelApartAndASpaceIsFourWide)
{
    clear();
    draw_text(0, 20, "A B");
    const std::vector<uint8_t> drawn = snapshot();
    clear();
    // With x = 0 the A stands at 1: a text begins one pixel right of the position it is given.
    draw_sprite(1, 20, font_glyph(FontId::menu, 'A'));
    draw_sprite(13, 20, font_glyph(FontId::menu, 'B'));
    EXPECT_EQ(snapshot(), drawn);
    // The end is the first column after the last letter, without a gap added behind it.
    EXPECT_EQ(text_end_x(FontId::menu, 0, "A B"), 13 + info(FontId::menu, 'B').width);
}

TEST_F(TextTest, CharactersWithoutAGlyphAdvanceOnePixelAndDrawNothing)
{
    for (const char* text : {"?A", "%A", "?%A"}) {
        clear();
        draw_text(10, 30, text);
        const std::vector<uint8_t> drawn = snapshot();
        clear();
        // The length includes the A itself, which accounts for the one pixel in front of each
        // letter. "?A" at 10 puts the A at 12: one pixel for the "?" and one for the gap.
        draw_sprite(static_cast<int16_t>(10 + std::strlen(text)), 30, font_glyph(FontId::menu, 'A'));
        EXPECT_EQ(snapshot(), drawn) << text;
    }
    clear();
    draw_text(10, 30, "?%~");
    draw_play_text(10, 60, "?%");
    EXPECT_EQ(snapshot(), std::vector<uint8_t>(SCREEN_BYTES, 0));
}

TEST_F(TextTest, LowerCaseIsPlacedBelowTheLineTop)
{
    const std::pair<char, int> cases[] = {{'a', 1}, {'e', 2}, {'.', 5}, {'b', 0}, {'A', 0}};
    for (const auto& [c, down] : cases) {
        clear();
        const char text[2] = {c, 0};
        draw_text(50, 40, text);
        int top, bottom, left, right;
        bounds(top, bottom, left, right);
        EXPECT_EQ(top, 40 + down) << c;
        // 51 is the given x of 50 plus the pixel in front of a letter.
        EXPECT_EQ(left, 51) << c;
    }
}

TEST_F(TextTest, GreyLettersUseTheTextGreysAndInitialsTheRedsAndBrown)
{
    clear();
    draw_text(0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!'*-.:");
    draw_text(0, 20, "abcdefghijklmnopqrstuvwxyz");
    draw_play_text(0, 40, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz");
    for (uint8_t p : snapshot()) {
        if (p) {
            ASSERT_TRUE(p >= 80 && p <= 87) << int(p);
        }
    }
    clear();
    // Initials are seven pixels wide, so steps of ten keep them from overlapping and each colour
    // on the screen is one that was drawn.
    for (int i = 0; i < 6; ++i)
        draw_initial(static_cast<int16_t>(10 + 10 * i), 10, INITIAL_LETTERS[i]);
    draw_big_initial(100, 10);
    for (uint8_t p : snapshot()) {
        if (p) {
            ASSERT_TRUE(p >= 88 && p <= 90) << int(p);
        }
    }
}

TEST_F(TextTest, InitialsCoverTheirSevenBySevenSquareAndOtherLettersDrawNothing)
{
    for (char c : INITIAL_LETTERS) {
        clear();
        draw_initial(30, 30, c);
        int top, bottom, left, right;
        bounds(top, bottom, left, right);
        EXPECT_GE(top, 30) << c;
        EXPECT_LE(bottom, 36) << c;
        EXPECT_GE(left, 30) << c;
        EXPECT_LE(right, 36) << c;
        // Needed because the four limits above would also hold for a blank screen in part: there
        // bottom is -1 and top is 1000.
        EXPECT_GE(bottom, top) << c << " draws nothing";
    }
    clear();
    for (char c : std::string("CABgh? "))
        draw_initial(30, 30, c);
    EXPECT_EQ(snapshot(), std::vector<uint8_t>(SCREEN_BYTES, 0));
    draw_big_initial(200, 100);
    int top, bottom, left, right;
    bounds(top, bottom, left, right);
    EXPECT_GE(top, 100);
    // The big initial fills at most 14 x 14 pixels, 100 to 113 down and 200 to 213 across.
    EXPECT_LE(bottom, 113);
    EXPECT_LE(right, 213);
}

TEST_F(TextTest, AHeadlineInitialCoversTheGreyCapital)
{
    // Where the initial is opaque the grey letter is gone; what remains of
    // the grey capital lies below or right of the initial's square.
    clear();
    draw_text(40, 40, "Game");
    draw_initial(40, 40, 'G');
    for (int y = 40; y < 47; ++y)
        for (int x = 40; x < 47; ++x)
            EXPECT_FALSE(pixel(x, y) >= 83 && pixel(x, y) <= 87) << "light grey left at " << x << "," << y;
}

TEST_F(TextTest, APlayMessageLeavesNoPixelWhenTheMessageLineIsErased)
{
    // Every message of the play screen is drawn at y = 183, and the message
    // line is taken back over rows 183..190: no play_font glyph (the "y" of
    // "No Way  !" among them) may reach row 191.
    const std::span<const uint8_t> background = asset_span(BOARD_BACKGROUND);
    ASSERT_EQ(background.size(), SCREEN_BYTES);
    for (const char* text : {"No Way  !", "No Joker", "24  Points", "11  Points", "Level III", "abcdefghijklm",
                             "nopqrstuvwxyz", "ABCDEFGHIJKLM", "NOPQRSTUVWXYZ", "0123456789!'*-.:"}) {
        std::copy(background.begin(), background.end(), screen().begin());
        // The erased line spans columns 100 to 220, so a text used here has to end within them.
        // The alphabets are therefore given in halves.
        draw_play_text(100, 183, text);
        erase_message_line();
        const std::vector<uint8_t> erased = snapshot();
        EXPECT_TRUE(std::equal(erased.begin(), erased.end(), background.begin())) << "[" << text << "]";
    }
}

TEST_F(TextTest, NoGreyOfTheCapitalShowsThroughAnyInitial)
{
    // The grey capital must not peek through the gaps of the red initial:
    // inside the initial's square only the initial's own reds and brown (or
    // the untouched ground) may remain.
    for (char c : INITIAL_LETTERS) {
        clear();
        // The "o" puts a second grey letter beside the capital, so the test also fails if the next
        // letter reaches into the initial's square.
        const char line[] = {c, 'o', 0};
        draw_text(40, 40, line);
        draw_initial(40, 40, c);
        for (int y = 40; y < 47; ++y)
            for (int x = 40; x < 47; ++x)
                EXPECT_FALSE(pixel(x, y) >= 80 && pixel(x, y) <= 87)
                    << c << ": grey " << int(pixel(x, y)) << " at " << x << "," << y;
    }
}

TEST_F(TextTest, ReplacingOneDigitLeavesItsNeighboursUntouched)
{
    const std::span<const uint8_t> background = asset_span(BOARD_BACKGROUND);
    ASSERT_EQ(background.size(), SCREEN_BYTES);
    // Five digits at x 1, 9, 17, 25 and 33; the one replaced is the middle one at 17. Only the
    // first five characters of each string are used.
    constexpr int16_t x = 1, y = 193, step = 8;
    for (const char* digits : {"0123456789", "1111111111", "8818181818"}) {
        for (char replacement : std::string("0123456789")) {
            std::copy(background.begin(), background.end(), screen().begin());
            for (int i = 0; i < 5; ++i)
                draw_play_char(static_cast<uint8_t>(digits[i]), static_cast<int16_t>(x + i * step), y);
            // The old digit has to go before the new one is drawn, since a glyph leaves its gaps
            // untouched. Erasing too little would leave parts of an 8 behind a 1, and erasing too
            // much would cut into the digits at 9 and 25; either makes the two pictures differ.
            erase_char_cell(x + 2 * step, y);
            draw_play_char(static_cast<uint8_t>(replacement), x + 2 * step, y);
            const std::vector<uint8_t> replaced = snapshot();
            std::copy(background.begin(), background.end(), screen().begin());
            for (int i = 0; i < 5; ++i)
                draw_play_char(static_cast<uint8_t>(i == 2 ? replacement : digits[i]),
                               static_cast<int16_t>(x + i * step), y);
            ASSERT_EQ(snapshot(), replaced) << digits << " with " << replacement;
        }
    }
}

TEST_F(TextTest, EraseMessageLineRestoresExactlyItsRectangle)
{
    const std::span<const uint8_t> background = asset_span(BOARD_BACKGROUND);
    std::vector<uint8_t> expect = snapshot();
    // Both ends belong to the rectangle, 121 columns by 8 rows. The rest of the expected picture
    // is the screen as it was, so restoring a single pixel too many is noticed.
    for (int yy = 183; yy <= 190; ++yy)
        for (int xx = 100; xx <= 220; ++xx)
            expect[yy * 320 + xx] = background[yy * 320 + xx];
    erase_message_line();
    EXPECT_EQ(snapshot(), expect);
}

TEST_F(TextTest, SavedTextCellIsNineByElevenAndComesBackExactly)
{
    // The filler shows how far the save writes: the byte right after the saved cell still has to
    // be 0xEE.
    std::vector<uint8_t> buffer(TEXT_CELL_BUFFER_BYTES, 0xEE);
    const std::vector<uint8_t> before = snapshot();
    save_text_cell(70, 80, buffer);
    EXPECT_EQ(word_at(buffer, 0), 11);
    EXPECT_EQ(word_at(buffer, 2), 9);
    // Two words for height and width, then the pixels: 4 + 11 * 9 = 103.
    EXPECT_EQ(TEXT_CELL_BYTES, 103u);
    EXPECT_EQ(buffer[TEXT_CELL_BYTES], 0xEE);
    // A menu glyph is at most 8 wide and starts at x + 1, so the letter stays within columns 71 to
    // 78 of a cell covering 70 to 78.
    draw_text(70, 80, "W");
    restore_text_cell(70, 80, buffer);
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
