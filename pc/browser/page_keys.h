// The page's keys in the virtual PC's terms: the browser's edge of the keyboard.
#pragma once

#include <cstdint>
#include <string_view>

// The PC key (its PcKey code, pc/keymap.h) at the place the page names by its
// physical key code (KeyboardEvent.code, "KeyA", "ArrowUp", ...); 0 for a key
// the PC keyboard does not have.
uint16_t page_pc_key(std::string_view code);
