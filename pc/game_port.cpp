// The game port (0x201) with joystick A: a write fires the one-shots, and
// each axis bit reads 1 until its one-shot has run out, after a time that
// follows the stick: (p + 1) * 556 µs + 20 µs for p in [-1, 1].
//
// Port 0x201 (read):
//   +---------+---------+---------+--------+--------+--------+--------+
//   |  7   6  |    5    |    4    |   3    |   2    |   1    |   0    |
//   | B2  B1  |   A2    |   A1    |  B y   |  B x   |  A y   |  A x   |
//   | buttons, 0 while pressed    | one-shots, 1 while running        |
//   +---------+---------+---------+--------+--------+--------+--------+
#include "pc/game_port.h"

#include "pc/clock.h"
#include "pc/ports.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint64_t AXIS_SPAN_US = 556;
constexpr uint64_t AXIS_BASE_US = 20;
constexpr int STICK_RANGE = 1000;
constexpr uint8_t AXIS_X = 0x01;
constexpr uint8_t AXIS_Y = 0x02;
constexpr uint8_t BUTTON_1 = 0x10;
constexpr uint8_t BUTTON_2 = 0x20;
constexpr uint8_t STICK_B_BUTTONS = 0xC0;  // no stick B: its buttons read released

struct GamePort {
    bool connected = false;
    std::array<int, 2> stick_permille{};
    std::array<bool, 2> button_down{};
    bool fired = false;
    uint64_t fired_at_us = 0;
};
GamePort port;

uint64_t one_shot_us(int permille)
{
    const int p = std::clamp(permille, -STICK_RANGE, STICK_RANGE);
    return static_cast<uint64_t>(p + STICK_RANGE) * AXIS_SPAN_US / STICK_RANGE + AXIS_BASE_US;
}

}  // namespace

void game_port_reset(bool joystick_connected)
{
    port = GamePort{joystick_connected};
}

void game_port_write()
{
    port.fired = true;
    port.fired_at_us = machine_now();
}

uint8_t game_port_read()
{
    if (!port.connected)
        return OPEN_BUS;
    uint8_t value = STICK_B_BUTTONS;
    if (!port.button_down[0])
        value |= BUTTON_1;
    if (!port.button_down[1])
        value |= BUTTON_2;
    if (port.fired) {
        const uint64_t elapsed_us = machine_now() - port.fired_at_us;
        if (elapsed_us < one_shot_us(port.stick_permille[0]))
            value |= AXIS_X;
        if (elapsed_us < one_shot_us(port.stick_permille[1]))
            value |= AXIS_Y;
    }
    return value;
}

void game_port_connect(bool is_connected)
{
    port.connected = is_connected;
}

void game_port_stick(int x_permille, int y_permille)
{
    port.stick_permille = {std::clamp(x_permille, -STICK_RANGE, STICK_RANGE),
                           std::clamp(y_permille, -STICK_RANGE, STICK_RANGE)};
}

void game_port_button(int button, bool down)
{
    if (button == 1 || button == 2)
        port.button_down[button - 1] = down;
}
