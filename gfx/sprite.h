// The drawing primitives every other graphics module uses: masked sprites,
// shaded sprites, one-colour lines and frames, pixel blocks, and rectangles
// copied from a full-screen image. They write straight into the frame buffer.
//
// The game keeps all its positions on the screen; the primitives still clip
// every pixel to the 320 x 200 screen and never read past the data they are
// given, so a bad position or a damaged sprite cannot touch other memory.
#pragma once

#include <cstdint>
#include <span>

constexpr int16_t SCREEN_WIDTH = 320;
constexpr int16_t SCREEN_HEIGHT = 200;
constexpr uint32_t SCREEN_BYTES = 64000;

/* Sprite (all words little-endian):
 *   offset 0   int16   origin offset, rows * 320 + columns from the drawing
 *                      position to the sprite's top-left pixel
 *   offset 2   uint16  height (rows)
 *   offset 4   uint16  width (columns)
 *   offset 6   groups  a control word, then one colour byte per 1-bit of it
 *
 * Control word bits, least significant first, one per position, row by row,
 * running on across row ends:  1 = opaque (next colour byte), 0 = transparent.
 * There are floor(h * w / 16) + 1 control words: when h * w is a multiple of
 * 16 a last word (stored as 0) follows, read after the 16th bit of the word
 * before it has been used.
 */
constexpr uint32_t SPRITE_HEADER_BYTES = 6;

/* PixelBlock:  uint16 height, uint16 width, then height rows of width bytes. */
constexpr uint32_t BLOCK_HEADER_BYTES = 4;

// The colour of draw_line and draw_frame; set by the caller before drawing.
extern uint8_t line_colour;

// Pixel (x, y) lies at this byte of the frame buffer.
constexpr int32_t screen_offset(int32_t x, int32_t y)
{
    return y * SCREEN_WIDTH + x;
}

// Bytes a PixelBlock of the given size takes.
constexpr uint32_t block_bytes(uint16_t width, uint16_t height)
{
    return BLOCK_HEADER_BYTES + uint32_t{width} * height;
}

// Bytes the sprite occupies according to its own header and masks, or 0 when
// the data given is too short to hold it (such a sprite is never drawn).
uint32_t sprite_size(std::span<const uint8_t> sprite);

void draw_sprite(int16_t x, int16_t y, std::span<const uint8_t> sprite);
// Darkens the screen under the sprite's opaque positions through shade_table
// (gfx/screen.h).
void shade_sprite(int16_t x, int16_t y, std::span<const uint8_t> sprite);

// Horizontal or vertical lines only; anything else draws nothing.
void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Top, right, bottom, left, in that order.
void draw_frame(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Rectangles include both corners. save_block writes nothing when the
// destination cannot hold the block; pixels off the screen are saved as 0.
void save_block(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::span<uint8_t> destination);
// put_block draws nothing when the block is shorter than its header says.
void put_block(int16_t x, int16_t y, std::span<const uint8_t> block);
// `image` is a ScreenImage of 64000 bytes; a shorter one is not copied from.
void copy_rect_from_image(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::span<const uint8_t> image);
