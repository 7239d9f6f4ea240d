// Where a stone goes, how it is tinted, and which of its face parts and
// shadow pieces show, on small hand-made boards.
#include <gtest/gtest.h>

#include "gfx/stone_parts.h"
#include "tests/support/case_name.h"
#include "tests/support/stones_fixture.h"

using namespace stones_test;

namespace {

constexpr std::array<const char*, 18> EMPTY_ROWS = {
    "................", "................", "................", "................", "................",
    "................", "................", "................", "................", "................",
    "................", "................", "................", "................", "................",
    "................", "................", "................",
};

Board one_stone(CellIndex cell, StoneCode code = 7)
{
    // Starting from the empty board leaves the stone without neighbours that could cover its face
    // or take its shadow. Code 0 means an empty cell, so a caller has to pass something else.
    Board board = board_from(EMPTY_ROWS);
    board[cell] = code;
    return board;
}

// Bit n stands for piece n: {2, 5} gives 0x24. The numbers have to stay within 0..15, because the
// cast to 16 bits drops anything higher. A number listed twice changes nothing.
constexpr uint16_t bit_list(std::initializer_list<int> list)
{
    uint16_t value = 0;
    for (int bit : list)
        value |= static_cast<uint16_t>(1u << bit);
    return value;
}

struct PlaceCase {
    CellIndex cell;
    StonePlace place;
};

TEST(StonePlace, FollowsLayerRowAndColumn)
{
    const PlaceCase cases[] = {
        {0, {32, 36, 32, 36, 35, 41}},
        {95, {272, 136, 272, 136, 275, 141}},  // row 5, column 15, bottom
        {96, {32, 36, 31, 35, 34, 40}},        // row 0, column 0, middle
        {make_cell(1, 2, 3), {80, 76, 79, 75, 82, 80}},
        {287, {272, 136, 270, 134, 273, 139}},  // row 5, column 15, top
    };
    for (const PlaceCase& c : cases) {
        const StonePlace p = stone_place(c.cell);
        EXPECT_EQ(p.base_x, c.place.base_x) << "cell " << c.cell;
        EXPECT_EQ(p.base_y, c.place.base_y) << "cell " << c.cell;
        EXPECT_EQ(p.origin_x, c.place.origin_x) << "cell " << c.cell;
        EXPECT_EQ(p.origin_y, c.place.origin_y) << "cell " << c.cell;
        EXPECT_EQ(p.marker_x, c.place.marker_x) << "cell " << c.cell;
        EXPECT_EQ(p.marker_y, c.place.marker_y) << "cell " << c.cell;
    }
}

TEST(LayerTint, RaisesColoursUpTo55ByTwoMinusLayerTimesEight)
{
    struct Case {
        uint8_t colour;
        int layer;
        uint8_t tinted;
    };
    const Case cases[] = {
        {32, 2, 32}, {39, 2, 39}, {32, 1, 40}, {39, 1, 47}, {32, 0, 48}, {39, 0, 55},   {55, 0, 71},
        {55, 1, 63}, {56, 0, 56}, {56, 1, 56}, {0, 0, 16},  {0, 2, 0},   {255, 0, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tint_colour(c.colour, c.layer), c.tinted) << int{c.colour} << " in layer " << c.layer;
}

// A lone stone shows its whole face in its tint and a shadow band of
// (layer + 1) pixels along its right and bottom, ending at x0 + 16, y0 + 20.
// Cells at column 15 and row 5 throw theirs onto the frame of the background.
class LoneStone : public StonesTest, public ::testing::WithParamInterface<CellIndex> {};

TEST_P(LoneStone, ShowsTintedFaceAndShadowBandOfLayerWidth)
{
    const CellIndex cell = GetParam();
    const int layer = cell_layer(cell);
    Board board = one_stone(cell, 9);
    draw_board(board, 0, nullptr);

    // The expected picture is put together by hand from the background, the shade table and the
    // stone set. Only the place and the tint come from functions, and both have their own tests
    // above.
    Screen expected;
    std::memcpy(expected.data(), fixture().background.data(), expected.size());
    const StonePlace p = stone_place(cell);
    const int width = layer + 1;
    // The offsets count from the base, not from the origin, so the band ends at the same pixel in
    // each layer while the face moves away from it. In layer 2 the width is 3: the band takes x
    // 14..16 and y 18..20, and the face, two pixels up and left, ends at x 13 and y 17. The two
    // meet without overlapping.
    for (int y = 1; y <= 20; ++y)
        for (int x = 1; x <= 16; ++x)
            if (x > 16 - width || y > 20 - width) {
                uint8_t& pixel = expected[(p.base_y + y) * 320 + p.base_x + x];
                // The shade table is indexed by the colour already there, so shading a pixel twice
                // would look it up twice. One loop with an "or" visits the corner shared by the
                // right and the bottom strip just once.
                pixel = fixture().shade[pixel];
            }
    // Codes count from 1 and faces from 0, so code 9 is face 8. A face is 16 * 20 = 320 bytes,
    // stored row by row.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 16; ++x)
            expected[(p.origin_y + y) * 320 + p.origin_x + x] =
                tint_colour(fixture().stone_set[8 * 320 + y * 16 + x], layer);
    EXPECT_EQ(describe_differences(grab_screen(), expected), "");
}

INSTANTIATE_TEST_SUITE_P(EveryLayerAndTheBoardEdges, LoneStone,
                         ::testing::Values(make_cell(0, 2, 5), make_cell(1, 2, 5), make_cell(2, 2, 5),
                                           make_cell(0, 5, 15), make_cell(1, 5, 15), make_cell(2, 5, 15),
                                           make_cell(2, 0, 0), make_cell(0, 0, 15), make_cell(1, 5, 0)),
                         [](const ::testing::TestParamInfo<CellIndex>& info) {
                             const CellIndex cell = info.param;
                             return "layer_" + std::to_string(cell_layer(cell)) + "_row_" +
                                 std::to_string(cell_row(cell)) + "_column_" + std::to_string(cell_column(cell));
                         });

struct MaskCase {
    const char* what;
    std::array<const char*, 18> rows;
    CellIndex cell;
    // Nine pieces of the face. Bit 0 is the large part that even a stone two layers up hides, bits
    // 1 to 4 are the strips in the last two columns and rows, and bits 5 to 8 the 2 x 2 corner.
    // All set is 0x1FF.
    FaceMask face;
    // Pieces of the shadow on the floor, numbered separately from the face pieces. For a bottom
    // stone bit 2 is the upper part of the column at x 16, bit 5 the left part of the row at y 20,
    // and 8, 11, 12, 13 and 14 lie in the corner.
    ShadowMask shadow;
};

void PrintTo(const MaskCase& c, std::ostream* out)
{
    *out << c.what;
}

class StoneMasks : public StonesTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(StoneMasks, FollowFromTheNeighbours)
{
    const MaskCase& c = GetParam();
    Board board = board_from(c.rows);
    // The mask functions take only a cell, so the board has to be handed over by draw_board first.
    // The expected values hold for the board as it was drawn last.
    draw_board(board, 0, nullptr);
    EXPECT_EQ(stone_face_mask(c.cell), c.face) << c.what;
    EXPECT_EQ(stone_shadow_mask(c.cell), c.shadow) << c.what;
}

constexpr ShadowMask BOTTOM_SHADOW = bit_list({2, 5, 8, 11, 12, 13, 14});
// Adds pieces 1, 4, 7, 9 and 10 to the bottom shadow: the second pixel of width that a middle
// stone casts. Pieces 0, 3 and 6 are in neither mask.
constexpr ShadowMask MIDDLE_SHADOW = bit_list({1, 2, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14});

INSTANTIATE_TEST_SUITE_P(
    Cases, StoneMasks,
    ::testing::Values(
        MaskCase{"bottom stone alone",
                 {"................", "................", "...a............", "................", "................",
                  "................", "................", "................", "................", "................",
                  "................", "................", "................", "................", "................",
                  "................", "................", "................"},
                 make_cell(0, 2, 3),
                 0x1FF,
                 BOTTOM_SHADOW},
        MaskCase{"bottom stone with neighbours right and below keeps only the corner piece 14",
                 {"................", "................", "...aa...........", "...a............", "................",
                  "................", "................", "................", "................", "................",
                  "................", "................", "................", "................", "................",
                  "................", "................", "................"},
                 make_cell(0, 2, 3),
                 0x1FF,
                 bit_list({14})},
        MaskCase{"the same with the diagonal taken casts nothing",
                 {"................", "................", "...aa...........", "...aa...........", "................",
                  "................", "................", "................", "................", "................",
                  "................", "................", "................", "................", "................",
                  "................", "................", "................"},
                 make_cell(0, 2, 3),
                 0x1FF,
                 0},
        MaskCase{"middle stone over an empty bottom cell casts two pixels",
                 {"................", "................", "................", "................", "................",
                  "................", "................", "................", "...b............", "................",
                  "................", "................", "................", "................", "................",
                  "................", "................", "................"},
                 make_cell(1, 2, 3),
                 0x1FF,
                 MIDDLE_SHADOW},
        MaskCase{"middle stone over an occupied bottom cell casts none",
                 {"................", "................", "...a............", "................", "................",
                  "................", "................", "................", "...b............", "................",
                  "................", "................", "................", "................", "................",
                  "................", "................", "................"},
                 make_cell(1, 2, 3),
                 0x1FF,
                 0},
        MaskCase{"top stone over an occupied bottom cell casts none",
                 {"................", "................", "...a............", "................", "................",
                  "................", "................", "................", "................", "................",
                  "................", "................", "................", "................", "...c............",
                  "................", "................", "................"},
                 make_cell(2, 2, 3),
                 0x1FF,
                 0},
        MaskCase{"a stone one layer up leaves the right column and bottom row",
                 {"................", "................", "...a............", "................", "................",
                  "................", "................", "................", "...b............", "................",
                  "................", "................", "................", "................", "................",
                  "................", "................", "................"},
                 make_cell(0, 2, 3),
                 bit_list({2, 4, 6, 7, 8}),
                 BOTTOM_SHADOW},
        MaskCase{"a stone two layers up leaves two columns and two rows",
                 {"................", "................", "...a............", "................", "................",
                  "................", "................", "................", "................", "................",
                  "................", "................", "................", "................", "...c............",
                  "................", "................", "................"},
                 make_cell(0, 2, 3),
                 0x1FE,
                 BOTTOM_SHADOW},
        MaskCase{"a middle stone right of a bottom stone covers its right column and its shadow there",
                 {"................", "................", "...a............", "................", "................",
                  "................", "................", "................", "....b...........", "................",
                  "................", "................", "................", "................", "................",
                  "................", "................", "................"},
                 make_cell(0, 2, 3),
                 bit_list({0, 1, 3, 4, 5, 7, 8}),
                 bit_list({5, 11, 12, 13, 14})},
        MaskCase{"a top stone below-right covers the bottom stone's corner and the corner of its shadow",
                 {"................", "................", "...a............", "................", "................",
                  "................", "................", "................", "................", "................",
                  "................", "................", "................", "................", "................",
                  "....c...........", "................", "................"},
                 make_cell(0, 2, 3),
                 bit_list({0, 1, 2, 3, 4}),
                 bit_list({2, 5})},
        MaskCase{"a stone covered on all sides from above shows nothing",
                 {"................", "................", "................", "................", "................",
                  "................", "................", "................", "...b............", "................",
                  "................", "................", "................", "................", "...cc...........",
                  "...cc...........", "................", "................"},
                 make_cell(1, 2, 3),
                 0,
                 0},
        MaskCase{"an empty cell has no masks",
                 {"................", "................", "...a............", "................", "................",
                  "................", "................", "................", "................", "................",
                  "................", "................", "................", "................", "................",
                  "................", "................", "................"},
                 make_cell(1, 2, 3),
                 0,
                 0}),
    PrintedCaseName{});

// Drawing the cells in any order gives the same picture, because every stone
// draws only its visible parts and shadows fall only on the floor.
TEST_F(StonesTest, BoardPictureDoesNotDependOnDrawingOrder)
{
    Board board{};
    uint32_t state = 12345;
    for (CellIndex cell = 0; cell < CELLS; ++cell) {
        // A fixed start value gives the same board in each run, and the unsigned arithmetic wraps
        // at 32 bits by definition. The choices use the bits from 8 and 16 upwards, because the
        // lowest bits of such a generator repeat after very few steps.
        state = state * 1103515245u + 12345u;
        // About 55 of 100 cells get a stone, with codes 29 to 82, regardless of what lies below,
        // so stones over empty cells occur too.
        if ((state >> 16) % 100 < 55)
            board[cell] = static_cast<StoneCode>(29 + (state >> 8) % 54);
    }
    draw_board(board, 0, nullptr);
    const Screen in_order = grab_screen();
    // Clears the picture but not the board: draw_stone goes on with the one given to draw_board
    // above.
    std::memcpy(pc_frame_buffer(), fixture().background.data(), BACKGROUND_BYTES);
    // Runs from the top layer down, the reverse of the cell order, so a lower stone is drawn after
    // those that cover it and would spoil them if it painted a hidden part. Empty cells are passed
    // as well and have to draw nothing. The loop ends at -1, which needs a signed CellIndex.
    for (CellIndex cell = CELLS - 1; cell >= 0; --cell)
        draw_stone(cell);
    EXPECT_EQ(describe_differences(grab_screen(), in_order), "");
}

}  // namespace
