// The resident mouse driver (INT 33h functions 0, 3, 4, 7, 8, 0Ch) and its
// event call into the program's handler.
//
// Coordinates are the driver's: x in a 640-wide space (two units per screen
// pixel in mode 13h), y in screen rows. Each change of position or buttons is
// an event; when its condition bits meet the mask and a handler is set, the
// driver calls the handler as an interrupt, delivered by the core at its next
// call with interrupts enabled. A small fixed queue holds events until then.
//
// Condition bits (AX of the event call) and button state (BX):
//   bit:        4          3           2          1          0
//   conditions: right up | right down | left up | left down | moved
//   buttons:                            middle  | right     | left
#include "pc/machine.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint16_t RESET_PRESENT = 0xFFFF;
constexpr uint16_t RESET_BUTTONS = 2;
constexpr int16_t DEFAULT_X_MAX = 639;
constexpr int16_t DEFAULT_Y_MAX = 199;
constexpr int16_t RESET_X = 320;
constexpr int16_t RESET_Y = 100;
constexpr int X_UNITS_PER_PIXEL = 2;

constexpr uint16_t COND_MOVED = 0x01;
constexpr uint16_t COND_LEFT_DOWN = 0x02;
constexpr uint16_t COND_LEFT_UP = 0x04;
constexpr uint16_t COND_RIGHT_DOWN = 0x08;
constexpr uint16_t COND_RIGHT_UP = 0x10;

constexpr size_t QUEUE_EVENTS = 16;

struct Event {
    uint64_t at_us;
    uint16_t conditions;
    uint16_t buttons;
    int16_t x;
    int16_t y;
};

bool installed = false;
int16_t x_min = 0, x_max = DEFAULT_X_MAX, y_min = 0, y_max = DEFAULT_Y_MAX;
int16_t pos_x = RESET_X, pos_y = RESET_Y;
uint16_t buttons = 0;
uint16_t event_mask = 0;
MouseEventHandler event_handler = nullptr;
bool in_handler = false;

std::array<Event, QUEUE_EVENTS> queue{};
size_t queue_head = 0;
size_t queue_count = 0;
Event delivering{};  // the event the handler is being called with

int16_t clamp16(int value, int16_t low, int16_t high)
{
    return static_cast<int16_t>(std::clamp(value, static_cast<int>(low), static_cast<int>(std::max(low, high))));
}

Event& queue_at(size_t i)
{
    return queue[(queue_head + i) % QUEUE_EVENTS];
}

void clear_queue()
{
    queue_head = queue_count = 0;
}

void raise_event(uint16_t conditions)
{
    if (!event_handler || (conditions & event_mask) == 0)
        return;
    const Event event{machine_now(), conditions, buttons, pos_x, pos_y};
    if (queue_count > 0) {
        Event& last = queue_at(queue_count - 1);
        // Consecutive pure motion merges into one event at the latest position.
        if (last.conditions == COND_MOVED && conditions == COND_MOVED) {
            last.buttons = buttons;
            last.x = pos_x;
            last.y = pos_y;
            return;
        }
        // Full: fold into the newest event, so that the final state is never lost.
        if (queue_count == QUEUE_EVENTS) {
            last.conditions |= conditions;
            last.buttons = buttons;
            last.x = pos_x;
            last.y = pos_y;
            return;
        }
    }
    queue_at(queue_count) = event;
    ++queue_count;
}

void move_to(int x, int y)
{
    const int16_t new_x = clamp16(x, x_min, x_max);
    const int16_t new_y = clamp16(y, y_min, y_max);
    if (new_x == pos_x && new_y == pos_y)
        return;
    pos_x = new_x;
    pos_y = new_y;
    raise_event(COND_MOVED);
}

void set_range(int16_t& low, int16_t& high, uint16_t a, uint16_t b)
{
    const int16_t first = static_cast<int16_t>(a);
    const int16_t second = static_cast<int16_t>(b);
    low = std::min(first, second);
    high = std::max(first, second);
}

void call_handler()
{
    if (event_handler)
        event_handler(delivering.conditions, delivering.buttons, delivering.x, delivering.y);
}

void reset_driver_state()
{
    x_min = 0;
    x_max = DEFAULT_X_MAX;
    y_min = 0;
    y_max = DEFAULT_Y_MAX;
    pos_x = RESET_X;
    pos_y = RESET_Y;
    buttons = 0;
    event_mask = 0;
    event_handler = nullptr;
    clear_queue();
}

}  // namespace

void mouse_driver_reset(bool present)
{
    installed = present;
    in_handler = false;
    reset_driver_state();
}

bool mouse_driver_installed()
{
    return installed;
}

void mouse_driver_call(MouseRegs& regs, MouseEventHandler handler)
{
    switch (regs.ax) {
    case 0x00:
        reset_driver_state();
        regs.ax = RESET_PRESENT;
        regs.bx = RESET_BUTTONS;
        break;
    case 0x03:
        regs.bx = buttons;
        regs.cx = static_cast<uint16_t>(pos_x);
        regs.dx = static_cast<uint16_t>(pos_y);
        break;
    case 0x04:
        // Setting the position raises no event; the next motion starts here.
        pos_x = clamp16(static_cast<int16_t>(regs.cx), x_min, x_max);
        pos_y = clamp16(static_cast<int16_t>(regs.dx), y_min, y_max);
        break;
    case 0x07:
        set_range(x_min, x_max, regs.cx, regs.dx);
        pos_x = clamp16(pos_x, x_min, x_max);
        break;
    case 0x08:
        set_range(y_min, y_max, regs.cx, regs.dx);
        pos_y = clamp16(pos_y, y_min, y_max);
        break;
    case 0x0C:
        event_mask = regs.cx;
        event_handler = handler;
        break;
    default:
        break;
    }
}

bool mouse_driver_deliverable(uint64_t& queued_at_us)
{
    if (queue_count == 0 || in_handler)
        return false;
    queued_at_us = queue_at(0).at_us;
    return true;
}

void mouse_driver_deliver()
{
    if (queue_count == 0 || in_handler)
        return;
    delivering = queue_at(0);
    queue_head = (queue_head + 1) % QUEUE_EVENTS;
    --queue_count;
    if (!event_handler || (delivering.conditions & event_mask) == 0)
        return;
    in_handler = true;
    machine_call_as_interrupt(call_handler);
    in_handler = false;
}

void mouse_driver_motion(int dx_pixels, int dy_pixels)
{
    if (!installed)
        return;
    move_to(pos_x + X_UNITS_PER_PIXEL * dx_pixels, pos_y + dy_pixels);
}

void mouse_driver_position(int x_pixel, int y_pixel)
{
    if (!installed)
        return;
    move_to(X_UNITS_PER_PIXEL * x_pixel, y_pixel);
}

void mouse_driver_button(int button, bool down)
{
    if (!installed || button < 0 || button > 2)
        return;
    const uint16_t bit = static_cast<uint16_t>(1u << button);
    if (((buttons & bit) != 0) == down)
        return;
    buttons = down ? (buttons | bit) : (buttons & ~bit);
    static constexpr std::array<uint16_t, 3> PRESSED{COND_LEFT_DOWN, COND_RIGHT_DOWN, 0};
    static constexpr std::array<uint16_t, 3> RELEASED{COND_LEFT_UP, COND_RIGHT_UP, 0};
    const uint16_t conditions = down ? PRESSED[button] : RELEASED[button];
    if (conditions)
        raise_event(conditions);
}
