// The joystick: axis timing on the game port and the calibration.
#include "devices/joystick.h"

#include "devices/keyboard.h"
#include "pc/pc.h"
#include "rules/game_state.h"

namespace {

constexpr uint16_t PIT_CONTROL_PORT = 0x43;
constexpr uint16_t PIT_CHANNEL0_PORT = 0x40;
constexpr uint8_t PIT_LATCH_CHANNEL0 = 0x00;
// The counter runs down from 65535 (or 16383 while the music owns the timer).
constexpr uint32_t PIT_WRAP_COUNTS = 65535;
// Only elapsed modulo 8192 counts, so both timer periods read alike.
constexpr uint16_t AXIS_COUNT_MASK = 0x1FF0;
constexpr uint16_t AXIS_COUNT_UNIT = 16;
constexpr uint8_t BUTTON_SHIFT = 4;
constexpr uint8_t BUTTON_A_BITS = 0x03;

uint16_t read_pit_count()
{
    pc_outb(PIT_CONTROL_PORT, PIT_LATCH_CHANNEL0);
    const uint8_t low = pc_inb(PIT_CHANNEL0_PORT);
    const uint8_t high = pc_inb(PIT_CHANNEL0_PORT);
    return static_cast<uint16_t>(low | (high << 8));
}

}  // namespace

// The one-shot is timed against PIT channel 0 with interrupts off; the
// port is read at most JOY_MAX_POLLS times for the axis, and as often again
// for all four one-shots to come to rest before the next reading fires them.
uint16_t joy_read_axis(uint8_t axis_mask)
{
    pc_cli();
    const uint16_t start = read_pit_count();
    pc_outb(GAME_PORT, 0);
    bool answered = false;
    for (int polls = 0; polls < JOY_MAX_POLLS && !answered; ++polls)
        answered = (pc_inb(GAME_PORT) & axis_mask) == 0;
    uint16_t reading = 0;
    if (answered) {
        const uint16_t end = read_pit_count();
        const uint32_t elapsed = end > start ? start + PIT_WRAP_COUNTS - end : start - end;
        reading = static_cast<uint16_t>((elapsed & AXIS_COUNT_MASK) / AXIS_COUNT_UNIT);
    }
    // Every one-shot at rest before the next reading starts them again.
    for (int i = 0; i < JOY_MAX_POLLS && (pc_inb(GAME_PORT) & JOY_AXIS_BITS) != 0; ++i) {
    }
    pc_sti();
    return reading;
}

uint16_t joy_x()
{
    return joy_read_axis(JOY_AXIS_X);
}
uint16_t joy_y()
{
    return joy_read_axis(JOY_AXIS_Y);
}

uint16_t joy_buttons()
{
    return static_cast<uint16_t>((~pc_inb(GAME_PORT) >> BUTTON_SHIFT) & BUTTON_A_BITS);
}

void joy_calibrate()
{
    game.joy_present = joy_x() != JOY_NO_ANSWER ? 1 : 0;
    if (!game.joy_present)
        return;
    int32_t sum_x = 0;
    int32_t sum_y = 0;
    for (int i = 0; i < JOY_CALIBRATION_READINGS; ++i) {
        sum_x += joy_x();
        sum_y += joy_y();
    }
    game.joy_centre_x = static_cast<int16_t>(sum_x / JOY_CALIBRATION_READINGS);
    game.joy_centre_y = static_cast<int16_t>(sum_y / JOY_CALIBRATION_READINGS);
    game.joy_dead_x = static_cast<int16_t>(game.joy_centre_x / JOY_DEAD_ZONE_DIVISOR);
    game.joy_dead_y = static_cast<int16_t>(game.joy_centre_y / JOY_DEAD_ZONE_DIVISOR);
}

// A reading of 0 is an axis that did not answer (the stick pulled out
// during play), not a deflection: it would lie below every centre and push
// the cursor left or up on every pass. Such an axis gives no key, and the
// stick counts as absent until a calibration finds it again. An axis that
// never answered at calibration (a centre of 0) is simply not there.
JoyCursorKeys joy_cursor_keys()
{
    const int16_t x = static_cast<int16_t>(joy_x());
    const int16_t y = static_cast<int16_t>(joy_y());
    JoyCursorKeys keys{0, 0};
    if (x == JOY_NO_ANSWER || (y == JOY_NO_ANSWER && game.joy_centre_y != JOY_NO_ANSWER))
        game.joy_present = 0;
    if (x != JOY_NO_ANSWER) {
        if (game.joy_centre_x - game.joy_dead_x > x)
            keys.horizontal = KEY_LEFT;
        if (game.joy_centre_x + game.joy_dead_x < x)
            keys.horizontal = KEY_RIGHT;
    }
    if (y != JOY_NO_ANSWER) {
        if (game.joy_centre_y - game.joy_dead_y > y)
            keys.vertical = KEY_UP;
        if (game.joy_centre_y + game.joy_dead_y < y)
            keys.vertical = KEY_DOWN;
    }
    return keys;
}
