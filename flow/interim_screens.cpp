// TEMPORARY stand-ins for operations that are not built yet: a black screen
// (labelled where text drawing exists) and a wait for input. They fake
// nothing of the finished screens. Delete each when the real one lands.
#include "flow/interim_screens.h"

#include <cstring>

#include "devices/pc.h"
#include "flow/keyboard.h"
#include "gfx/screen.h"
#include "rules/game_state.h"

namespace {

void black_screen_and_wait(Screen screen)
{
    game.screen = screen;
    std::memset(pc_frame_buffer(), 0, 64000);
    fade_in();
    wait_any_input();
    fade_out();
}

}  // namespace

void show_instructions() { black_screen_and_wait(Screen::instructions); }
void show_highscores() { black_screen_and_wait(Screen::highscores); }
void show_out_of_time() { black_screen_and_wait(Screen::out_of_time); }
void show_stage_completed() { black_screen_and_wait(Screen::stage_completed); }
void show_end_of_game() { black_screen_and_wait(Screen::game_over); }


