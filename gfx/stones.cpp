// Drawing the board and repairing it: the whole board at the start of a
// stage, single stones, the redraw of a column, and the removal of a stone.
#include "gfx/stones.h"

#include <cstring>

#include "data/assets.h"
#include "gfx/geometry.h"
#include "gfx/screen.h"
#include "gfx/stone_parts.h"

Board* stone_board = nullptr;
const uint8_t* stone_background = nullptr;
TurnStrip turn_strip_a{};
TurnStrip turn_strip_b{};

namespace {

constexpr int16_t MARKER_DX = 3;
constexpr int16_t MARKER_DY = 5;
// Stand-ins for a blob of the wrong size: a black screen and black stones,
// so that nothing is read outside memory.
const std::array<uint8_t, BACKGROUND_BYTES> no_background{};
const std::array<uint8_t, STONE_SET_BYTES> no_stone_set{};

const uint8_t* set_bytes = nullptr;
const uint8_t* background_bytes = nullptr;
const uint8_t* shade_bytes = nullptr;

// The work image of draw_stone and redraw_column; the floor of remove_stone.
StoneImage work_image{};
StoneImage floor_image{};

void select_data()
{
    if (set_bytes == nullptr)
        stones_use_embedded_data();
}

// Draws the stone at `cell` from `image` (untinted), its visible face parts
// and, when `with_shadow`, its visible shadow pieces.
void draw_from_image(CellIndex cell, const uint8_t* image, bool with_shadow)
{
    const FaceMask face = face_mask_at(*stone_board, cell);
    const ShadowMask shadow = with_shadow ? shadow_mask_of(*stone_board, cell) : 0;
    if (face == 0 && shadow == 0)
        return;
    const StonePlace place = stone_place(cell);
    tint_stone_image(image, cell_layer(cell), work_image);
    put_face_parts(work_image.data(), STONE_WIDTH, place.origin_x, place.origin_y, face);
    darken_shadow(place.base_x, place.base_y, shadow);
}

}  // namespace

StonePlace stone_place(CellIndex cell)
{
    const int16_t layer = static_cast<int16_t>(cell_layer(cell));
    const int16_t x0 = static_cast<int16_t>(cell_column(cell) * cell_w + board_x);
    const int16_t y0 = static_cast<int16_t>(cell_row(cell) * cell_h + board_y);
    return {x0,
            y0,
            static_cast<int16_t>(x0 - layer),
            static_cast<int16_t>(y0 - layer),
            static_cast<int16_t>(x0 - layer + MARKER_DX),
            static_cast<int16_t>(y0 - layer + MARKER_DY)};
}

bool stones_use_data(std::span<const uint8_t> stone_set, std::span<const uint8_t> background,
                     std::span<const uint8_t> shade)
{
    if (stone_set.size() < STONE_SET_BYTES || background.size() < BACKGROUND_BYTES || shade.size() < SHADE_TABLE_BYTES)
        return false;
    set_bytes = stone_set.data();
    background_bytes = background.data();
    shade_bytes = shade.data();
    // A board drawn earlier keeps its own reference until the next draw_board.
    return true;
}

// A blob of the wrong size is not read from: the stand-in is used instead.
void stones_use_embedded_data()
{
    set_bytes = STONE_SET.size >= STONE_SET_BYTES ? STONE_SET.bytes : no_stone_set.data();
    background_bytes = BOARD_BACKGROUND.size >= BACKGROUND_BYTES ? BOARD_BACKGROUND.bytes : no_background.data();
    shade_bytes = shade_table().data();
}

const uint8_t* stone_image(StoneCode code)
{
    select_data();
    if (code < 1 || code > STONE_CODES)
        return set_bytes + BACK_IMAGE_OFFSET;
    return set_bytes + (code - 1) * STONE_IMAGE_BYTES;
}

const uint8_t* stone_back_image()
{
    select_data();
    return set_bytes + BACK_IMAGE_OFFSET;
}

const uint8_t* stone_shade_table()
{
    select_data();
    return shade_bytes;
}

const uint8_t* stones_background_data()
{
    select_data();
    return background_bytes;
}

FaceMask stone_face_mask(CellIndex cell)
{
    if (!stone_cell_usable(cell) || (*stone_board)[cell] == 0)
        return 0;
    return face_mask_at(*stone_board, cell);
}

ShadowMask stone_shadow_mask(CellIndex cell)
{
    if (!stone_cell_usable(cell))
        return 0;
    return shadow_mask_of(*stone_board, cell);
}

void draw_board(Board& board, uint16_t faces_hidden, uint8_t* /*work_area: not needed at 320 x 200*/)
{
    stone_board = &board;
    stone_background = stones_background_data();
    std::memcpy(stone_screen(), stone_background, BACKGROUND_BYTES);
    for (CellIndex cell = 0; cell < CELLS; ++cell) {
        if (faces_hidden == 1)
            draw_stone_back(cell);
        else
            draw_stone(cell);
    }
    if (faces_hidden == 1)
        for (TurnStrip* strip : {&turn_strip_a, &turn_strip_b})
            for (int16_t y = 0; y < STONE_HEIGHT; ++y)
                std::memcpy(strip->data() + y * TURN_STRIP_WIDTH + STONE_WIDTH, stone_back_image() + y * STONE_WIDTH,
                            STONE_WIDTH);
}

void draw_stone(CellIndex cell)
{
    if (!stone_cell_usable(cell) || (*stone_board)[cell] == 0)
        return;
    draw_from_image(cell, stone_image((*stone_board)[cell]), true);
}

void draw_stone_back(CellIndex cell)
{
    if (!stone_cell_usable(cell) || (*stone_board)[cell] == 0)
        return;
    draw_from_image(cell, stone_back_image(), true);
}

void redraw_column(CellIndex cell)
{
    if (!stone_cell_usable(cell))
        return;
    const CellIndex stone = highest_stone_from(cell);
    if (stone != NO_CELL) {
        draw_from_image(stone, stone_image((*stone_board)[stone]), false);
        return;
    }
    // The whole column is empty: bring back its floor where nothing higher covers it.
    const CellIndex bottom = static_cast<CellIndex>(cell_position(cell));
    const StonePlace place = stone_place(bottom);
    recompose_floor(*stone_board, bottom, floor_image);
    put_face_parts(floor_image.data(), STONE_WIDTH, place.origin_x, place.origin_y, face_mask_at(*stone_board, bottom));
}

void remove_stone(CellIndex cell)
{
    if (!stone_cell_usable(cell) || (*stone_board)[cell] == 0)
        return;
    Board& board = *stone_board;
    const FaceMask face = face_mask_at(board, cell);
    const ShadowMask shadow = shadow_mask_of(board, cell);
    board[cell] = 0;
    if (face == 0 && shadow == 0)
        return;

    const StonePlace place = stone_place(cell);
    recompose_floor(board, cell, floor_image);
    put_face_parts(floor_image.data(), STONE_WIDTH, place.origin_x, place.origin_y, face);
    restore_shadow(place.base_x, place.base_y, shadow);

    // The nearest stone above may cast a shadow now that nothing is under it.
    for (int above = cell + CELLS_PER_LAYER; above < CELLS; above += CELLS_PER_LAYER)
        if (board[above] != 0) {
            darken_shadow(place.base_x, place.base_y, shadow_mask_of(board, static_cast<CellIndex>(above)));
            break;
        }
}
