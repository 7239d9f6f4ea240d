// The key numbers of a recording of format 1 in the PC's own key codes.
#pragma once

#include <cstdint>

// Format 1 named a key by its USB HID keyboard usage number (0..511, those
// of the HID usage page 7 and a few above it); format 2 by its PcKey code
// (pc/keymap.h). The key of the PC keyboard at that place, or for a number
// the PC keyboard has no key for, F000 plus the number, kept apart from every
// PC key so that a press still pairs with its own release. False for a
// number no recording of format 1 holds.
bool replay_old_key(uint32_t usage, uint16_t& key_id);
