#include "devices/input_waits.h"

#include "devices/joystick.h"
#include "devices/mouse.h"
#include "devices/tick_scheduler.h"
#include "pc/pc.h"

namespace {

[[noreturn]] void exit_at_once()
{
    pc_exit(0);
}

struct Waits {
    HotKeyAction music_toggle = nullptr;
    HotKeyAction quit = exit_at_once;
    // Written from the tick, read afresh on every poll.
    volatile uint16_t wait_timeout_flag = 0;
};
Waits waits;

}  // namespace

void wait_set_hot_keys(HotKeyAction music_toggle, HotKeyAction quit)
{
    waits.music_toggle = music_toggle;
    waits.quit = quit ? quit : exit_at_once;
}

uint16_t wait_any_input()
{
    for (;;) {
        while (!pc_kbhit() && !mouse_click_pending() && joy_buttons() == 0)
            pc_idle();
        uint16_t result = JOYSTICK_ONLY_INPUT;
        while (pc_kbhit())
            result = read_key();
        while (mouse_click_pending())
            result = mouse_take_click();
        if (result == KEY_ALT_S) {
            if (waits.music_toggle)
                waits.music_toggle();
            continue;
        }
        if (result == KEY_ALT_X)
            waits.quit();
        return result;
    }
}

void wait_timeout_callback()
{
    waits.wait_timeout_flag = 1;
}

void wait_input_timed(int16_t period_ms)
{
    waits.wait_timeout_flag = 0;
    tick_schedule(wait_timeout_callback, period_ms);
    while (!pc_kbhit() && !mouse_click_pending() && waits.wait_timeout_flag == 0)
        pc_idle();
    // Raw characters: both bytes of an extended key go, and no hot key acts.
    while (pc_kbhit())
        pc_getch();
    while (mouse_click_pending())
        mouse_take_click();
}
