// Keystrokes from the console, and its key repeat.
#include "devices/keyboard.h"

#include "pc/pc.h"

KeyCode read_key()
{
    while (!pc_kbhit())
        pc_idle();
    const uint8_t first = pc_getch();
    if (first != 0)
        return first;
    return static_cast<KeyCode>(EXTENDED_KEY_BASE + pc_getch());
}

void key_repeat_fast()
{
    pc_set_typematic(FAST_REPEAT_DELAY_CODE, FAST_REPEAT_RATE_CODE);
}
void key_repeat_normal()
{
    pc_set_typematic(NORMAL_REPEAT_DELAY_CODE, NORMAL_REPEAT_RATE_CODE);
}
