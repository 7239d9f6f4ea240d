// The game's mouse module, on the resident INT 33h driver. The driver calls
// mouse_event on button and movement events; it records the latest event in
// GameState (event_buttons, event_x, event_y) and runs the callback in force,
// which during play is pointer_follow (gfx/pointer.h). Without a driver (mouse_present 0)
// nothing here calls the driver and no event ever arrives.
//
// x is in the driver's units, twice the screen column in mode 13h; y is the
// screen row.
#pragma once

#include <cstdint>

/* INT 33h condition bits (event masks and AX of the event call):
 *   bit 4        bit 3         bit 2        bit 1         bit 0
 *   right up  |  right down |  left up   |  left down  |  moved
 */
constexpr uint16_t BUTTON_EVENTS = 0x1E;  // presses and releases of left and right
constexpr uint16_t ALL_EVENTS = 0x1F;     // the same and every movement

/* event_buttons:  bit 2 middle | bit 1 right | bit 0 left;  nonzero = click pending */

using MouseCallback = void (*)();

uint16_t mouse_reset();  // returns mouse_present
void mouse_set_range(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max);
void mouse_set_position(int16_t x, int16_t y);
int16_t mouse_x();
int16_t mouse_y();
// `callback` null stands for no callback (an empty one runs instead).
void mouse_set_handler(uint16_t event_mask, MouseCallback callback);
uint16_t mouse_click_pending();
// Waits for a pending click, returns its buttons and clears them, as one step
// with respect to the handler.
uint16_t mouse_take_click();
// The handler the driver calls.
void mouse_event(uint16_t conditions, uint16_t buttons, int16_t x, int16_t y);
