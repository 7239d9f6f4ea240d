#include "devices/mouse.h"

#include "pc/pc.h"
#include "rules/game_state.h"

namespace {

constexpr uint16_t FN_RESET = 0x00;
constexpr uint16_t FN_POSITION = 0x03;
constexpr uint16_t FN_SET_POSITION = 0x04;
constexpr uint16_t FN_X_RANGE = 0x07;
constexpr uint16_t FN_Y_RANGE = 0x08;
constexpr uint16_t FN_SET_HANDLER = 0x0C;
constexpr uint16_t DRIVER_PRESENT = 0xFFFF;

void no_callback() {}

MouseCallback event_callback = no_callback;

MouseRegs call_driver(uint16_t function, uint16_t cx = 0, uint16_t dx = 0, MouseEventHandler handler = nullptr)
{
    MouseRegs regs{function, 0, cx, dx};
    pc_int33(regs, handler);
    return regs;
}

}  // namespace

uint16_t mouse_reset()
{
    game.mouse_present = 0;
    game.event_buttons = 0;
    if (!pc_mouse_vector_present())
        return 0;
    // Function 0 also makes the driver forget the event handler.
    if (call_driver(FN_RESET).ax == DRIVER_PRESENT)
        game.mouse_present = 1;
    return game.mouse_present;
}

void mouse_set_range(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max)
{
    if (!game.mouse_present)
        return;
    call_driver(FN_X_RANGE, static_cast<uint16_t>(x_min), static_cast<uint16_t>(x_max));
    call_driver(FN_Y_RANGE, static_cast<uint16_t>(y_min), static_cast<uint16_t>(y_max));
}

void mouse_set_position(int16_t x, int16_t y)
{
    if (!game.mouse_present)
        return;
    call_driver(FN_SET_POSITION, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

int16_t mouse_x()
{
    if (!game.mouse_present)
        return 0;
    return static_cast<int16_t>(call_driver(FN_POSITION).cx);
}

int16_t mouse_y()
{
    if (!game.mouse_present)
        return 0;
    return static_cast<int16_t>(call_driver(FN_POSITION).dx);
}

// The callback changes before the driver learns the new mask, so the one in
// force is always a valid function.
void mouse_set_handler(uint16_t event_mask, MouseCallback callback)
{
    if (!game.mouse_present)
        return;
    event_callback = callback ? callback : no_callback;
    call_driver(FN_SET_HANDLER, event_mask, 0, mouse_event);
}

uint16_t mouse_click_pending()
{
    return game.event_buttons != 0 ? 1 : 0;
}

uint16_t mouse_take_click()
{
    for (;;) {
        const bool enabled = pc_irq_save();
        const uint16_t buttons = game.event_buttons;
        if (buttons != 0) {
            game.event_buttons = 0;
            pc_irq_restore(enabled);
            return buttons;
        }
        pc_irq_restore(enabled);
        // Nothing pending (callers look first): let the driver deliver.
        if (!game.mouse_present)
            return 0;
        pc_idle();
    }
}

void mouse_event(uint16_t /*conditions*/, uint16_t buttons, int16_t x, int16_t y)
{
    // The driver calls with interrupts disabled; the design's handler
    // enables them before it records the event.
    pc_sti();
    game.event_buttons = buttons;
    game.event_x = x;
    game.event_y = y;
    event_callback();
}
