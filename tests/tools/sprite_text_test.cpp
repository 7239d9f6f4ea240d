// Sprites drawn as text and their packing into the Sprite format.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "gfx/sprite.h"
#include "gfx/sprite_block.h"
#include "tools/assets/sprite_text.h"

namespace {

std::string write_temp(const char* name, const std::string& text)
{
    const std::string path =
        std::string(::testing::TempDir()) + "dorvane_sprite_text_" + std::to_string(getpid()) + "_" + name;
    std::ofstream(path) << text;
    return path;
}

TEST(SpriteText, ReadsColoursItemsOffsetsAndGrids)
{
    const std::string path = write_temp("good.txt",
                                        "# a comment\n"
                                        "colour a 66   # trailing comment\n"
                                        "colour W 70\n"
                                        "sprite one down 4 right 4\n"
                                        "|a.W|  # after a row\n"
                                        "|.aa|\n"
                                        "glyph ' down 1\n"
                                        "|W|\n");
    std::vector<TextSprite> items;
    std::string error;
    ASSERT_TRUE(load_text_sprites(path, items, error)) << error;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "one");
    EXPECT_EQ(items[0].width, 3);
    EXPECT_EQ(items[0].height, 2);
    EXPECT_EQ(sprite_origin_offset(items[0].down, items[0].right), 1284);
    EXPECT_EQ(items[0].pixels, (std::vector<int16_t>{66, -1, 70, -1, 66, 66}));
    EXPECT_EQ(items[1].name, "'");
    EXPECT_EQ(items[1].down, 1);
}

TEST(SpriteText, RefusesBadFilesWithTheLineNumber)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"sprite s\n|ab|\n", ":2: no colour given for 'a'"},
        {"colour a 1\nsprite s\n|a|\n|aa|\n", ":4: grid row of 2 pixels, the item has 1"},
        {"|a|\n", ":1: grid row before any sprite or glyph line"},
        {"colour a 256\n", ":1: expected: colour CH INDEX (0..255)"},
        {"colour a 1\nsprite s\nsprite t\n|a|\n", ":3: item 's' has no grid rows"},
        {"sprite s\n", ":1: item 's' has no grid rows"},
        {"glyph ab\n", ":1: a glyph is named by one character"},
        {"colour # 1\n", ":1: expected: colour CH INDEX (0..255)"},
        {"frobnicate\n", ":1: unknown line 'frobnicate'"},
        {"colour a 1\nsprite s up 3\n|a|\n", ":2: expected: down N or right N"},
        {"colour a 1\nsprite s\n|a\n", ":3: grid row must be |...| with at least one pixel"},
    };
    for (const auto& c : cases) {
        const std::string path = write_temp("bad.txt", c.text);
        std::vector<TextSprite> items;
        std::string error;
        EXPECT_FALSE(load_text_sprites(path, items, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(SpriteText, EncodingMatchesTheSizeRuleOfTheSpriteFormat)
{
    // 6 + 2 * (floor(h * w / 16) + 1) + opaque pixels, for sizes around 16.
    for (int w = 1; w <= 9; ++w)
        for (int h = 1; h <= 9; ++h) {
            // Every fourth pixel, starting with the third, is transparent. Pixel 0 has index 0 and
            // still counts as opaque, since only negative values are transparent.
            std::vector<int16_t> px(w * h);
            int opaque = 0;
            for (int i = 0; i < w * h; ++i) {
                px[i] = (i % 4 == 2) ? int16_t{-1} : static_cast<int16_t>(i);
                opaque += px[i] >= 0;
            }
            const std::vector<uint8_t> s = encode_sprite(0, w, h, px);
            // A 4 x 4 sprite has 12 opaque pixels and needs 6 + 2 * (16 / 16 + 1) + 12 = 22 bytes;
            // an exact multiple of 16 still gets the extra two bytes.
            EXPECT_EQ(s.size(), size_t(6 + 2 * (w * h / 16 + 1) + opaque)) << w << "x" << h;
            // The size worked out from the encoded bytes alone must agree with their real length.
            EXPECT_EQ(sprite_size(s), s.size());
        }
}

TEST(SpriteText, TheSpriteBlockSourceFitsItsSlots)
{
    std::vector<TextSprite> items;
    std::string error;
    ASSERT_TRUE(load_text_sprites(std::string(DORVANE_SOURCE_DIR) + "/data/sprites/pointer_and_dots.txt", items, error))
        << error;
    ASSERT_EQ(items.size(), std::size(SPRITE_BLOCK_SLOTS));
    uint32_t offset = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const SpriteSlot& slot = SPRITE_BLOCK_SLOTS[i];
        EXPECT_EQ(slot.offset, offset);
        EXPECT_EQ(encode_sprite(items[i]).size(), slot.bytes) << items[i].name;
        offset += slot.bytes;
    }
    EXPECT_EQ(offset, SPRITE_BLOCK_BYTES);
}

}  // namespace
