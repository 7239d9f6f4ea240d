// Keyboard input and the waits. Every poll that finds nothing idles the
// machine, so a wait never spins a core and headless time jumps ahead.
#include "flow/keyboard.h"

#include "devices/joystick.h"
#include "devices/mouse.h"
#include "devices/tick_scheduler.h"
#include "flow/startup.h"
#include "pc/pc.h"
#include "sound/effects.h"

namespace {

// Written from the tick, read afresh on every poll.
volatile uint16_t wait_timeout_flag = 0;

}  // namespace

KeyCode read_key()
{
    while (!pc_kbhit())
        pc_idle();
    const uint8_t first = pc_getch();
    if (first != 0)
        return first;
    return static_cast<KeyCode>(EXTENDED_KEY_BASE + pc_getch());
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
            music_toggle();
            continue;
        }
        if (result == KEY_ALT_X)
            shutdown();
        return result;
    }
}

void wait_timeout_callback() { wait_timeout_flag = 1; }

void wait_input_timed(int16_t period_ms)
{
    wait_timeout_flag = 0;
    tick_schedule(wait_timeout_callback, period_ms);
    while (!pc_kbhit() && !mouse_click_pending() && wait_timeout_flag == 0)
        pc_idle();
    // Raw characters: both bytes of an extended key go, and no hot key acts.
    while (pc_kbhit())
        pc_getch();
    while (mouse_click_pending())
        mouse_take_click();
}

void key_repeat_fast() { pc_set_typematic(FAST_REPEAT_DELAY_CODE, FAST_REPEAT_RATE_CODE); }
void key_repeat_normal() { pc_set_typematic(NORMAL_REPEAT_DELAY_CODE, NORMAL_REPEAT_RATE_CODE); }
