// The stored data of the game, compiled from our own sources (data/, tools/)
// into the binary formats the game's decoders read, and embedded in the
// executable. Each blob is declared here when its generator exists.
#pragma once

#include <cstdint>
#include <span>

#include "data/screens.h"

struct AssetBlob {
    const uint8_t* bytes;
    uint32_t size;
};

inline std::span<const uint8_t> asset_span(const AssetBlob& blob)
{
    return {blob.bytes, blob.size};
}

// Declarations are added next to the generator that produces each blob:
//   PALETTE_BLOCK      game_palette (768 bytes) followed by shade_table (256)
//   STEM_PICTURE       each picture of data/screens.h (PAUSE_PICTURE with
//                      the game-over overlay behind it)
//   STONE_SET          46416 bytes
//   BOARD_BACKGROUND   64000 bytes
//   SPRITE_BLOCK       POINTER_SPRITE and the four dot sprites
//   FONT_BLOCK         7152 bytes
//   MENU_SONG, STAGE_SONG

// game_palette (768 bytes of 6-bit r, g, b) followed by shade_table (256).
extern const AssetBlob PALETTE_BLOCK;

// The full-screen pictures of data/screens.h (TITLE_PICTURE, MENU_PICTURE,
// ...) as picture streams padded to 16 bytes; the pause picture's blob holds
// the game-over overlay after its stream (at the next multiple of 16: y 62,
// x 102, then a PixelBlock of 65 rows of 123 pixels).
#define DORVANE_PICTURE_BLOB(STEM, name) extern const AssetBlob STEM##_PICTURE;
DORVANE_PICTURES(DORVANE_PICTURE_BLOB)
#undef DORVANE_PICTURE_BLOB

// 144 stone images of 16 × 20 (code k at (k - 1) × 320), the back image as a
// PixelBlock of 20 rows of 16, then 12 zero bytes: 46416 bytes.
extern const AssetBlob STONE_SET;

// The play screen without stones: 64000 raw pixels.
extern const AssetBlob BOARD_BACKGROUND;

// POINTER_SPRITE and the four path-dot sprites, at the offsets of
// gfx/sprite_block.h (372 bytes).
extern const AssetBlob SPRITE_BLOCK;

// menu_font, play_font, big_initial_Y and the six initials, in the layout of
// gfx/font_block.h (7152 bytes).
extern const AssetBlob FONT_BLOCK;

// The two songs of the music player (data/music/*.txt).
extern const AssetBlob MENU_SONG;
extern const AssetBlob STAGE_SONG;
