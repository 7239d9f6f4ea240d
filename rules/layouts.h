// The five stage layouts: which places hold a stone, the start code, the
// unique-code pair counts of Game A and Game B, and the stage times.
#pragma once

#include <array>
#include <cstdint>

#include "rules/board.h"

// 96 bytes in position order (row * 16 + column): 255 a place, 0 none.
using LayerMask = std::array<uint8_t, CELLS_PER_LAYER>;
constexpr uint8_t MASK_PLACE = 255;

constexpr int STAGES = 5;
constexpr int16_t MEMORY_STAGE = 4;
constexpr int GAME_MODES = 2;

struct Layout {
    std::array<LayerMask, LAYERS> masks;
    int16_t stones;
    StoneCode start_code;
    // unique_pairs[game_mode][layer]: pairs that get a code of their own.
    std::array<std::array<uint8_t, LAYERS>, GAME_MODES> unique_pairs;
    int16_t time_with_mouse_s;
    int16_t time_without_mouse_s;
};

// stage 0..4
const Layout& stage_layout(int16_t stage);
// The countdown a stage starts with; the mouse found at start-up selects the column.
int16_t stage_time_s(int16_t stage, bool mouse_present);
