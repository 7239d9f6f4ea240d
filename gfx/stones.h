// The stones on the play screen: the whole board at the start of a stage and
// every change to it during the stage (a removed stone, an erased path dot, a
// mark taken away, a stone turned over), each repaired from the Board, the
// board background and the stone images alone. The screen is the only
// picture of the board that is kept.
//
// All operations take CellIndex values and draw straight into the frame
// buffer. Apart from the three animations (remove_pair, reveal_stone,
// hide_pair) they leave the pointer alone: the caller hides it first.
#pragma once

#include <cstdint>
#include <span>

#include "rules/board.h"

constexpr int16_t STONE_WIDTH = 16;
constexpr int16_t STONE_HEIGHT = 20;
constexpr uint32_t STONE_IMAGE_BYTES = 320;  // 16 x 20, row by row, no header
constexpr int STONE_CODES = 144;             // codes 1..144 have an image

/* StoneSet, 46416 bytes:
 *   offset 0      144 x 320   StoneImage of code k at (k - 1) * 320
 *   offset 46080  4           PixelBlock header of the back: height 20, width 16
 *   offset 46084  320         BACK_IMAGE, the face-down side
 *   offset 46404  12          zero bytes
 */
constexpr uint32_t STONE_SET_BYTES = 46416;
constexpr uint32_t BACK_BLOCK_OFFSET = 46080;
constexpr uint32_t BACK_IMAGE_OFFSET = 46084;

constexpr uint32_t BACKGROUND_BYTES = 64000;  // a ScreenImage

constexpr uint8_t MARK_COLOUR = 72;  // the mark and the flash look
constexpr uint8_t WIPE_COLOUR = 61;  // the sweeping line of the pair removal

// Frame pacing of the animations.
constexpr uint16_t PAIR_REMOVAL_FRAMES = 21;
constexpr uint16_t PAIR_REMOVAL_FRAME_MS = 12;
constexpr uint16_t TURN_OVER_FRAMES = 17;
constexpr uint16_t TURN_OVER_FRAME_MS = 20;

/* FaceMask, 9 bits: which parts of a stone's 16 x 20 rectangle show.
 * (column, row) within the stone.
 *   bit 0  columns 0-13, rows 0-17     bit 5  pixel (14, 18)
 *   bit 1  column 14, rows 0-17        bit 6  pixel (15, 18)
 *   bit 2  column 15, rows 0-17        bit 7  pixel (14, 19)
 *   bit 3  row 18, columns 0-13        bit 8  pixel (15, 19)
 *   bit 4  row 19, columns 0-13
 */
using FaceMask = uint16_t;

/* ShadowMask, 15 bits: which pieces of a stone's shadow are drawn, placed
 * relative to the base origin (x0, y0) of the stone's row and column.
 *   bit 0  column x0+14, rows y0+1..y0+17     bits 6..14: the single pixels
 *   bit 1  column x0+15, rows y0+1..y0+17     of x0+14..x0+16 by y0+18..y0+20,
 *   bit 2  column x0+16, rows y0+1..y0+17     row by row:
 *   bit 3  row y0+18, columns x0+1..x0+13       6 (14,18)  7 (15,18)  8 (16,18)
 *   bit 4  row y0+19, columns x0+1..x0+13       9 (14,19) 10 (15,19) 11 (16,19)
 *   bit 5  row y0+20, columns x0+1..x0+13      12 (14,20) 13 (15,20) 14 (16,20)
 */
using ShadowMask = uint16_t;

// Screen geometry of a cell in layer L, row r, column c.
struct StonePlace {
    int16_t base_x, base_y;      // (c * 16 + 32, r * 20 + 36): a bottom stone's top left
    int16_t origin_x, origin_y;  // (base_x - L, base_y - L): this stone's top left
    int16_t marker_x, marker_y;  // origin + (3, 5): the mark and the path dot
};
StonePlace stone_place(CellIndex cell);

// Copies the background, keeps the references, draws every cell 0..287 in
// order, face down when faces_hidden is 1 (and then puts BACK_IMAGE into the
// middle of both turn-over strips). The work area is accepted and not used.
void draw_board(Board& board, uint16_t faces_hidden, uint8_t* work_area);
void draw_stone(CellIndex cell);
void draw_stone_back(CellIndex cell);
// The highest stone at or below the cell, visible face parts only, no
// shadow; or, with the column empty, its floor. Takes away a mark, a flash
// look or a path dot.
void redraw_column(CellIndex cell);
void mark_stone(CellIndex cell);
void draw_stone_flash(CellIndex cell);
void draw_path_dot(CellIndex cell);
void erase_path_dot(CellIndex cell);
// Clears the cell and repairs what the stone covered, its shadow, and the
// shadow the stone above it may now cast.
void remove_stone(CellIndex cell);
// The 21-frame sweep that removes a matched pair.
void remove_pair(CellIndex a, CellIndex b);
// Memory stage: the 17-frame turn-overs.
void reveal_stone(CellIndex cell);
void hide_pair(CellIndex a, CellIndex b);

// ---- for tests only ---------------------------------------------------------
// The data the drawing works from. The game uses the embedded STONE_SET,
// BOARD_BACKGROUND and the shade table of PALETTE_BLOCK unless this is called
// (tests hand in small fixtures). Spans too short for their format are
// ignored and leave the previous data in place; returns false then.
bool stones_use_data(std::span<const uint8_t> stone_set, std::span<const uint8_t> background,
                     std::span<const uint8_t> shade);
// Back to the embedded data.
void stones_use_embedded_data();

// Masks of the stone at `cell` on the board last given to draw_board (0 for
// an empty cell).
FaceMask stone_face_mask(CellIndex cell);
ShadowMask stone_shadow_mask(CellIndex cell);
