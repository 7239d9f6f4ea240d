// What is drawn on top of the stones and taken away again by redraw_column:
// the mark of the marked stone, the flash look of the bonus stone and the
// dots of a route.
#include <array>

#include "gfx/sprite.h"
#include "gfx/sprite_block.h"
#include "gfx/stone_parts.h"

namespace {

// The mark: a 7 x 7 outline from (xm + 1, ym + 1) to (xm + 7, ym + 7).
constexpr int16_t MARK_FIRST = 1;
constexpr int16_t MARK_LAST = 7;

struct Pixel {
    int8_t x, y;
};

// The flash look: a triangle of 3 + 2 + 1 pixels in each corner of the face.
constexpr std::array<Pixel, 24> FLASH_CORNERS = {{
    {0, 0},   {1, 0},   {2, 0},   {0, 1},   {1, 1},   {0, 2},    // top left
    {13, 0},  {14, 0},  {15, 0},  {14, 1},  {15, 1},  {15, 2},   // top right
    {0, 17},  {0, 18},  {1, 18},  {0, 19},  {1, 19},  {2, 19},   // bottom left
    {15, 17}, {14, 18}, {15, 18}, {13, 19}, {14, 19}, {15, 19},  // bottom right
}};

StoneImage flash_image{};

}  // namespace

void mark_stone(CellIndex cell)
{
    if (!stone_cell_usable(cell))
        return;
    const CellIndex stone = highest_stone_from(cell);
    if (stone == NO_CELL)
        return;
    const StonePlace p = stone_place(stone);
    line_colour = MARK_COLOUR;
    draw_frame(static_cast<int16_t>(p.marker_x + MARK_FIRST), static_cast<int16_t>(p.marker_y + MARK_FIRST),
               static_cast<int16_t>(p.marker_x + MARK_LAST), static_cast<int16_t>(p.marker_y + MARK_LAST));
}

void draw_stone_flash(CellIndex cell)
{
    if (!stone_cell_usable(cell) || (*stone_board)[cell] == 0)
        return;
    const FaceMask face = face_mask_at(*stone_board, cell);
    if (face == 0)
        return;
    tint_stone_image(stone_image((*stone_board)[cell]), cell_layer(cell), flash_image);
    for (const Pixel& corner : FLASH_CORNERS)
        flash_image[corner.y * STONE_WIDTH + corner.x] = MARK_COLOUR;
    const StonePlace p = stone_place(cell);
    put_face_parts(flash_image.data(), STONE_WIDTH, p.origin_x, p.origin_y, face);
}

// The dot's shadow falls on the floor only: in a higher layer it is drawn
// when the cells below the dot are empty, and a larger one the higher the dot.
void draw_path_dot(CellIndex cell)
{
    if (!stone_cell_usable(cell))
        return;
    const StonePlace p = stone_place(cell);
    draw_sprite(p.marker_x, p.marker_y, dot_sprite());
    const int layer = cell_layer(cell);
    for (int below = cell - CELLS_PER_LAYER; below >= 0; below -= CELLS_PER_LAYER)
        if ((*stone_board)[below] != 0)
            return;
    shade_sprite(p.marker_x, p.marker_y, dot_shadow_sprite(layer));
}

void erase_path_dot(CellIndex cell)
{
    redraw_column(cell);
}
