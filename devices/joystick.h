// Joystick A on the game port (0x201): its two axes, timed against PIT
// channel 0, and its two buttons. joy_calibrate decides whether a stick is
// there and takes its resting position as the centre.
//
//   port 0x201 read:  bit 0..3  one-shots A x, A y, B x, B y (1 while running)
//                     bit 4..7  buttons A1, A2, B1, B2 (0 while pressed)
//   port 0x201 write: any value starts all four one-shots
#pragma once

#include <cstdint>

constexpr uint16_t GAME_PORT = 0x201;
constexpr uint8_t JOY_AXIS_X = 0x01;
constexpr uint8_t JOY_AXIS_Y = 0x02;
constexpr uint8_t JOY_AXIS_BITS = 0x0F;
constexpr int JOY_MAX_POLLS = 1279;
// The reading of an axis whose one-shot did not end within JOY_MAX_POLLS reads.
constexpr int16_t JOY_NO_ANSWER = 0;
constexpr int JOY_CALIBRATION_READINGS = 50;
constexpr int16_t JOY_DEAD_ZONE_DIVISOR = 3;
// Bits 0 and 1 of joy_buttons.
constexpr uint16_t JOY_BUTTON_1 = 1;
constexpr uint16_t JOY_BUTTON_2 = 2;

// 0 (no answer) to 511, in units of 16 counts of PIT channel 0.
uint16_t joy_read_axis(uint8_t axis_mask);
uint16_t joy_x();
uint16_t joy_y();
// Bit 0 while A1 is pressed, bit 1 while A2 is.
uint16_t joy_buttons();
// Sets game.joy_present, the centre (mean of 50 readings) and the dead zones.
void joy_calibrate();

// A deflection beyond the dead zone as the cursor keys the arrows give; 0
// for an axis at rest or one that does not answer (which also clears
// game.joy_present until the next calibration that finds the stick).
struct JoyCursorKeys {
    uint16_t horizontal;
    uint16_t vertical;
};
JoyCursorKeys joy_cursor_keys();
