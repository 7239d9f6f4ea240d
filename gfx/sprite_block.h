// SPRITE_BLOCK: the pointer and the path-dot sprites, one after another.
// The offsets are fixed by the sizes of the sprites (checked when the block
// is compiled), so the game finds each sprite without an index.
//
//   offset  bytes  sprite          size     origin offset
//   0       160    POINTER_SPRITE  16 x 15  0
//   160     98     DOT_SPRITE      11 x 9   0
//   258     24     DOT_SHADOW_0    7 x 6    1284 (4 right, 4 down)
//   282     38     DOT_SHADOW_1    8 x 7    1284
//   320     52     DOT_SHADOW_2    9 x 8    1284
//   372            end of the block
#pragma once

#include <cstdint>

struct SpriteSlot {
    uint32_t offset;
    uint32_t bytes;
    uint16_t width;
    uint16_t height;
    int16_t origin;
};

constexpr SpriteSlot POINTER_SLOT{0, 160, 16, 15, 0};
constexpr SpriteSlot DOT_SLOT{160, 98, 11, 9, 0};
constexpr SpriteSlot DOT_SHADOW_0_SLOT{258, 24, 7, 6, 1284};
constexpr SpriteSlot DOT_SHADOW_1_SLOT{282, 38, 8, 7, 1284};
constexpr SpriteSlot DOT_SHADOW_2_SLOT{320, 52, 9, 8, 1284};
constexpr SpriteSlot SPRITE_BLOCK_SLOTS[] = {
    POINTER_SLOT, DOT_SLOT, DOT_SHADOW_0_SLOT, DOT_SHADOW_1_SLOT, DOT_SHADOW_2_SLOT,
};
constexpr uint32_t SPRITE_BLOCK_BYTES = 372;

#include <span>

// The sprites of the block; an empty span if the block were too short.
std::span<const uint8_t> sprite_block_sprite(const SpriteSlot& slot);
std::span<const uint8_t> pointer_sprite();              // POINTER_SPRITE
std::span<const uint8_t> dot_sprite();                  // DOT_SPRITE
std::span<const uint8_t> dot_shadow_sprite(int layer);  // DOT_SHADOW_0..2 for layers 0..2
