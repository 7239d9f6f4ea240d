// The palette source (data/palette/palette.txt) and its compiled form: the
// 768 bytes of game_palette followed by the 256-byte shade table.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int PALETTE_COLOURS = 256;
constexpr int PALETTE_BYTES = PALETTE_COLOURS * 3;
constexpr int SHADE_TABLE_OFFSET = PALETTE_BYTES;
constexpr int PALETTE_BLOCK_BYTES = PALETTE_BYTES + PALETTE_COLOURS;
constexpr int DAC_MAX = 63;

using PaletteBlock = std::array<uint8_t, PALETTE_BLOCK_BYTES>;

// Reads and compiles a palette source. On failure returns false and sets
// `error` to one line naming the file, the line and the problem.
bool load_palette_source(const std::string& path, PaletteBlock& block, std::string& error);

// Perceived brightness of entry i, in 6-bit units times 1000.
int palette_luminance(const PaletteBlock& block, int i);
