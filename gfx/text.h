// Text in the game's own bitmap fonts (FONT_BLOCK, layout in
// gfx/font_block.h): menu_font for the full-screen text screens, play_font for
// the play screen's message line and number fields, the red headline
// initials, and the small operations that erase or save what lies under text.
// Glyphs are multi-coloured masked sprites, so text takes no colour.
#pragma once

#include <cstdint>
#include <span>

#include "gfx/sprite.h"

// A space advances the pen by this much more than a character without glyph.
constexpr int16_t SPACE_EXTRA_PX = 3;
// Letters stand one pixel apart.
constexpr int16_t LETTER_GAP_PX = 1;

// The play screen's message line, erased from the board background.
constexpr int16_t MESSAGE_LINE_X1 = 100;
constexpr int16_t MESSAGE_LINE_Y1 = 183;
constexpr int16_t MESSAGE_LINE_X2 = 220;
constexpr int16_t MESSAGE_LINE_Y2 = 190;
// One character cell of a number field: 8 x 9 from its top-left corner.
constexpr int16_t CHAR_CELL_W = 8;
constexpr int16_t CHAR_CELL_H = 9;
// A saved text cell of the name entry: 9 x 11 pixels as a PixelBlock (103
// bytes); callers reserve TEXT_CELL_BUFFER_BYTES for each.
constexpr int16_t TEXT_CELL_W = 9;
constexpr int16_t TEXT_CELL_H = 11;
constexpr uint32_t TEXT_CELL_BYTES = block_bytes(TEXT_CELL_W, TEXT_CELL_H);
constexpr uint32_t TEXT_CELL_BUFFER_BYTES = 300;

enum class FontId : uint8_t { menu, play };

// (x, y) is the left edge and the top of the line; text is NUL-terminated.
void draw_text(int16_t x, int16_t y, const char* text);
void draw_play_text(int16_t x, int16_t y, const char* text);
void draw_play_char(uint16_t character, int16_t x, int16_t y);  // the low byte is drawn
// G, H, P, S, T or Y: the red initial; any other character: nothing.
void draw_initial(int16_t x, int16_t y, char character);
void draw_big_initial(int16_t x, int16_t y);

void erase_message_line();
void erase_char_cell(int16_t x, int16_t y);
void save_text_cell(int16_t x, int16_t y, std::span<uint8_t> buffer);
void restore_text_cell(int16_t x, int16_t y, std::span<const uint8_t> buffer);

// The glyph of a character (empty when the font has none).
std::span<const uint8_t> font_glyph(FontId font, uint8_t character);

// ---- for tests only ---------------------------------------------------------
// The pen position after drawing a text.
int16_t text_end_x(FontId font, int16_t x, const char* text);
