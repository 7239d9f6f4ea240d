// TEMPORARY stand-ins for operations that are not built yet: a black screen
// (labelled where text drawing exists) and a wait for input. They fake
// nothing of the finished screens. Delete each when the real one lands.
#include "flow/interim_screens.h"

#include <cstring>

#include "devices/pc.h"
#include "flow/keyboard.h"
#include "gfx/screen.h"
#include "rules/game_state.h"

// Not built yet: the stage ends at once as lost on time.
void play_stage()
{
    game.memory_stage = 0;
    game.remaining_stones = 1;
    game.time_left = 0;
    game.screen = Screen::play;
    std::memset(pc_frame_buffer(), 0, 64000);
    fade_in();
    wait_any_input();
    fade_out();
}
