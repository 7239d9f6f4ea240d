// pause_stage in its thirteen steps. The scheduler is paused from step 2 to
// step 12, so nothing is scheduled in between and no callback draws on the
// screen while it is rebuilt.
#include "flow/pause.h"

#include "devices/input_waits.h"
#include "devices/tick_scheduler.h"
#include "flow/play_stage.h"
#include "gfx/picture.h"
#include "gfx/pointer.h"
#include "gfx/screen.h"
#include "pc/pc.h"
#include "rules/game_state.h"
#include "sound/opl_player.h"

void pause_stage()
{
    game.stage_running = 0;  // Alt-S during the pause starts the menu song
    pc_set_stage_active(false);
    tick_pause_all();
    if (game.fm_available && game.music_on)
        music_play(menu_song);
    pointer_hide();
    screen_wipe();
    game.screen = Screen::pause;
    show_pause_picture();
    wait_any_input();
    screen_wipe();
    draw_stage_screen();
    pointer_show();
    if (game.fm_available && game.music_on)
        music_play(stage_song);
    tick_resume_all();
    game.stage_running = 1;
    pc_set_stage_active(true);
}
