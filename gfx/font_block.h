// FONT_BLOCK: the two fonts and the headline initials in one block of 7152
// bytes. Offsets from the start of the block, words little-endian.
//
//   offset  bytes    content
//   0       512      menu_font index: 256 words, glyph offsets from 0; 0 = no glyph
//   512     3200     menu_font glyphs (Sprites), zero-padded
//   3712    512      play_font index: 256 words, glyph offsets from 3712; 0 = no glyph
//   4224    2512     play_font glyphs, zero-padded
//   6736    128      big_initial_Y (14 x 14), zero-padded
//   6864    6 x 48   initial_glyphs G, H, P, S, T, Y (7 x 7), each zero-padded
//
// Shared by the game's text output and the asset compiler that builds it.
#pragma once

#include <cstdint>
#include <string_view>

constexpr uint32_t FONT_BLOCK_BYTES = 7152;
constexpr uint32_t FONT_INDEX_BYTES = 512;
constexpr uint32_t FONT_CHARACTERS = 256;
constexpr uint32_t MENU_FONT_OFFSET = 0;
constexpr uint32_t MENU_GLYPHS_BYTES = 3200;
constexpr uint32_t PLAY_FONT_OFFSET = 3712;
constexpr uint32_t PLAY_GLYPHS_BYTES = 2512;
constexpr uint32_t BIG_INITIAL_OFFSET = 6736;
constexpr uint32_t BIG_INITIAL_BYTES = 128;
constexpr uint16_t BIG_INITIAL_SIZE = 14;  // 14 x 14
constexpr uint32_t INITIALS_OFFSET = 6864;
constexpr uint32_t INITIAL_BYTES = 48;
constexpr uint16_t INITIAL_SIZE = 7;  // 7 x 7
constexpr std::string_view INITIAL_LETTERS = "GHPSTY";

// The 68 characters both fonts hold, and only these; there is no space glyph.
constexpr std::string_view FONT_CHARACTER_SET = "!'*-.0123456789:ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

static_assert(MENU_FONT_OFFSET + FONT_INDEX_BYTES + MENU_GLYPHS_BYTES == PLAY_FONT_OFFSET);
static_assert(PLAY_FONT_OFFSET + FONT_INDEX_BYTES + PLAY_GLYPHS_BYTES == BIG_INITIAL_OFFSET);
static_assert(BIG_INITIAL_OFFSET + BIG_INITIAL_BYTES == INITIALS_OFFSET);
static_assert(INITIALS_OFFSET + INITIAL_LETTERS.size() * INITIAL_BYTES == FONT_BLOCK_BYTES);
