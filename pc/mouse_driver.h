// The INT 33h mouse driver (pc/mouse_driver.cpp): functions 0, 3, 4, 7, 8,
// 0Ch, its queue of events and the event call into the program's handler.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/pc.h"

void mouse_driver_reset(bool installed);
bool mouse_driver_installed();
// The screen pixel the driver's position is on (x halved); false without a driver.
bool mouse_driver_pixel(int& x_pixel, int& y_pixel);
void mouse_driver_call(MouseRegs& regs, MouseEventHandler handler);
// The oldest queued event that can be delivered now (a handler is set and
// the driver is not already inside it); false when there is none.
bool mouse_driver_deliverable(uint64_t& queued_at_us);
void mouse_driver_deliver();
// Input from the door, in screen pixels: relative motion, a position, a button.
void mouse_driver_motion(int dx_pixels, int dy_pixels);
void mouse_driver_position(int x_pixel, int y_pixel);
void mouse_driver_button(int button, bool down);
