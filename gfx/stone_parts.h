// Inside the stone renderer: the module state shared by its files, the parts
// a stone is cut into, and the copies between stone images, the screen and
// the board background. Only gfx/stone*.cpp include this.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "gfx/stones.h"

using StoneImage = std::array<uint8_t, STONE_IMAGE_BYTES>;

constexpr int16_t SCREEN_STRIDE = 320;
constexpr FaceMask ALL_FACE_PARTS = 0x1FF;
constexpr ShadowMask ALL_SHADOW_PIECES = 0x7FFF;

// The turn-over strips: 48 x 20, columns 0-15 and 32-47 a face, 16-31 the back.
constexpr int16_t TURN_STRIP_WIDTH = 48;
using TurnStrip = std::array<uint8_t, TURN_STRIP_WIDTH * STONE_HEIGHT>;

// ---- module state ----------------------------------------------------------
extern Board* stone_board;               // set by draw_board
extern const uint8_t* stone_background;  // the ScreenImage, set by draw_board
extern TurnStrip turn_strip_a;
extern TurnStrip turn_strip_b;

// ---- cells -----------------------------------------------------------------
// A cell the operations may look at: a board has been drawn and the index
// lies on it.
bool stone_cell_usable(CellIndex cell);
// The highest cell at or below `cell` in its column that holds a stone
// (NO_CELL when all are empty). The cell must be usable.
CellIndex highest_stone_from(CellIndex cell);

// ---- data ------------------------------------------------------------------
// The image of a code (1..144); codes outside the set give BACK_IMAGE so a
// damaged board never reads past the set.
const uint8_t* stone_image(StoneCode code);
const uint8_t* stone_back_image();
const uint8_t* stone_shade_table();
// The background the drawing uses before draw_board has kept its reference.
const uint8_t* stones_background_data();

// ---- colours ---------------------------------------------------------------
// The layer tint: colours up to 55 are raised by (2 - L) * 8.
constexpr uint8_t TINT_LIMIT = 55;
constexpr uint8_t TINT_STEP = 8;
constexpr uint8_t tint_colour(uint8_t colour, int layer)
{
    return colour <= TINT_LIMIT ? static_cast<uint8_t>(colour + (2 - layer) * TINT_STEP) : colour;
}
void tint_stone_image(const uint8_t* source, int layer, StoneImage& out);

// ---- masks and floor -------------------------------------------------------
FaceMask face_mask_at(const Board& board, CellIndex cell);  // as if the cell held a stone
ShadowMask shadow_mask_of(const Board& board, CellIndex cell);
// The floor F of an emptied cell: what lies beneath its layer in its 16 x 20
// rectangle (background, the neighbours' shadows, the lower stones showing).
void recompose_floor(const Board& board, CellIndex cell, StoneImage& floor);

// ---- copies to the screen ----------------------------------------------------
// The face parts of a 16 x 20 image (row stride `stride`) at the stone origin.
void put_face_parts(const uint8_t* image, int16_t stride, int16_t x, int16_t y, FaceMask mask);
void darken_shadow(int16_t base_x, int16_t base_y, ShadowMask pieces);
void restore_shadow(int16_t base_x, int16_t base_y, ShadowMask pieces);
// One row (base_y + 1 + row) of the right-hand shadow pieces 0-2, from the background.
void restore_shadow_strip_row(int16_t base_x, int16_t base_y, ShadowMask pieces, int16_t row);
uint8_t* stone_screen();
