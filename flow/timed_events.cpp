// The timed play events. They run inside the timer tick with interrupts
// enabled; the one that draws on the board (bonus_flash) brackets its work
// with tick_pause_all / tick_resume_all and pointer_hide / pointer_show, as
// the main program does around its own drawing.
#include "flow/timed_events.h"

#include "devices/tick_scheduler.h"
#include "flow/play_stage.h"
#include "gfx/geometry.h"
#include "gfx/pointer.h"
#include "gfx/stones.h"
#include "rules/game_state.h"
#include "rules/pair_search.h"
#include "sound/effects.h"

void countdown_tick()
{
    if (game.time_left != 0 && game.training_mode == 0)
        game.time_left = static_cast<int16_t>(game.time_left - 1);
    if (game.time_left < WARNING_BELOW_SECONDS && game.warning_started == 0) {
        game.warning_started = 1;
        warning_start();
    }
    update_number_field(game.time_digits, game.time_left, time_x, time_y, TIME_DIGITS);
}

namespace {

// A pause turns the warning off (start_stage_clock clears warning_started)
// and the next countdown step starts it afresh. A blip of the old chain that
// comes due in between is left over from before the pause: it goes without
// a sound and without a successor, so that what follows the pause is the
// new chain's rhythm alone and not a stray blip at an odd distance from it.
// (If a bonus stone has taken the time back to 20 s or more, the warning
// stays off until it drops below 20 again, as at the start of a stage.)
bool left_over_from_before_a_pause(TickCallback blip)
{
    if (game.warning_started != 0)
        return false;
    tick_schedule(blip, 0);
    return true;
}

}  // namespace

// The start replaces the chain instead of adding one: after a pause the
// blip that the pause interrupted may still wait in the table, and a second
// chain beside it would double the rhythm (and, pause after pause, fill the
// table). So whatever of the chain waits there goes first, and the warning
// holds one row at most. On the very first start neither blip is there;
// removing an entry that is not in the table is harmless.
void warning_start()
{
    tick_schedule(warning_blip_a, 0);
    tick_schedule(warning_blip_b, 0);
    warning_blip_a();
}

// The first call comes from warning_start, not from the table.
void warning_blip_a()
{
    if (left_over_from_before_a_pause(warning_blip_a))
        return;
    sfx_warning();
    tick_schedule(warning_blip_a, 0);
    tick_schedule(warning_blip_b, WARNING_PAIR_GAP_MS);
}

void warning_blip_b()
{
    if (left_over_from_before_a_pause(warning_blip_b))
        return;
    sfx_warning();
    tick_schedule(warning_blip_b, 0);
    tick_schedule(warning_blip_a, WARNING_PAUSE_MS);
}

void bonus_start()
{
    const JoinablePair pair = find_joinable_pair(game.board, game.game_mode);
    if (pair.first == NO_CELL)
        return;
    game.bonus_lit = 0;
    game.bonus_cell = pair.first;
    tick_schedule(bonus_flash, BONUS_FLASH_MS);
    tick_schedule(bonus_end, BONUS_DURATION_MS);
}

void bonus_flash()
{
    tick_pause_all();
    pointer_hide();
    if (game.bonus_lit == 1) {
        redraw_column(game.bonus_cell);
        game.bonus_lit = 0;
    } else {
        draw_stone_flash(game.bonus_cell);
        game.bonus_lit = 1;
    }
    // The redraw took the mark away.
    if (game.marked_cell == game.bonus_cell)
        mark_stone(game.marked_cell);
    pointer_show();
    tick_resume_all();
}

void bonus_end()
{
    tick_schedule(bonus_flash, 0);
    tick_schedule(bonus_end, 0);
    if (game.bonus_lit == 1)
        bonus_flash();
    game.bonus_cell = NO_CELL;
}
