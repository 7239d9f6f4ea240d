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
#include "pc/mouse_driver.h"

#include "pc/clock.h"
#include "pc/interrupts.h"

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

// What function 0 resets.
struct DriverState {
    int16_t x_min = 0, x_max = DEFAULT_X_MAX, y_min = 0, y_max = DEFAULT_Y_MAX;
    int16_t pos_x = RESET_X, pos_y = RESET_Y;
    uint16_t buttons = 0;
    uint16_t event_mask = 0;
    MouseEventHandler event_handler = nullptr;
    std::array<Event, QUEUE_EVENTS> queue{};
    size_t queue_head = 0;
    size_t queue_count = 0;
};

struct MouseDriver {
    bool installed = false;
    bool in_handler = false;
    Event delivering{};  // the event the handler is being called with
    DriverState state;
};
MouseDriver mouse;

int16_t clamp16(int value, int16_t low, int16_t high)
{
    return static_cast<int16_t>(std::clamp(value, static_cast<int>(low), static_cast<int>(std::max(low, high))));
}

Event& queue_at(size_t i)
{
    return mouse.state.queue[(mouse.state.queue_head + i) % QUEUE_EVENTS];
}

void raise_event(uint16_t conditions)
{
    if (!mouse.state.event_handler || (conditions & mouse.state.event_mask) == 0)
        return;
    const Event event{machine_now(), conditions, mouse.state.buttons, mouse.state.pos_x, mouse.state.pos_y};
    if (mouse.state.queue_count > 0) {
        Event& last = queue_at(mouse.state.queue_count - 1);
        // Consecutive pure motion merges into one event at the latest position.
        if (last.conditions == COND_MOVED && conditions == COND_MOVED) {
            last.buttons = mouse.state.buttons;
            last.x = mouse.state.pos_x;
            last.y = mouse.state.pos_y;
            return;
        }
        // Full: fold into the newest event, so that the final state is never lost.
        if (mouse.state.queue_count == QUEUE_EVENTS) {
            last.conditions |= conditions;
            last.buttons = mouse.state.buttons;
            last.x = mouse.state.pos_x;
            last.y = mouse.state.pos_y;
            return;
        }
    }
    queue_at(mouse.state.queue_count) = event;
    ++mouse.state.queue_count;
}

void move_to(int x, int y)
{
    const int16_t new_x = clamp16(x, mouse.state.x_min, mouse.state.x_max);
    const int16_t new_y = clamp16(y, mouse.state.y_min, mouse.state.y_max);
    if (new_x == mouse.state.pos_x && new_y == mouse.state.pos_y)
        return;
    mouse.state.pos_x = new_x;
    mouse.state.pos_y = new_y;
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
    if (mouse.state.event_handler)
        mouse.state.event_handler(mouse.delivering.conditions, mouse.delivering.buttons, mouse.delivering.x,
                                  mouse.delivering.y);
}

void reset_driver_state()
{
    mouse.state = DriverState{};
}

}  // namespace

void mouse_driver_reset(bool present)
{
    mouse.installed = present;
    mouse.in_handler = false;
    reset_driver_state();
}

bool mouse_driver_installed()
{
    return mouse.installed;
}

bool mouse_driver_pixel(int& x_pixel, int& y_pixel)
{
    if (!mouse.installed)
        return false;
    x_pixel = mouse.state.pos_x / X_UNITS_PER_PIXEL;
    y_pixel = mouse.state.pos_y;
    return true;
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
        regs.bx = mouse.state.buttons;
        regs.cx = static_cast<uint16_t>(mouse.state.pos_x);
        regs.dx = static_cast<uint16_t>(mouse.state.pos_y);
        break;
    case 0x04:
        // Setting the position raises no event; the next motion starts here.
        mouse.state.pos_x = clamp16(static_cast<int16_t>(regs.cx), mouse.state.x_min, mouse.state.x_max);
        mouse.state.pos_y = clamp16(static_cast<int16_t>(regs.dx), mouse.state.y_min, mouse.state.y_max);
        break;
    case 0x07:
        set_range(mouse.state.x_min, mouse.state.x_max, regs.cx, regs.dx);
        mouse.state.pos_x = clamp16(mouse.state.pos_x, mouse.state.x_min, mouse.state.x_max);
        break;
    case 0x08:
        set_range(mouse.state.y_min, mouse.state.y_max, regs.cx, regs.dx);
        mouse.state.pos_y = clamp16(mouse.state.pos_y, mouse.state.y_min, mouse.state.y_max);
        break;
    case 0x0C:
        mouse.state.event_mask = regs.cx;
        mouse.state.event_handler = handler;
        break;
    default:
        break;
    }
}

bool mouse_driver_deliverable(uint64_t& queued_at_us)
{
    if (mouse.state.queue_count == 0 || mouse.in_handler)
        return false;
    queued_at_us = queue_at(0).at_us;
    return true;
}

void mouse_driver_deliver()
{
    if (mouse.state.queue_count == 0 || mouse.in_handler)
        return;
    mouse.delivering = queue_at(0);
    mouse.state.queue_head = (mouse.state.queue_head + 1) % QUEUE_EVENTS;
    --mouse.state.queue_count;
    if (!mouse.state.event_handler || (mouse.delivering.conditions & mouse.state.event_mask) == 0)
        return;
    mouse.in_handler = true;
    machine_call_as_interrupt(call_handler);
    mouse.in_handler = false;
}

void mouse_driver_motion(int dx_pixels, int dy_pixels)
{
    if (!mouse.installed)
        return;
    move_to(mouse.state.pos_x + X_UNITS_PER_PIXEL * dx_pixels, mouse.state.pos_y + dy_pixels);
}

void mouse_driver_position(int x_pixel, int y_pixel)
{
    if (!mouse.installed)
        return;
    move_to(X_UNITS_PER_PIXEL * x_pixel, y_pixel);
}

void mouse_driver_button(int button, bool down)
{
    if (!mouse.installed || button < 0 || button > 2)
        return;
    const uint16_t bit = static_cast<uint16_t>(1u << button);
    if (((mouse.state.buttons & bit) != 0) == down)
        return;
    mouse.state.buttons = down ? (mouse.state.buttons | bit) : (mouse.state.buttons & ~bit);
    static constexpr std::array<uint16_t, 3> PRESSED{COND_LEFT_DOWN, COND_RIGHT_DOWN, 0};
    static constexpr std::array<uint16_t, 3> RELEASED{COND_LEFT_UP, COND_RIGHT_UP, 0};
    const uint16_t conditions = down ? PRESSED[button] : RELEASED[button];
    if (conditions)
        raise_event(conditions);
}
