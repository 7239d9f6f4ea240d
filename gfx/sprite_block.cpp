#include "gfx/sprite_block.h"

#include "data/assets.h"

std::span<const uint8_t> sprite_block_sprite(const SpriteSlot& slot)
{
    const std::span<const uint8_t> block = asset_span(SPRITE_BLOCK);
    if (block.size() < slot.offset + slot.bytes)
        return {};
    return block.subspan(slot.offset, slot.bytes);
}

std::span<const uint8_t> pointer_sprite()
{
    return sprite_block_sprite(POINTER_SLOT);
}
std::span<const uint8_t> dot_sprite()
{
    return sprite_block_sprite(DOT_SLOT);
}

std::span<const uint8_t> dot_shadow_sprite(int layer)
{
    switch (layer) {
    case 0:
        return sprite_block_sprite(DOT_SHADOW_0_SLOT);
    case 1:
        return sprite_block_sprite(DOT_SHADOW_1_SLOT);
    case 2:
        return sprite_block_sprite(DOT_SHADOW_2_SLOT);
    }
    return {};
}
