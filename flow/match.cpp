// Match resolution. Every piece of screen work is bracketed by
// tick_pause_all / tick_resume_all (so the bonus flashing and the countdown
// never draw in the middle of it, and the animation costs no countdown time)
// and, where the pointer may stand, by pointer_hide / pointer_show.
#include "flow/match.h"

#include "devices/tick_scheduler.h"
#include "flow/play_stage.h"
#include "flow/timed_events.h"
#include "gfx/pointer.h"
#include "gfx/stones.h"
#include "pc/pc.h"
#include "rules/game_state.h"
#include "rules/route.h"
#include "rules/scoring.h"
#include "sound/effects.h"

namespace {

void begin_drawing()
{
    tick_pause_all();
    pointer_hide();
}

void end_drawing()
{
    pointer_show();
    tick_resume_all();
}

}  // namespace

void resolve_match(CellIndex c)
{
    PathList path{};
    const CellIndex marked = game.marked_cell;
    const int16_t r = try_connect(game.board, marked, c, path, game.game_mode);
    switch (classify_pick(r)) {
    case PickOutcome::move_mark:
        begin_drawing();
        redraw_column(marked);
        game.marked_cell = c;
        mark_stone(c);
        end_drawing();
        return;
    case PickOutcome::refused:
        begin_drawing();
        redraw_column(marked);
        redraw_column(c);
        end_drawing();
        show_message(MESSAGE_X, MESSAGE_Y, NO_WAY_TEXT);
        sfx_refused();
        game.marked_cell = NO_CELL;
        return;
    case PickOutcome::removed:
        break;
    }
    if (marked == game.bonus_cell || c == game.bonus_cell) {
        bonus_end();
        sfx_bonus();
        game.time_left = static_cast<int16_t>(game.time_left + BONUS_SECONDS);
    }
    const int dots = r < PATH_LIST_ENTRIES ? r : PATH_LIST_ENTRIES;
    if (dots > 0) {
        begin_drawing();
        for (int i = 0; i < dots; ++i)
            draw_path_dot(path[i]);
        end_drawing();
    }
    const uint32_t elapsed = elapsed_ms(pc_bios_tick_count(), game.last_match_tick);
    tick_pause_all();
    remove_pair(marked, c);
    tick_resume_all();
    const int32_t points = speed_points(elapsed);
    if (points == FAST_PAIR_POINTS) {
        game.score += points;
        show_message(POINTS_MESSAGE_X, MESSAGE_Y, FAST_PAIR_TEXT);
        sfx_fast_pair();
    } else if (points == GOOD_PAIR_POINTS) {
        game.score += points;
        show_message(POINTS_MESSAGE_X, MESSAGE_Y, GOOD_PAIR_TEXT);
        sfx_good_pair();
    }
    // After the animation, the message and the sound: their time does not
    // count against the next pair.
    game.last_match_tick = pc_bios_tick_count();
    if (dots > 0) {
        begin_drawing();
        for (int i = 0; i < dots; ++i)
            erase_path_dot(path[i]);
        end_drawing();
    }
    game.marked_cell = NO_CELL;
    game.remaining_stones = static_cast<int16_t>(game.remaining_stones - 2);
}
