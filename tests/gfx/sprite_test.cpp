// The drawing primitives on the real headless machine's frame buffer.
#include <gtest/gtest.h>

#include <random>

#include "data/assets.h"
#include "gfx/sprite.h"
#include "tests/support/gfx_machine.h"

namespace {

// A sprite built from a grid: -1 transparent, else the colour. Built here
// independently of the asset compiler's encoder.
std::vector<uint8_t> make_sprite(int16_t origin, int width, int height, const std::vector<int>& px)
{
    // The layout is three header words, origin, height and width, followed by groups of up to 16
    // pixels. Each group is a control word and then one colour byte for each opaque pixel;
    // transparent pixels take no byte.
    std::vector<uint8_t> s;
    put_word(s, static_cast<uint16_t>(origin));
    put_word(s, static_cast<uint16_t>(height));
    put_word(s, static_cast<uint16_t>(width));
    const int n = width * height;
    // The comparison is <= on purpose: when n is a multiple of 16, one more group follows with a
    // zero control word and no colours. For 16 by 15, n is 240 and first runs from 0 to 240,
    // giving 16 words instead of 15.
    for (int first = 0; first <= n; first += 16) {
        uint16_t control = 0;
        std::vector<uint8_t> colours;
        for (int i = first; i < first + 16 && i < n; ++i)
            if (px[i] >= 0) {
                // Bit 0 stands for the first pixel of the group. The grid 5, -1, -1, 6 gives
                // control word 9, followed by the bytes 5 and 6.
                control = static_cast<uint16_t>(control | 1u << (i - first));
                colours.push_back(static_cast<uint8_t>(px[i]));
            }
        put_word(s, control);
        s.insert(s.end(), colours.begin(), colours.end());
    }
    return s;
}

// Makes every third pixel transparent and gives the others colours from 2 to 30. The pattern runs
// on across row ends, as the control words do.
std::vector<int> checker(int width, int height)
{
    std::vector<int> px(width * height);
    for (int i = 0; i < width * height; ++i)
        px[i] = (i % 3 == 0) ? -1 : 1 + i % 30;
    return px;
}

using SpriteTest = GfxMachineTest;

// Draws the grid at (left, top) onto a copy of the screen, clipped, as the
// sprite should appear.
std::vector<uint8_t> expected_draw(std::vector<uint8_t> screen, int left, int top, int width, int height,
                                   const std::vector<int>& px)
{
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const int x = left + c, y = top + r;
            if (px[r * width + c] >= 0 && x >= 0 && x < 320 && y >= 0 && y < 200)
                screen[y * 320 + x] = static_cast<uint8_t>(px[r * width + c]);
        }
    return screen;
}

TEST_F(SpriteTest, SizeCountsTheExtraZeroWordWhenPositionsAreAMultipleOf16)
{
    const std::vector<int> px = checker(16, 15);
    const std::vector<uint8_t> s = make_sprite(0, 16, 15, px);
    const int opaque = static_cast<int>(std::count_if(px.begin(), px.end(), [](int p) { return p >= 0; }));
    // Of the 240 pixels 160 are opaque, so the size is 6 + 32 + 160 = 198 bytes.
    EXPECT_EQ(s.size(), 6u + 2 * 16 + opaque);
    EXPECT_EQ(sprite_size(s), s.size());
    const std::vector<uint8_t> before = snapshot();
    draw_sprite(40, 50, s);
    EXPECT_EQ(snapshot(), expected_draw(before, 40, 50, 16, 15, px));
    // Without its last word the sprite is incomplete and is not drawn.
    const std::vector<uint8_t> cut(s.begin(), s.end() - 2);
    // The word cut off describes no pixel, yet the sprite is refused: sprite_size gives 0 for
    // incomplete data.
    EXPECT_EQ(sprite_size(cut), 0u);
    const std::vector<uint8_t> now = snapshot();
    draw_sprite(100, 100, cut);
    EXPECT_EQ(snapshot(), now);
}

TEST_F(SpriteTest, ControlWordsRunOnAcrossRowEnds)
{
    // 11 columns: the first word covers row 0 and five pixels of row 1.
    for (int width : {11, 5, 1, 17, 33}) {
        fill_screen_pattern();
        const int height = 4;
        // Width 1 fits all four rows into one control word, while 17 and 33 need more than one
        // word for a single row.
        const std::vector<int> px = checker(width, height);
        const std::vector<uint8_t> before = snapshot();
        draw_sprite(7, 9, make_sprite(0, width, height, px));
        EXPECT_EQ(snapshot(), expected_draw(before, 7, 9, width, height, px)) << width;
    }
}

TEST_F(SpriteTest, OriginOffsetPlacesTheTopLeftPixel)
{
    const std::vector<int> px = {5, -1, -1, 6};
    const std::vector<uint8_t> before = snapshot();
    // The origin is an offset in screen bytes: 1284 is 4 * 320 + 4, which moves the sprite four
    // rows down and four columns right, from (10, 10) to (14, 14).
    draw_sprite(10, 10, make_sprite(1284, 2, 2, px));
    EXPECT_EQ(snapshot(), expected_draw(before, 14, 14, 2, 2, px));
    // A negative origin: one row up, two columns left.
    fill_screen_pattern();
    const std::vector<uint8_t> again = snapshot();
    // -322 is -320 - 2, so the top left pixel lands at (8, 9).
    draw_sprite(10, 10, make_sprite(-322, 2, 2, px));
    EXPECT_EQ(snapshot(), expected_draw(again, 8, 9, 2, 2, px));
}

TEST_F(SpriteTest, ClippingChangesNothingInsideTheScreen)
{
    const int width = 13, height = 11;
    std::vector<int> px(width * height);
    for (int i = 0; i < width * height; ++i)
        px[i] = (i % 5 == 1) ? -1 : 1 + i % 50;
    const std::vector<uint8_t> s = make_sprite(0, width, height, px);
    const std::pair<int, int> positions[] = {
        {-6, 20},  {314, 20}, {100, -5},  {100, 195}, {-12, -10},   {319, 199},
        {-13, 50}, {320, 50}, {100, -11}, {100, 200}, {-30000, 10}, {30000, 30000},
    };
    for (const auto& [x, y] : positions) {
        fill_screen_pattern();
        const std::vector<uint8_t> before = snapshot();
        draw_sprite(static_cast<int16_t>(x), static_cast<int16_t>(y), s);
        EXPECT_EQ(snapshot(), expected_draw(before, x, y, width, height, px)) << x << "," << y;
    }
}

TEST_F(SpriteTest, ShadeSpriteDarkensThroughTheShadeTableAndIgnoresColourBytes)
{
    // The shade table is the 256 bytes behind the 768 bytes of palette, indexed by the colour
    // already on the screen.
    const std::span<const uint8_t> shade = asset_span(PALETTE_BLOCK).subspan(768, 256);
    // The colours 200 to 203 must have no effect. In shading they only take up room in the data,
    // and the control bits decide which pixels darken.
    const std::vector<int> px = {200, -1, 201, 202, -1, 203};
    const std::vector<uint8_t> before = snapshot();
    shade_sprite(3, 4, make_sprite(0, 3, 2, px));
    std::vector<uint8_t> expect = before;
    for (int i = 0; i < 6; ++i) {
        // Pixel 4 of the grid, three columns wide, is row 1, column 1, so it lies at (4, 5) on the
        // screen.
        const int at = (4 + i / 3) * 320 + 3 + i % 3;
        if (px[i] >= 0)
            expect[at] = shade[before[at]];
    }
    EXPECT_EQ(snapshot(), expect);
}

// A line's end points and the pixels it should set. An empty list means that nothing may be drawn,
// as for a diagonal or a line wholly off the screen.
struct LineCase {
    const char* name;
    int16_t x1, y1, x2, y2;
    std::vector<std::pair<int, int>> pixels;
};

TEST_F(SpriteTest, LinesAreHorizontalOrVerticalWithBothEndsIncluded)
{
    const LineCase cases[] = {
        {"left to right", 5, 7, 8, 7, {{5, 7}, {6, 7}, {7, 7}, {8, 7}}},
        {"right to left", 8, 7, 5, 7, {{5, 7}, {6, 7}, {7, 7}, {8, 7}}},
        {"top to bottom", 3, 1, 3, 3, {{3, 1}, {3, 2}, {3, 3}}},
        {"bottom to top", 3, 3, 3, 1, {{3, 1}, {3, 2}, {3, 3}}},
        {"one pixel", 9, 9, 9, 9, {{9, 9}}},
        {"diagonal", 1, 1, 4, 4, {}},
        {"clipped left", -3, 0, 1, 0, {{0, 0}, {1, 0}}},
        {"clipped bottom", 319, 197, 319, 250, {{319, 197}, {319, 198}, {319, 199}}},
        {"off screen", 10, -1, 20, -1, {}},
    };
    line_colour = 72;
    for (const LineCase& c : cases) {
        // A fresh pattern removes the line of the case before, and comparing the whole screen also
        // catches pixels drawn beyond the ends.
        fill_screen_pattern();
        std::vector<uint8_t> expect = snapshot();
        for (const auto& [x, y] : c.pixels)
            expect[y * 320 + x] = 72;
        draw_line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(snapshot(), expect) << c.name;
    }
}

TEST_F(SpriteTest, FrameDrawsOnlyTheOutline)
{
    line_colour = 61;
    std::vector<uint8_t> expect = snapshot();
    for (int y = 20; y <= 25; ++y)
        for (int x = 30; x <= 40; ++x)
            if (y == 20 || y == 25 || x == 30 || x == 40)
                expect[y * 320 + x] = 61;
    // The corners are inclusive, so the frame spans 11 columns and 6 rows. The full comparison
    // shows that its inside keeps the old pixels.
    draw_frame(30, 20, 40, 25);
    EXPECT_EQ(snapshot(), expect);
}

TEST_F(SpriteTest, SavedPointerSizedBlockRestoresTheScreenExactly)
{
    std::vector<uint8_t> block(244 + 8, 0xCD);
    save_block(50, 60, 65, 74, std::span<uint8_t>(block).first(244));
    EXPECT_EQ(block[0] | block[1] << 8, 15);
    EXPECT_EQ(block[2] | block[3] << 8, 16);
    for (size_t i = 244; i < block.size(); ++i)
        EXPECT_EQ(block[i], 0xCD) << "written past the block at " << i;
    for (int r = 0; r < 15; ++r)
        for (int c = 0; c < 16; ++c)
            ASSERT_EQ(block[4 + r * 16 + c], pixel(50 + c, 60 + r));
    const std::vector<uint8_t> before = snapshot();
    for (int y = 55; y < 80; ++y)
        for (int x = 45; x < 70; ++x)
            pixel(x, y) = 0;
    put_block(50, 60, std::span<const uint8_t>(block).first(244));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool inside = x >= 50 && x <= 65 && y >= 60 && y <= 74;
            const bool cleared = x >= 45 && x < 70 && y >= 55 && y < 80;
            ASSERT_EQ(pixel(x, y), inside ? before[y * 320 + x] : (cleared ? 0 : before[y * 320 + x])) << x << "," << y;
        }
}

TEST_F(SpriteTest, OddWidthBlockIsCopiedIncludingItsLastColumn)
{
    std::vector<uint8_t> block;
    put_word(block, 65);
    put_word(block, 123);
    // The colours repeat every 200 bytes, which does not match the width of 123, so a wrong row
    // stride gives wrong colours.
    for (int i = 0; i < 65 * 123; ++i)
        block.push_back(static_cast<uint8_t>(1 + i % 200));
    const std::vector<uint8_t> before = snapshot();
    put_block(102, 62, block);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool inside = x >= 102 && x <= 224 && y >= 62 && y <= 126;
            // The width 123 is also the stride, with no padding after an odd row: pixel (102, 63)
            // is byte 4 + 123 = 127.
            const uint8_t want = inside ? block[4 + (y - 62) * 123 + (x - 102)] : before[y * 320 + x];
            ASSERT_EQ(pixel(x, y), want) << x << "," << y;
        }
}

TEST_F(SpriteTest, BlocksAreClippedAndNeverReadOrWrittenPastTheirData)
{
    // Saving a rectangle that leaves the screen: off-screen pixels are 0.
    std::vector<uint8_t> block(4 + 4 * 3);
    // The rectangle is 4 columns by 3 rows, of which only columns 318 and 319 of rows 198 and 199
    // are on the screen. The saved block keeps the full size, so pixels keep their places in it.
    save_block(318, 198, 321, 200, block);
    EXPECT_EQ(block[4 + 0], pixel(318, 198));
    EXPECT_EQ(block[4 + 1], pixel(319, 198));
    EXPECT_EQ(block[4 + 2], 0);
    EXPECT_EQ(block[4 + 4 * 2], 0);
    // A destination too small for the rectangle is left alone.
    std::vector<uint8_t> small(10, 0xAB);
    // This rectangle needs 244 bytes and the destination has 10; not even the header may be
    // written.
    save_block(0, 0, 15, 14, small);
    EXPECT_EQ(small, std::vector<uint8_t>(10, 0xAB));
    // A block whose header promises more than it holds is not drawn.
    std::vector<uint8_t> lying;
    put_word(lying, 100);
    put_word(lying, 100);
    lying.resize(50, 7);
    const std::vector<uint8_t> before = snapshot();
    // The header asks for 4 + 100 * 100 bytes and only 50 are there. The call after it passes 3
    // bytes, too few for the header itself.
    put_block(0, 0, lying);
    put_block(0, 0, std::span<const uint8_t>(lying).first(3));
    EXPECT_EQ(snapshot(), before);
    // Putting a block half off the screen writes only the visible part.
    std::vector<uint8_t> b2;
    put_word(b2, 2);
    put_word(b2, 3);
    for (int i = 0; i < 6; ++i)
        b2.push_back(static_cast<uint8_t>(10 + i));
    // The first column falls left of the screen and the second row below it, which leaves bytes 11
    // and 12 of the top row at columns 0 and 1.
    put_block(-1, 199, b2);
    std::vector<uint8_t> expect = before;
    expect[199 * 320 + 0] = 11;
    expect[199 * 320 + 1] = 12;
    EXPECT_EQ(snapshot(), expect);
}

TEST_F(SpriteTest, TruncatedSpritesAreNotDrawnAndNotOverRead)
{
    const std::vector<int> px = checker(11, 9);
    const std::vector<uint8_t> whole = make_sprite(0, 11, 9, px);
    const std::vector<uint8_t> before = snapshot();
    // The cuts run from no bytes at all, through a partial header, to one byte short. One check
    // after the loop is enough, since none of the calls may change the screen.
    for (size_t keep = 0; keep < whole.size(); ++keep) {
        // An exactly-sized copy, so that the address sanitizer sees any over-read.
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(keep));
        draw_sprite(20, 20, cut);
        shade_sprite(20, 20, cut);
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(SpriteTest, CopyRectFromImageCopiesOnlyTheRectangle)
{
    std::vector<uint8_t> image(SCREEN_BYTES);
    // 251 does not divide the row length of 320, so neighbouring rows differ and a copy from the
    // wrong row is noticed.
    for (uint32_t i = 0; i < SCREEN_BYTES; ++i)
        image[i] = static_cast<uint8_t>(i % 251);
    std::vector<uint8_t> expect = snapshot();
    for (int y = 183; y <= 190; ++y)
        for (int x = 100; x <= 220; ++x)
            expect[y * 320 + x] = image[y * 320 + x];
    copy_rect_from_image(100, 183, 220, 190, image);
    EXPECT_EQ(snapshot(), expect);
    // A short image is not read from at all.
    copy_rect_from_image(0, 0, 10, 10, std::span<const uint8_t>(image).first(1000));
    EXPECT_EQ(snapshot(), expect);
}

}  // namespace
