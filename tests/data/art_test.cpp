// The contracts of the embedded art: pictures that decode to one screen, the
// game-over overlay that changes only its plaque rectangle, stone images that
// keep the layer tint's colour rules, faces a player can tell apart, a back
// in its own colours, and a board background whose number fields stay plain.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "data/assets.h"
#include "gfx/picture_decode.h"
#include "tests/support/case_name.h"

namespace {

constexpr int screen_w = 320;
constexpr int screen_bytes = 64000;
constexpr int stone_bytes = 320;
constexpr int first_kind = 29, last_kind = 82;
constexpr uint32_t back_header = 46080;

std::vector<uint8_t> decode(const AssetBlob& blob, PictureDecodeResult& result)
{
    std::vector<uint8_t> pixels(screen_bytes, 0);
    result = decode_picture_stream(asset_span(blob), pixels);
    return pixels;
}

uint16_t word_at(const AssetBlob& blob, uint32_t offset)
{
    return static_cast<uint16_t>(blob.bytes[offset] | blob.bytes[offset + 1] << 8);
}

struct NamedPicture {
    const char* name;
    const AssetBlob* blob;
};
void PrintTo(const NamedPicture& c, std::ostream* os)
{
    *os << c.name << " picture (" << c.blob->size << " bytes)";
}

class Pictures : public testing::TestWithParam<NamedPicture> {};

TEST_P(Pictures, DecodeToExactlyOneScreenAndArePaddedToSixteen)
{
    const AssetBlob& blob = *GetParam().blob;
    PictureDecodeResult r;
    const std::vector<uint8_t> pixels = decode(blob, r);
    EXPECT_EQ(r.status, PictureStatus::ok) << picture_status_text(r.status);
    EXPECT_EQ(r.output_bytes, uint32_t{screen_bytes});
    EXPECT_EQ(blob.size % 16, 0u);
    // A picture, not a blank: it uses a good number of colours.
    EXPECT_GT(std::set<uint8_t>(pixels.begin(), pixels.end()).size(), 16u);
}

// Every picture of the game's list (data/screens.h), so a new one is held
// to the same as the others.
#define LISTED_PICTURE(STEM, name) NamedPicture{#name, &STEM##_PICTURE},
const NamedPicture LISTED_PICTURES[] = {DORVANE_PICTURES(LISTED_PICTURE)};
#undef LISTED_PICTURE

INSTANTIATE_TEST_SUITE_P(AllPictures, Pictures, testing::ValuesIn(LISTED_PICTURES), NamedCaseName{});

TEST(GameOverOverlay, FollowsThePauseStreamAndChangesOnlyThePlaqueRectangle)
{
    PictureDecodeResult r;
    const std::vector<uint8_t> pause = decode(PAUSE_PICTURE, r);
    ASSERT_EQ(r.status, PictureStatus::ok);
    const uint32_t at = (r.stream_bytes + 15) / 16 * 16;
    ASSERT_GE(PAUSE_PICTURE.size, at + 8 + 123 * 65);
    EXPECT_EQ(word_at(PAUSE_PICTURE, at), 62);
    EXPECT_EQ(word_at(PAUSE_PICTURE, at + 2), 102);
    EXPECT_EQ(word_at(PAUSE_PICTURE, at + 4), 65);  // height before width
    EXPECT_EQ(word_at(PAUSE_PICTURE, at + 6), 123);

    int changed = 0;
    const uint8_t* block = PAUSE_PICTURE.bytes + at + 8;
    for (int y = 0; y < 65; ++y)
        for (int x = 0; x < 123; ++x)
            changed += block[y * 123 + x] != pause[(62 + y) * screen_w + 102 + x];
    // The second word really is replaced ("OVER" for "PAUSED").
    EXPECT_GT(changed, 300);
    // The block's border rows and columns meet the pause picture seamlessly.
    for (int x = 0; x < 123; ++x) {
        EXPECT_EQ(block[x], pause[62 * screen_w + 102 + x]) << "top row, x " << x;
        EXPECT_EQ(block[64 * 123 + x], pause[126 * screen_w + 102 + x]) << "bottom row, x " << x;
    }
    for (int y = 0; y < 65; ++y) {
        EXPECT_EQ(block[y * 123], pause[(62 + y) * screen_w + 102]) << "left column, y " << y;
        EXPECT_EQ(block[y * 123 + 122], pause[(62 + y) * screen_w + 224]) << "right column, y " << y;
    }
}

// ---- stones -----------------------------------------------------------------

const uint8_t* stone(int code)
{
    return STONE_SET.bytes + (code - 1) * stone_bytes;
}

std::array<uint8_t, stone_bytes> tinted(const uint8_t* image, int layer)
{
    std::array<uint8_t, stone_bytes> out;
    for (int i = 0; i < stone_bytes; ++i)
        out[i] = image[i] <= 55 ? static_cast<uint8_t>(image[i] + (2 - layer) * 8) : image[i];
    return out;
}

TEST(StoneSet, HasTheStoredLayoutWithTheBackAsAPixelBlock)
{
    ASSERT_EQ(STONE_SET.size, 46416u);
    EXPECT_EQ(word_at(STONE_SET, back_header), 20);
    EXPECT_EQ(word_at(STONE_SET, back_header + 2), 16);
    for (uint32_t i = 46404; i < 46416; ++i)
        EXPECT_EQ(STONE_SET.bytes[i], 0) << i;
}

TEST(StoneSet, EveryImageKeepsItsBodyInTheTopRampAndItsSymbolAboveTheTint)
{
    for (int code = 1; code <= 144; ++code) {
        bool has_body = false, has_symbol = false;
        for (int i = 0; i < stone_bytes; ++i) {
            const uint8_t c = stone(code)[i];
            EXPECT_TRUE((c >= 32 && c <= 39) || c >= 56) << "code " << code << " pixel " << i << " colour " << int(c);
            has_body |= c >= 32 && c <= 39;
            has_symbol |= c >= 56;
        }
        EXPECT_TRUE(has_body && has_symbol) << "code " << code;
    }
}

// The right column and bottom row are the tile's sides, the part of a lower
// stone that shows beside a higher one: they must be darker than the face.
TEST(StoneSet, TileEdgesOnTheRightAndBottomAreDarkerThanTheFace)
{
    for (int code = 1; code <= 144; ++code) {
        const uint8_t* img = stone(code);
        for (int y = 0; y < 20; ++y)
            EXPECT_LT(img[y * 16 + 15], 37) << "code " << code << " row " << y;
        for (int x = 0; x < 16; ++x)
            EXPECT_LT(img[19 * 16 + x], 37) << "code " << code << " column " << x;
    }
}

TEST(StoneSet, TheBoardKindsDifferFromEachOtherInATenthOfTheirPixelsInEveryTint)
{
    for (int layer = 0; layer < 3; ++layer)
        for (int a = first_kind; a <= last_kind; ++a)
            for (int b = a + 1; b <= last_kind; ++b) {
                const auto ta = tinted(stone(a), layer), tb = tinted(stone(b), layer);
                int differing = 0;
                for (int i = 0; i < stone_bytes; ++i)
                    differing += ta[i] != tb[i];
                EXPECT_GE(differing, stone_bytes / 10) << "codes " << a << " and " << b << ", layer " << layer;
            }
}

TEST(StoneSet, BackImageUsesOnlyItsOwnColours)
{
    const std::set<uint8_t> allowed = {33, 34, 35, 36, 37, 38, 39, 60, 61, 73};
    std::set<uint8_t> used;
    for (int i = 0; i < stone_bytes; ++i) {
        const uint8_t c = STONE_SET.bytes[back_header + 4 + i];
        EXPECT_TRUE(allowed.count(c)) << "pixel " << i << " colour " << int(c);
        used.insert(c);
    }
    // A face-down stone is not a blank tile: the back shows its pattern.
    EXPECT_TRUE(used.count(60) && used.count(61) && used.count(73));
}

// ---- board background -------------------------------------------------------

struct Field {
    const char* name;
    int x0, y0, x1, y1;
};

TEST(BoardBackground, IsOneRawScreen)
{
    EXPECT_EQ(BOARD_BACKGROUND.size, uint32_t{screen_bytes});
}

TEST(BoardBackground, NumberFieldsAndTheMessageLineArePlain)
{
    ASSERT_EQ(BOARD_BACKGROUND.size, uint32_t{screen_bytes});
    // Time: 3 digits of 8 × 9 from (265, 6); score and highscore: 5 digits
    // from (1, 193) and (281, 193), cut by the screen's edges.
    const Field fields[] = {{"time", 265, 6, 288, 14},
                            {"score", 1, 193, 40, 199},
                            {"highscore", 281, 193, 319, 199},
                            {"message line", 100, 183, 220, 190}};
    for (const Field& f : fields) {
        std::set<uint8_t> colours;
        for (int y = f.y0; y <= f.y1; ++y)
            for (int x = f.x0; x <= f.x1; ++x)
                colours.insert(BOARD_BACKGROUND.bytes[y * screen_w + x]);
        EXPECT_EQ(colours.size(), 1u) << f.name;
    }
}

// The play screen keeps to its own colours 1..31, whose shade table stays
// within them: a shadow or a dot's shade never lands on a foreign colour.
TEST(BoardBackground, UsesOnlyThePlayScreenColours)
{
    for (uint32_t i = 0; i < BOARD_BACKGROUND.size; ++i) {
        const uint8_t c = BOARD_BACKGROUND.bytes[i];
        ASSERT_TRUE(c >= 1 && c <= 31) << "pixel (" << i % screen_w << ", " << i / screen_w << ") colour " << int(c);
    }
}

// Stones of the higher layers stand up to 2 pixels up and left of the cells,
// and shadows fall up to x 288, y 156: all of that is floor, and the floor in
// shadow is still floor, so the shadows read as shadows.
TEST(BoardBackground, FloorCoversTheBoardAndItsShadowsInPlayScreenColours)
{
    const uint8_t* shade = PALETTE_BLOCK.bytes + 768;
    for (int y = 34; y <= 156; ++y)
        for (int x = 30; x <= 288; ++x) {
            const uint8_t c = BOARD_BACKGROUND.bytes[y * screen_w + x];
            EXPECT_TRUE(c >= 1 && c <= 8) << "(" << x << ", " << y << ") colour " << int(c);
            EXPECT_LT(shade[c], c) << "colour " << int(c);
        }
}

}  // namespace

namespace {

// F5 in the menu confirms Training Mode by turning colour 0 bright blue for
// a moment: the menu picture must show colour 0 over much of the screen
// (at least 40 %) for that flash to read as a flash and not as a glitch.
TEST(MenuPicture, ShowsEnoughOfColourZeroForTheTrainingModeFlash)
{
    std::vector<uint8_t> pixels(screen_bytes, 0);
    const PictureDecodeResult r = decode_picture_stream(asset_span(MENU_PICTURE), pixels);
    ASSERT_EQ(r.status, PictureStatus::ok);
    EXPECT_GE(std::count(pixels.begin(), pixels.end(), 0), screen_bytes * 40 / 100);
}

}  // namespace
