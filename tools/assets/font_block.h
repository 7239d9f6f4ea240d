// The font block compiler, for the font-block command and the gallery.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Compiles the two font sources and the initials into FONT_BLOCK
// (gfx/font_block.h); false after one line on stderr for a bad source.
bool compile_font_block(const std::string& menu, const std::string& play, const std::string& initials,
                        std::vector<uint8_t>& block);
