#include "gfx/pointer.h"

#include "devices/mouse_range.h"
#include "gfx/sprite_block.h"
#include "pc/pc.h"
#include "rules/game_state.h"

uint8_t pointer_visible = 0;
int16_t pointer_x = 0;
int16_t pointer_y = 0;
std::array<uint8_t, POINTER_UNDER_BYTES> pointer_under{};

// Every pointer operation runs with interrupts off (a PcIrqSection), so
// that one may call another and the mouse handler never meets a half-drawn pointer.

void pointer_show_at(int16_t x, int16_t y)
{
    const PcIrqSection guard;
    pointer_x = x;
    pointer_y = y;
    save_block(x, y, static_cast<int16_t>(x + POINTER_WIDTH - 1), static_cast<int16_t>(y + POINTER_HEIGHT - 1),
               pointer_under);
    draw_sprite(x, y, pointer_sprite());
    pointer_visible = 1;
}

void pointer_hide()
{
    const PcIrqSection guard;
    if (pointer_visible != 1)
        return;
    pointer_visible = 0;
    put_block(pointer_x, pointer_y, pointer_under);
}

void pointer_show()
{
    const PcIrqSection guard;
    if (pointer_visible != 1)
        pointer_show_at(pointer_x, pointer_y);
}

void pointer_move(int16_t x, int16_t y)
{
    const PcIrqSection guard;
    if (pointer_visible != 1 || (x == pointer_x && y == pointer_y))
        return;
    pointer_hide();
    pointer_show_at(x, y);
}

void pointer_follow()
{
    pointer_move(static_cast<int16_t>(game.event_x / x_scale), game.event_y);
}
