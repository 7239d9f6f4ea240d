#include "gfx/text.h"

#include "data/assets.h"
#include "gfx/font_block.h"

namespace {

constexpr uint32_t GLYPH_WIDTH_AT = 4;  // the Sprite header's width word

// Little-endian: bytes 2C 01 give 0x012C, 300. The caller makes sure that at + 1 is still inside
// data.
uint16_t word_at(std::span<const uint8_t> data, uint32_t at)
{
    return static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
}

std::span<const uint8_t> font_block()
{
    const std::span<const uint8_t> block = asset_span(FONT_BLOCK);
    // All or nothing: a short asset gives an empty span, so callers test only for empty before
    // they cut at fixed offsets.
    return block.size() >= FONT_BLOCK_BYTES ? block.first(FONT_BLOCK_BYTES) : std::span<const uint8_t>{};
}

uint32_t font_offset(FontId font)
{
    return font == FontId::menu ? MENU_FONT_OFFSET : PLAY_FONT_OFFSET;
}

uint32_t font_bytes(FontId font)
{
    return FONT_INDEX_BYTES + (font == FontId::menu ? MENU_GLYPHS_BYTES : PLAY_GLYPHS_BYTES);
}

uint16_t glyph_width(std::span<const uint8_t> glyph)
{
    return glyph.size() >= SPRITE_HEADER_BYTES ? word_at(glyph, GLYPH_WIDTH_AT) : 0;
}

// The pen walk of draw_text: a space adds 3, every character 1, a glyph its
// width. `draw` says whether the glyphs are drawn or only measured.
int16_t walk_text(FontId font, int16_t x, int16_t y, const char* text, bool draw)
{
    if (!text)
        return x;
    for (const char* p = text; *p; ++p) {
        const uint8_t c = static_cast<uint8_t>(*p);
        if (c == ' ')
            x = static_cast<int16_t>(x + SPACE_EXTRA_PX);
        // The gap comes before the glyph: with x = 10 and a glyph 6 wide, the sprite is drawn at
        // 11 and the pen ends at 17. A space without a glyph moves it 3 + 1 = 4.
        x = static_cast<int16_t>(x + LETTER_GAP_PX);
        const std::span<const uint8_t> glyph = font_glyph(font, c);
        if (glyph.empty())
            continue;
        if (draw)
            draw_sprite(x, y, glyph);
        x = static_cast<int16_t>(x + glyph_width(glyph));
    }
    return x;
}

}  // namespace

// A glyph runs from its index offset to the end of its font's area; the
// sprite reader stops at its own end and never reads past that area.
std::span<const uint8_t> font_glyph(FontId font, uint8_t character)
{
    const std::span<const uint8_t> block = font_block();
    if (block.empty())
        return {};
    const std::span<const uint8_t> area = block.subspan(font_offset(font), font_bytes(font));
    const uint16_t offset = word_at(area, 2u * character);
    // Offsets count from the start of the font's area, so one below FONT_INDEX_BYTES would point
    // into the index itself; it counts as no glyph.
    if (offset < FONT_INDEX_BYTES || offset >= area.size())
        return {};
    return area.subspan(offset);
}

int16_t text_end_x(FontId font, int16_t x, const char* text)
{
    return walk_text(font, x, 0, text, false);
}

void draw_text(int16_t x, int16_t y, const char* text)
{
    walk_text(FontId::menu, x, y, text, true);
}

void draw_play_text(int16_t x, int16_t y, const char* text)
{
    walk_text(FontId::play, x, y, text, true);
}

void draw_play_char(uint16_t character, int16_t x, int16_t y)
{
    // No pen walk here, so the glyph stands exactly at x, without the leading gap of
    // draw_play_text.
    draw_sprite(x, y, font_glyph(FontId::play, static_cast<uint8_t>(character & 0xFF)));
}

void draw_initial(int16_t x, int16_t y, char character)
{
    const size_t slot = INITIAL_LETTERS.find(character);
    const std::span<const uint8_t> block = font_block();
    if (slot == std::string_view::npos || block.empty())
        return;
    // The letter's position in INITIAL_LETTERS picks its equal-sized record: slot 2 starts 2 *
    // INITIAL_BYTES after INITIALS_OFFSET.
    draw_sprite(x, y, block.subspan(INITIALS_OFFSET + slot * INITIAL_BYTES, INITIAL_BYTES));
}

void draw_big_initial(int16_t x, int16_t y)
{
    const std::span<const uint8_t> block = font_block();
    if (!block.empty())
        draw_sprite(x, y, block.subspan(BIG_INITIAL_OFFSET, BIG_INITIAL_BYTES));
}

void erase_message_line()
{
    copy_rect_from_image(MESSAGE_LINE_X1, MESSAGE_LINE_Y1, MESSAGE_LINE_X2, MESSAGE_LINE_Y2,
                         asset_span(BOARD_BACKGROUND));
}

void erase_char_cell(int16_t x, int16_t y)
{
    copy_rect_from_image(x, y, static_cast<int16_t>(x + CHAR_CELL_W - 1), static_cast<int16_t>(y + CHAR_CELL_H - 1),
                         asset_span(BOARD_BACKGROUND));
}

void save_text_cell(int16_t x, int16_t y, std::span<uint8_t> buffer)
{
    save_block(x, y, static_cast<int16_t>(x + TEXT_CELL_W - 1), static_cast<int16_t>(y + TEXT_CELL_H - 1), buffer);
}

void restore_text_cell(int16_t x, int16_t y, std::span<const uint8_t> buffer)
{
    // Only the position is passed; the block's size comes from the buffer, which save_text_cell
    // must have filled before.
    put_block(x, y, buffer);
}
