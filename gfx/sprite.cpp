#include "gfx/sprite.h"

#include <algorithm>
#include <bit>

#include "gfx/screen.h"
#include "pc/pc.h"

uint8_t line_colour = 0;

namespace {

constexpr uint32_t CONTROL_BITS = 16;

// Does no bounds test of its own, so callers must know that at + 1 lies inside the data.
uint16_t word_at(std::span<const uint8_t> data, uint32_t at)
{
    return static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
}

// The sprite's top-left pixel in screen coordinates. The origin offset is a
// linear rows * 320 + columns value; it is split into the nearest row and a
// column offset of -160..159, which gives the same address for every pixel
// inside the screen and lets each pixel be clipped by its own x and y.
void sprite_origin(int16_t x, int16_t y, int16_t origin, int32_t& left, int32_t& top)
{
    int32_t rows = (int32_t{origin} + SCREEN_WIDTH / 2);
    // Division truncates towards zero, so negative values are rounded down by hand. Origin 1284
    // gives row 4 and column 4; origin -161 gives row -1 and column 159.
    rows = rows >= 0 ? rows / SCREEN_WIDTH : -((-rows + SCREEN_WIDTH - 1) / SCREEN_WIDTH);
    left = x + (origin - rows * SCREEN_WIDTH);
    top = y + rows;
}

// Walks the pixel stream; `opaque(col, row, colour_at)` is called for every
// opaque position with the index of its colour byte. The stream has been
// checked by sprite_size first, so the walk needs no bounds tests.
template <typename Opaque>
void walk_sprite(std::span<const uint8_t> sprite, Opaque opaque)
{
    const uint16_t height = word_at(sprite, 2);
    const uint16_t width = word_at(sprite, 4);
    uint32_t at = SPRITE_HEADER_BYTES;
    uint16_t control = word_at(sprite, at);
    at += 2;
    uint32_t bits_left = CONTROL_BITS;
    for (uint16_t row = 0; row < height; ++row) {
        for (uint16_t col = 0; col < width; ++col) {
            if (control & 1u)
                opaque(col, row, at++);
            control = static_cast<uint16_t>(control >> 1);
            // The next word is fetched as soon as 16 bits are used, even after the very last
            // position. That is why the stream must end with a spare word when the positions are a
            // multiple of 16.
            if (--bits_left == 0) {
                control = word_at(sprite, at);
                at += 2;
                bits_left = CONTROL_BITS;
            }
        }
    }
}

template <typename Pixel>
void for_visible_sprite_pixels(int16_t x, int16_t y, std::span<const uint8_t> sprite, Pixel pixel)
{
    if (sprite_size(sprite) == 0)
        return;
    int32_t left = 0, top = 0;
    sprite_origin(x, y, static_cast<int16_t>(word_at(sprite, 0)), left, top);
    uint8_t* screen = pc_frame_buffer();
    // A clipped pixel has still used up its colour byte in the walk, so the visible pixels after
    // it keep their right colours.
    walk_sprite(sprite, [&](uint16_t col, uint16_t row, uint32_t colour_at) {
        const int32_t sx = left + col, sy = top + row;
        if (sx >= 0 && sx < SCREEN_WIDTH && sy >= 0 && sy < SCREEN_HEIGHT)
            pixel(screen[screen_offset(sx, sy)], sprite[colour_at]);
    });
}

// The part of [a, b] (either order) that lies in [0, limit).
bool clip_span(int32_t a, int32_t b, int32_t limit, int32_t& lo, int32_t& hi)
{
    // For 325 and 310 with limit 320 this gives 310..319. A span wholly outside, such as 330..340,
    // gives lo 330 and hi 319, and so false.
    lo = std::max<int32_t>(std::min(a, b), 0);
    hi = std::min<int32_t>(std::max(a, b), limit - 1);
    return lo <= hi;
}

}  // namespace

uint32_t sprite_size(std::span<const uint8_t> sprite)
{
    if (sprite.size() < SPRITE_HEADER_BYTES)
        return 0;
    const uint32_t positions = uint32_t{word_at(sprite, 2)} * word_at(sprite, 4);
    const uint32_t words = positions / CONTROL_BITS + 1;
    uint32_t at = SPRITE_HEADER_BYTES;
    for (uint32_t i = 0; i < words; ++i) {
        // The checks before and at the end of each pass keep `at` within the size, so this
        // unsigned subtraction cannot wrap.
        if (sprite.size() - at < 2)
            return 0;
        uint16_t control = word_at(sprite, at);
        // Bits beyond the last position belong to no pixel and carry no byte.
        const uint32_t covered = std::min(CONTROL_BITS, positions - i * CONTROL_BITS);
        // An 11 x 9 sprite has 99 positions and 7 words; the last covers 3, so the mask is 7. At
        // 16 x 15 the 16th word covers none and is masked to 0.
        if (covered < CONTROL_BITS)
            control = static_cast<uint16_t>(control & ((1u << covered) - 1));
        at += 2 + static_cast<uint32_t>(std::popcount(control));
        if (at > sprite.size())
            return 0;
    }
    return at;
}

void draw_sprite(int16_t x, int16_t y, std::span<const uint8_t> sprite)
{
    for_visible_sprite_pixels(x, y, sprite, [](uint8_t& screen, uint8_t colour) { screen = colour; });
}

void shade_sprite(int16_t x, int16_t y, std::span<const uint8_t> sprite)
{
    const auto shade = shade_table();
    // The sprite's own colours are ignored and only its shape counts. The result depends on the
    // pixel already there, so shading the same place twice looks the table up twice.
    for_visible_sprite_pixels(x, y, sprite, [&](uint8_t& screen, uint8_t) { screen = shade[screen]; });
}

void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    uint8_t* screen = pc_frame_buffer();
    int32_t lo = 0, hi = 0;
    if (y1 == y2) {
        if (y1 < 0 || y1 >= SCREEN_HEIGHT || !clip_span(x1, x2, SCREEN_WIDTH, lo, hi))
            return;
        // The end is one past hi because both end points belong to the line. A single point, with
        // both corners equal, is also drawn here.
        std::fill(screen + screen_offset(lo, y1), screen + screen_offset(hi, y1) + 1, line_colour);
    } else if (x1 == x2) {
        if (x1 < 0 || x1 >= SCREEN_WIDTH || !clip_span(y1, y2, SCREEN_HEIGHT, lo, hi))
            return;
        for (int32_t y = lo; y <= hi; ++y)
            screen[screen_offset(x1, y)] = line_colour;
    }
}

void draw_frame(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    draw_line(x1, y1, x2, y1);
    draw_line(x2, y1, x2, y2);
    draw_line(x1, y2, x2, y2);
    draw_line(x1, y1, x1, y2);
}

void save_block(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::span<uint8_t> destination)
{
    if (x2 < x1 || y2 < y1)
        return;
    const int32_t width = int32_t{x2} - x1 + 1;
    const int32_t height = int32_t{y2} - y1 + 1;
    // The corners can span 65536 pixels, one more than a header word can hold. The size is
    // computed in 64 bits so that it cannot overflow before the comparison.
    if (width > 0xFFFF || height > 0xFFFF ||
        destination.size() < BLOCK_HEADER_BYTES + uint64_t(width) * uint64_t(height))
        return;
    destination[0] = static_cast<uint8_t>(height & 0xFF);
    destination[1] = static_cast<uint8_t>(height >> 8);
    destination[2] = static_cast<uint8_t>(width & 0xFF);
    destination[3] = static_cast<uint8_t>(width >> 8);
    const uint8_t* screen = pc_frame_buffer();
    uint8_t* out = destination.data() + BLOCK_HEADER_BYTES;
    int32_t cx1 = 0, cx2 = -1;
    const bool columns = clip_span(x1, x2, SCREEN_WIDTH, cx1, cx2);
    for (int32_t row = 0; row < height; ++row, out += width) {
        const int32_t y = y1 + row;
        if (!columns || y < 0 || y >= SCREEN_HEIGHT) {
            std::fill(out, out + width, uint8_t{0});
            continue;
        }
        // With x1 = 310 and x2 = 325, ten pixels are copied and the last six bytes become 0. Every
        // row keeps its full width, so put_block can find the next one.
        std::fill(out, out + (cx1 - x1), uint8_t{0});
        std::copy(screen + screen_offset(cx1, y), screen + screen_offset(cx2, y) + 1, out + (cx1 - x1));
        std::fill(out + (cx2 - x1) + 1, out + width, uint8_t{0});
    }
}

void put_block(int16_t x, int16_t y, std::span<const uint8_t> block)
{
    if (block.size() < BLOCK_HEADER_BYTES)
        return;
    const uint16_t height = word_at(block, 0);
    const uint16_t width = word_at(block, 2);
    // Zero sizes must be refused here: clip_span accepts its ends in either order and would take
    // width 0 as the two columns x - 1 and x.
    if (width == 0 || height == 0 || block.size() < block_bytes(width, height))
        return;
    int32_t cx1 = 0, cx2 = 0;
    if (!clip_span(x, int32_t{x} + width - 1, SCREEN_WIDTH, cx1, cx2))
        return;
    uint8_t* screen = pc_frame_buffer();
    const uint8_t* in = block.data() + BLOCK_HEADER_BYTES;
    // The source advances in the loop header, so a row skipped by `continue` is still stepped over
    // in the block.
    for (int32_t row = 0; row < height; ++row, in += width) {
        const int32_t sy = y + row;
        if (sy < 0 || sy >= SCREEN_HEIGHT)
            continue;
        std::copy(in + (cx1 - x), in + (cx2 - x) + 1, screen + screen_offset(cx1, sy));
    }
}

void copy_rect_from_image(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::span<const uint8_t> image)
{
    if (image.size() < SCREEN_BYTES)
        return;
    int32_t cx1 = 0, cx2 = 0, cy1 = 0, cy2 = 0;
    if (!clip_span(x1, x2, SCREEN_WIDTH, cx1, cx2) || !clip_span(y1, y2, SCREEN_HEIGHT, cy1, cy2))
        return;
    uint8_t* screen = pc_frame_buffer();
    for (int32_t y = cy1; y <= cy2; ++y)
        std::copy(image.data() + screen_offset(cx1, y), image.data() + screen_offset(cx2, y) + 1,
                  screen + screen_offset(cx1, y));
}
