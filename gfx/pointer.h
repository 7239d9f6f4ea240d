// The game's own pointer: a masked sprite drawn straight into the frame
// buffer, with the pixels under it saved so it can be taken away without
// redrawing the scene. The mouse handler and tick callbacks call these from
// interrupt context, so each operation runs with interrupts disabled and
// restores the caller's state at the end (the operations nest).
#pragma once

#include <array>
#include <cstdint>

#include "gfx/sprite.h"

constexpr int16_t POINTER_WIDTH = 16;
constexpr int16_t POINTER_HEIGHT = 15;
constexpr uint32_t POINTER_UNDER_BYTES = block_bytes(POINTER_WIDTH, POINTER_HEIGHT);  // 244

// Module state. While pointer_visible is 1 the screen shows POINTER_SPRITE at
// (pointer_x, pointer_y) and pointer_under holds what lies beneath it.
extern uint8_t pointer_visible;
extern int16_t pointer_x;
extern int16_t pointer_y;
extern std::array<uint8_t, POINTER_UNDER_BYTES> pointer_under;  // a PixelBlock 16 x 15

// Draws the pointer at (x, y) without looking at pointer_visible: for a
// freshly drawn screen on which the pointer is not standing.
void pointer_show_at(int16_t x, int16_t y);
void pointer_hide();
void pointer_show();
// Moves a visible pointer; a hidden one stays hidden where it was.
void pointer_move(int16_t x, int16_t y);
// The mouse callback of play: the pointer follows the last mouse event
// (GameState's event_x in the driver's units, event_y).
void pointer_follow();
