// The parts a stone is cut into, the masks that say which of them show, and
// the floor recomposition that repairs a hole. Everything the repairs need is
// derived from the board, the background and the stone images: the screen is
// the only picture of the board that is kept.
#include <cstring>

#include "gfx/stone_parts.h"
#include "pc/pc.h"

namespace {

// A rectangle with both corners included, in pixels relative to some origin.
struct Rect {
    int16_t x1, y1, x2, y2;
};

constexpr bool overlaps(Rect a, Rect b)
{
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

constexpr Rect shifted(Rect r, int dx, int dy)
{
    return {static_cast<int16_t>(r.x1 + dx), static_cast<int16_t>(r.y1 + dy), static_cast<int16_t>(r.x2 + dx),
            static_cast<int16_t>(r.y2 + dy)};
}

// The face parts, (column, row) within the stone; index = bit of FaceMask.
constexpr std::array<Rect, 9> FACE_PARTS = {{
    {0, 0, 13, 17},
    {14, 0, 14, 17},
    {15, 0, 15, 17},
    {0, 18, 13, 18},
    {0, 19, 13, 19},
    {14, 18, 14, 18},
    {15, 18, 15, 18},
    {14, 19, 14, 19},
    {15, 19, 15, 19},
}};

// The shadow pieces, relative to the base origin; index = bit of ShadowMask.
constexpr std::array<Rect, 15> SHADOW_PIECES = {{
    {14, 1, 14, 17},
    {15, 1, 15, 17},
    {16, 1, 16, 17},
    {1, 18, 13, 18},
    {1, 19, 13, 19},
    {1, 20, 13, 20},
    {14, 18, 14, 18},
    {15, 18, 15, 18},
    {16, 18, 16, 18},
    {14, 19, 14, 19},
    {15, 19, 15, 19},
    {16, 19, 16, 19},
    {14, 20, 14, 20},
    {15, 20, 15, 20},
    {16, 20, 16, 20},
}};

// The floor pieces of a recomposed floor F, (column, row) within F.
constexpr std::array<Rect, 15> FLOOR_PIECES = {{
    {0, 3, 0, 19},
    {1, 3, 1, 19},
    {2, 3, 2, 19},
    {3, 0, 15, 0},
    {3, 1, 15, 1},
    {3, 2, 15, 2},
    {0, 0, 0, 0},
    {1, 0, 1, 0},
    {2, 0, 2, 0},
    {0, 1, 0, 1},
    {1, 1, 1, 1},
    {2, 1, 2, 1},
    {0, 2, 0, 2},
    {1, 2, 1, 2},
    {2, 2, 2, 2},
}};

// The rectangle of a stone in layer `layer` whose row and column lie rows and
// columns away, relative to the base origin of the cell we look from.
constexpr Rect stone_rect(int layer, int rows, int columns)
{
    return {static_cast<int16_t>(columns * STONE_WIDTH - layer), static_cast<int16_t>(rows * STONE_HEIGHT - layer),
            static_cast<int16_t>(columns * STONE_WIDTH - layer + STONE_WIDTH - 1),
            static_cast<int16_t>(rows * STONE_HEIGHT - layer + STONE_HEIGHT - 1)};
}

// Only the cells of the same or the next row and column can cover a part or
// a piece; [layer][other layer][row step][column step].
using CoverTable = std::array<std::array<std::array<std::array<uint16_t, 2>, 2>, LAYERS>, LAYERS>;

// Face parts of a stone in `layer` covered by a stone of a higher layer.
constexpr CoverTable FACE_COVER = [] {
    CoverTable table{};
    for (int layer = 0; layer < LAYERS; ++layer)
        for (int other = layer + 1; other < LAYERS; ++other)
            for (int rows = 0; rows < 2; ++rows)
                for (int columns = 0; columns < 2; ++columns) {
                    uint16_t covered = 0;
                    for (size_t part = 0; part < FACE_PARTS.size(); ++part)
                        if (overlaps(shifted(FACE_PARTS[part], -layer, -layer), stone_rect(other, rows, columns)))
                            covered |= static_cast<uint16_t>(1u << part);
                    table[layer][other][rows][columns] = covered;
                }
    return table;
}();

// Shadow pieces of a stone in `layer` covered by any other stone.
constexpr CoverTable SHADOW_COVER = [] {
    CoverTable table{};
    for (int layer = 0; layer < LAYERS; ++layer)
        for (int other = 0; other < LAYERS; ++other)
            for (int rows = 0; rows < 2; ++rows)
                for (int columns = 0; columns < 2; ++columns) {
                    if (other == layer && rows == 0 && columns == 0)
                        continue;  // the stone itself
                    uint16_t covered = 0;
                    for (size_t piece = 0; piece < SHADOW_PIECES.size(); ++piece)
                        if (overlaps(SHADOW_PIECES[piece], stone_rect(other, rows, columns)))
                            covered |= static_cast<uint16_t>(1u << piece);
                    table[layer][other][rows][columns] = covered;
                }
    return table;
}();

constexpr uint16_t bits(std::initializer_list<int> list)
{
    uint16_t value = 0;
    for (int bit : list)
        value |= static_cast<uint16_t>(1u << bit);
    return value;
}

// The candidate pieces of each layer: a shadow 1, 2 or 3 pixels wide, made of
// the pieces that lie outside the stone's own rectangle.
constexpr std::array<ShadowMask, LAYERS> SHADOW_CANDIDATES = {
    bits({2, 5, 8, 11, 12, 13, 14}),
    bits({1, 2, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14}),
    ALL_SHADOW_PIECES,
};

constexpr bool candidates_lie_outside_own_rectangle()
{
    for (int layer = 0; layer < LAYERS; ++layer) {
        ShadowMask outside = 0;
        for (size_t piece = 0; piece < SHADOW_PIECES.size(); ++piece)
            if (!overlaps(SHADOW_PIECES[piece], stone_rect(layer, 0, 0)))
                outside |= static_cast<ShadowMask>(1u << piece);
        if (outside != SHADOW_CANDIDATES[layer])
            return false;
    }
    return true;
}
static_assert(candidates_lie_outside_own_rectangle());

// A covering stone always covers a part completely or not at all.
constexpr bool parts_are_covered_whole()
{
    for (int layer = 0; layer < LAYERS; ++layer)
        for (int other = layer + 1; other < LAYERS; ++other)
            for (int rows = 0; rows < 2; ++rows)
                for (int columns = 0; columns < 2; ++columns)
                    for (const Rect& part : FACE_PARTS) {
                        const Rect p = shifted(part, -layer, -layer);
                        const Rect s = stone_rect(other, rows, columns);
                        if (overlaps(p, s) && !(s.x1 <= p.x1 && p.x2 <= s.x2 && s.y1 <= p.y1 && p.y2 <= s.y2))
                            return false;
                    }
    return true;
}
static_assert(parts_are_covered_whole());

// A neighbour of an emptied cell E, in layers, rows and columns relative to
// E (rows and columns are 0 or -1).
struct Neighbour {
    int8_t layers, rows, columns;
};

// One line of the floor-shadow table: when any of its cells holds a stone,
// the neighbour's shadow falls on these floor pieces of E's hole.
struct FloorShadowRule {
    int8_t layer;  // E's layer
    std::array<Neighbour, 3> cells;
    int8_t cell_count;
    uint16_t pieces;
};

/* Floor shadows by E's layer, with the cells as offsets from E beside each
 * rule (-1 is column - 1 in E's layer, +95 column - 1 one layer up, -97
 * column - 1 one layer down, and so on).
 *
 * For a top-layer hole, the left and upper neighbours in layers 1 and 2
 * (E-97, E-112, E-1, E-16) darken only the strip their own shadow throws into
 * the hole. Our first table also gave them pixels of the 3 x 3 corner at
 * (0..2, 0..2) (E-97: 13, 14; E-112: 11, 14; E-1: 9-14; E-16: 7, 8, 10, 11,
 * 13, 14); no shadow of theirs reaches there, only the diagonal's (E-17,
 * E-113, E-209), so a hole beside a top stone over emptied cells showed a
 * false dark corner. tests/gfx/stones_repair_test.cpp holds those boards, and
 * tests/gfx/stone_parts_test.cpp checks every arrangement of neighbours.
 */
constexpr std::array<FloorShadowRule, 18> FLOOR_SHADOWS = {{
    {0, {{{0, 0, -1}, {1, 0, -1}, {2, 0, -1}}}, 3, bits({0, 9, 12})},  // E-1, E+95, E+191
    {0, {{{0, -1, 0}, {1, -1, 0}, {2, -1, 0}}}, 3, bits({3, 7, 8})},   // E-16, E+80, E+176
    {0, {{{0, -1, -1}, {1, -1, -1}, {2, -1, -1}}}, 3, bits({6})},      // E-17, E+79, E+175
    {1, {{{0, 0, -1}, {1, 0, -1}}}, 2, bits({0, 1, 12, 13})},          // E-1, E+95
    {1, {{{0, -1, 0}, {1, -1, 0}}}, 2, bits({3, 4, 8, 11})},           // E-16, E+80
    {1, {{{0, -1, -1}, {1, -1, -1}}}, 2, bits({6, 7, 9, 10})},         // E-17, E+79
    {1, {{{-1, 0, -1}}}, 1, bits({1, 13})},                            // E-97
    {1, {{{-1, -1, 0}}}, 1, bits({4, 11})},                            // E-112
    {1, {{{-1, -1, -1}}}, 1, bits({7, 9, 10})},                        // E-113
    {2, {{{-2, 0, -1}}}, 1, bits({2})},                                // E-193
    {2, {{{-2, -1, 0}}}, 1, bits({5})},                                // E-208
    {2, {{{-2, -1, -1}}}, 1, bits({8, 11, 12, 13, 14})},               // E-209
    {2, {{{-1, 0, -1}}}, 1, bits({1, 2})},                             // E-97
    {2, {{{-1, -1, 0}}}, 1, bits({4, 5})},                             // E-112
    {2, {{{-1, -1, -1}}}, 1, bits({7, 8, 9, 10, 11, 12, 13, 14})},     // E-113
    {2, {{{0, 0, -1}}}, 1, bits({0, 1, 2})},                           // E-1
    {2, {{{0, -1, 0}}}, 1, bits({3, 4, 5})},                           // E-16
    {2, {{{0, -1, -1}}}, 1, bits({6, 7, 8, 9, 10, 11, 12, 13, 14})},   // E-17
}};

// An under piece: a part of a lower neighbour's tinted image that shows in
// E's hole, copied from `source` in that stone to (dest_x, dest_y) in F.
struct UnderPiece {
    Neighbour lower;
    Rect source;
    int8_t dest_x, dest_y;
};

// Two layers down first (pieces 0-8), then one layer down (9-12), so that
// the nearer stone ends on top.
constexpr std::array<UnderPiece, 13> UNDER_PIECES = {{
    {{-2, 0, 0}, {0, 0, 13, 17}, 2, 2},      // E-192
    {{-2, 0, -1}, {14, 0, 14, 17}, 0, 2},    // E-193
    {{-2, 0, -1}, {15, 0, 15, 17}, 1, 2},    // E-193
    {{-2, -1, 0}, {0, 18, 13, 18}, 2, 0},    // E-208
    {{-2, -1, 0}, {0, 19, 13, 19}, 2, 1},    // E-208
    {{-2, -1, -1}, {14, 18, 14, 18}, 0, 0},  // E-209
    {{-2, -1, -1}, {15, 18, 15, 18}, 1, 0},  // E-209
    {{-2, -1, -1}, {14, 19, 14, 19}, 0, 1},  // E-209
    {{-2, -1, -1}, {15, 19, 15, 19}, 1, 1},  // E-209
    {{-1, 0, 0}, {0, 0, 14, 18}, 1, 1},      // E-96
    {{-1, -1, 0}, {0, 19, 14, 19}, 1, 0},    // E-112
    {{-1, -1, -1}, {15, 19, 15, 19}, 0, 0},  // E-113
    {{-1, 0, -1}, {15, 0, 15, 18}, 0, 1},    // E-97
}};

// The neighbour's cell, or NO_CELL when it lies off the board (column - 1 of
// column 0, row - 1 of row 0, a layer below 0 or above 2).
CellIndex neighbour_cell(CellIndex cell, Neighbour n)
{
    const int layer = cell_layer(cell) + n.layers;
    const int row = cell_row(cell) + n.rows;
    const int column = cell_column(cell) + n.columns;
    if (layer < 0 || layer >= LAYERS || row < 0 || column < 0)
        return NO_CELL;
    return make_cell(layer, row, column);
}

bool holds_stone(const Board& board, CellIndex cell, Neighbour n)
{
    const CellIndex other = neighbour_cell(cell, n);
    return other != NO_CELL && board[other] != 0;
}

void copy_rect_rows(const uint8_t* source, int16_t source_stride, uint8_t* dest, int16_t dest_stride, Rect r)
{
    const size_t width = static_cast<size_t>(r.x2 - r.x1 + 1);
    for (int16_t y = r.y1; y <= r.y2; ++y)
        std::memcpy(dest + y * dest_stride + r.x1, source + y * source_stride + r.x1, width);
}

void shade_rect(uint8_t* pixels, int16_t stride, Rect r, const uint8_t* shade)
{
    for (int16_t y = r.y1; y <= r.y2; ++y)
        for (int16_t x = r.x1; x <= r.x2; ++x) {
            uint8_t& p = pixels[y * stride + x];
            p = shade[p];
        }
}

}  // namespace

bool stone_cell_usable(CellIndex cell)
{
    return stone_board != nullptr && cell >= 0 && cell < CELLS;
}

CellIndex highest_stone_from(CellIndex cell)
{
    for (int at = cell; at >= 0; at -= CELLS_PER_LAYER)
        if ((*stone_board)[at] != 0)
            return static_cast<CellIndex>(at);
    return NO_CELL;
}

uint8_t* stone_screen()
{
    return pc_frame_buffer();
}

void tint_stone_image(const uint8_t* source, int layer, StoneImage& out)
{
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = tint_colour(source[i], layer);
}

FaceMask face_mask_at(const Board& board, CellIndex cell)
{
    const int layer = cell_layer(cell);
    const int row = cell_row(cell);
    const int column = cell_column(cell);
    FaceMask mask = ALL_FACE_PARTS;
    for (int other = layer + 1; other < LAYERS; ++other)
        for (int rows = 0; rows < 2 && row + rows < ROWS; ++rows)
            for (int columns = 0; columns < 2 && column + columns < COLUMNS; ++columns)
                if (board[make_cell(other, row + rows, column + columns)] != 0)
                    mask &= static_cast<FaceMask>(~FACE_COVER[layer][other][rows][columns]);
    return mask;
}

ShadowMask shadow_mask_of(const Board& board, CellIndex cell)
{
    if (board[cell] == 0)
        return 0;
    const int layer = cell_layer(cell);
    const int row = cell_row(cell);
    const int column = cell_column(cell);
    // A stone standing on another casts no shadow: it would fall on the one below.
    for (int below = cell - CELLS_PER_LAYER; below >= 0; below -= CELLS_PER_LAYER)
        if (board[below] != 0)
            return 0;
    ShadowMask mask = SHADOW_CANDIDATES[layer];
    for (int other = 0; other < LAYERS; ++other)
        for (int rows = 0; rows < 2 && row + rows < ROWS; ++rows)
            for (int columns = 0; columns < 2 && column + columns < COLUMNS; ++columns)
                if (board[make_cell(other, row + rows, column + columns)] != 0)
                    mask &= static_cast<ShadowMask>(~SHADOW_COVER[layer][other][rows][columns]);
    return mask;
}

void recompose_floor(const Board& board, CellIndex cell, StoneImage& floor)
{
    const StonePlace place = stone_place(cell);
    const uint8_t* background = stone_background != nullptr ? stone_background : stones_background_data();
    for (int16_t y = 0; y < STONE_HEIGHT; ++y)
        std::memcpy(floor.data() + y * STONE_WIDTH, background + (place.origin_y + y) * SCREEN_STRIDE + place.origin_x,
                    STONE_WIDTH);

    const int layer = cell_layer(cell);
    uint16_t shaded = 0;
    for (const FloorShadowRule& rule : FLOOR_SHADOWS) {
        if (rule.layer != layer)
            continue;
        for (int i = 0; i < rule.cell_count; ++i)
            if (holds_stone(board, cell, rule.cells[i])) {
                shaded |= rule.pieces;
                break;
            }
    }
    const uint8_t* shade = stone_shade_table();
    for (size_t piece = 0; piece < FLOOR_PIECES.size(); ++piece)
        if (shaded & (1u << piece))
            shade_rect(floor.data(), STONE_WIDTH, FLOOR_PIECES[piece], shade);

    for (const UnderPiece& under : UNDER_PIECES) {
        const CellIndex lower = neighbour_cell(cell, under.lower);
        if (lower == NO_CELL || board[lower] == 0)
            continue;
        const uint8_t* image = stone_image(board[lower]);
        const int lower_layer = cell_layer(lower);
        for (int16_t y = under.source.y1; y <= under.source.y2; ++y)
            for (int16_t x = under.source.x1; x <= under.source.x2; ++x)
                floor[(under.dest_y + y - under.source.y1) * STONE_WIDTH + under.dest_x + x - under.source.x1] =
                    tint_colour(image[y * STONE_WIDTH + x], lower_layer);
    }
}

void put_face_parts(const uint8_t* image, int16_t stride, int16_t x, int16_t y, FaceMask mask)
{
    uint8_t* dest = stone_screen() + y * SCREEN_STRIDE + x;
    for (size_t part = 0; part < FACE_PARTS.size(); ++part)
        if (mask & (1u << part))
            copy_rect_rows(image, stride, dest, SCREEN_STRIDE, FACE_PARTS[part]);
}

void darken_shadow(int16_t base_x, int16_t base_y, ShadowMask pieces)
{
    uint8_t* at = stone_screen() + base_y * SCREEN_STRIDE + base_x;
    const uint8_t* shade = stone_shade_table();
    for (size_t piece = 0; piece < SHADOW_PIECES.size(); ++piece)
        if (pieces & (1u << piece))
            shade_rect(at, SCREEN_STRIDE, SHADOW_PIECES[piece], shade);
}

void restore_shadow(int16_t base_x, int16_t base_y, ShadowMask pieces)
{
    const int32_t offset = base_y * SCREEN_STRIDE + base_x;
    for (size_t piece = 0; piece < SHADOW_PIECES.size(); ++piece)
        if (pieces & (1u << piece))
            copy_rect_rows(stone_background + offset, SCREEN_STRIDE, stone_screen() + offset, SCREEN_STRIDE,
                           SHADOW_PIECES[piece]);
}

void restore_shadow_strip_row(int16_t base_x, int16_t base_y, ShadowMask pieces, int16_t row)
{
    for (int piece = 0; piece < 3; ++piece)
        if (pieces & (1u << piece)) {
            const int32_t offset = (base_y + 1 + row) * SCREEN_STRIDE + base_x + SHADOW_PIECES[piece].x1;
            stone_screen()[offset] = stone_background[offset];
        }
}
