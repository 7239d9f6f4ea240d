// The game port at 201h (pc/game_port.cpp): joystick A's one-shots and buttons.
#pragma once

#include <cstddef>
#include <cstdint>

void game_port_reset(bool connected);
void game_port_write();
uint8_t game_port_read();
// Input from the door: joystick A plugged in or not, its stick, its buttons 1 and 2.
void game_port_connect(bool connected);
void game_port_stick(int x_permille, int y_permille);
void game_port_button(int button, bool down);
