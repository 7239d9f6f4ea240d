// The two input loops of a stage. Each pass takes at most one key (the rest
// already typed is thrown away), the joystick and the last mouse event, moves
// the cell cursor and acts on a pick or a joker call.
#include "flow/play_stage.h"

#include <cstdlib>

#include "devices/delay.h"
#include "devices/joystick.h"
#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "devices/tick_scheduler.h"
#include "flow/match.h"
#include "flow/pause.h"
#include "flow/startup.h"
#include "flow/timed_events.h"
#include "gfx/geometry.h"
#include "gfx/pointer.h"
#include "gfx/screen.h"
#include "gfx/stones.h"
#include "pc/pc.h"
#include "rules/board_builder.h"
#include "rules/layouts.h"
#include "rules/scoring.h"
#include "sound/effects.h"
#include "sound/opl_player.h"

namespace {

enum class PassAction : uint8_t { none, pick, joker, calibrate };

constexpr int32_t COUNTDOWN_PERIOD_MS = 1000;
constexpr int32_t BONUS_START_PERIOD_MS = 60000;
// A joystick button is read again after this, so both can be pressed.
constexpr uint16_t JOY_RECHECK_MS = 15;
// In the memory stage a wrong pair stays face up this long.
constexpr uint16_t MEMORY_LOOK_MS = 800;
// Speed does not count in the memory stage: every pair is a fast one.
constexpr int32_t MEMORY_PAIR_POINTS = FAST_PAIR_POINTS;
constexpr uint16_t BUTTON_LEFT = 1;
constexpr uint16_t BUTTON_RIGHT = 2;
constexpr uint16_t BUTTONS_BOTH = 3;

PassAction action_of_buttons(uint16_t buttons)
{
    switch (buttons) {
    case BUTTON_LEFT:
        return PassAction::pick;
    case BUTTON_RIGHT:
        return PassAction::joker;
    default:
        return PassAction::none;
    }
}

// The next pass starts only once every mouse and joystick button is up;
// the wait idles, and event_buttons (the mouse handler's) is read afresh.
void wait_buttons_released()
{
    while (game.event_buttons != 0 || joy_buttons() != 0)
        pc_idle();
}

// After a pause the screen is drawn anew: the marked stone is marked again
// (ordinary stages) or turned face up again (the memory stage).
void pause_and_restore_mark(bool memory)
{
    pause_stage();
    if (game.marked_cell == NO_CELL)
        return;
    if (memory) {
        reveal_stone(game.marked_cell);
        return;
    }
    pointer_hide();
    mark_stone(game.marked_cell);
    pointer_show();
}

// Keyboard, joystick buttons, stick and mouse of one pass. `busy` tells
// whether a key or a joystick button did anything.
PassAction read_pass_input(CellCursor& cursor, bool memory, bool& busy)
{
    PassAction action = PassAction::none;
    busy = false;
    if (pc_kbhit()) {
        busy = true;
        const KeyCode key = read_key();
        // One key per pass: whatever else was typed meanwhile is dropped.
        while (pc_kbhit())
            pc_getch();
        move_cursor(key, 0, cursor);
        switch (key) {
        case KEY_BACKSPACE:
            if (!memory)
                action = PassAction::joker;
            break;
        case KEY_ENTER:
        case KEY_SPACE:
            action = PassAction::pick;
            break;
        case KEY_P:
        case KEY_LOWER_P:
            pause_and_restore_mark(memory);
            break;
        case KEY_ALT_S:
            music_toggle();
            break;
        case KEY_ALT_X:
            shutdown();
        case KEY_F10:
            game.time_left = 0;
            break;
        default:
            break;
        }
    }
    if (joy_buttons() != 0) {
        busy = true;
        delay_ms(JOY_RECHECK_MS);
        const uint16_t buttons = joy_buttons();
        action = buttons == BUTTONS_BOTH ? PassAction::calibrate : action_of_buttons(buttons);
    }
    if (action == PassAction::calibrate) {
        joy_calibrate();
        action = PassAction::none;
    }
    if (game.joy_present) {
        const JoyCursorKeys keys = joy_cursor_keys();
        if (keys.horizontal + keys.vertical > 0)
            move_cursor(keys.horizontal, keys.vertical, cursor);
    }
    // One consistent event: the handler may write the three words at any
    // platform call.
    const bool enabled = pc_irq_save();
    const uint16_t buttons = game.event_buttons;
    const int16_t event_x = game.event_x;
    const int16_t event_y = game.event_y;
    pc_irq_restore(enabled);
    if (buttons != 0) {
        cursor.column = static_cast<int16_t>((event_x / x_scale - board_x) / cell_w);
        cursor.row = static_cast<int16_t>((event_y - board_y) / cell_h);
        action = action_of_buttons(buttons);
    }
    return action;
}

CellIndex stone_at(const CellCursor& cursor)
{
    return topmost_stone(game.board, cursor.row * COLUMNS + cursor.column);
}

void end_of_pass_fields()
{
    game.score = cap_score(game.score);
    if (game.score > game.hud_highscore)
        game.hud_highscore = game.score;
    update_number_field(game.score_digits, game.score, score_x, score_y, SCORE_DIGITS);
    update_number_field(game.highscore_digits, game.hud_highscore, highscore_x, highscore_y, SCORE_DIGITS);
}

void start_loop()
{
    draw_stage_screen();
    pointer_show_at(static_cast<int16_t>(screen_max_x() / 2), static_cast<int16_t>(screen_max_y() / 2));
    mouse_set_position(static_cast<int16_t>(screen_max_x() / 2 * x_scale), static_cast<int16_t>(screen_max_y() / 2));
    mouse_set_handler(ALL_EVENTS, pointer_follow);
}

void end_loop()
{
    mouse_set_handler(BUTTON_EVENTS, nullptr);
    tick_clear();
}

void call_joker()
{
    if (game.jokers_left > 0) {
        game.jokers_left = static_cast<int16_t>(game.jokers_left - 1);
        game.joker_armed = 1;
        sfx_joker();
        if (game.marked_cell != NO_CELL) {
            pointer_hide();
            redraw_column(game.marked_cell);
            pointer_show();
            game.marked_cell = NO_CELL;
        }
    } else {
        show_message(MESSAGE_X, MESSAGE_Y, NO_JOKER_TEXT);
        sfx_refused();
    }
    wait_buttons_released();
}

// Every stone of the picked kind, in every layer, covered or not.
void use_joker(CellIndex picked)
{
    const StoneCode code = game.board[picked];
    pointer_hide();
    for (CellIndex i = 0; i < CELLS; ++i) {
        if (game.board[i] == code) {
            remove_stone(i);
            game.remaining_stones = static_cast<int16_t>(game.remaining_stones - 1);
        }
    }
    pointer_show();
    game.joker_armed = 0;
}

void play_pick(const CellCursor& cursor)
{
    const CellIndex picked = stone_at(cursor);
    if (picked == NO_CELL)
        return;
    if (game.joker_armed) {
        use_joker(picked);
    } else if (game.marked_cell == NO_CELL) {
        game.marked_cell = picked;
        pointer_hide();
        mark_stone(picked);
        pointer_show();
    } else {
        resolve_match(picked);
    }
    wait_buttons_released();
}

void memory_pick(const CellCursor& cursor)
{
    const CellIndex picked = stone_at(cursor);
    if (picked == NO_CELL)
        return;
    const CellIndex marked = game.marked_cell;
    if (marked == NO_CELL) {
        game.marked_cell = picked;
        reveal_stone(picked);
    } else if (game.board[picked] != game.board[marked]) {
        reveal_stone(picked);
        delay_ms(MEMORY_LOOK_MS);
        hide_pair(marked, picked);
        game.marked_cell = NO_CELL;
    } else if (picked != marked) {
        reveal_stone(picked);
        remove_pair(marked, picked);
        show_message(POINTS_MESSAGE_X, MESSAGE_Y, FAST_PAIR_TEXT);
        sfx_fast_pair();
        game.score += MEMORY_PAIR_POINTS;
        game.remaining_stones = static_cast<int16_t>(game.remaining_stones - 2);
        game.marked_cell = NO_CELL;
    }
    wait_buttons_released();
}

bool stage_goes_on()
{
    return game.remaining_stones != 0 && game.time_left != 0;
}

// A pass without a key or a joystick button lets time run to the next event
// (a tick, a retrace, an input) instead of polling again at once. A mouse
// button does not count: one that acted was waited for, and one held where
// it does nothing must not make the loop spin. Nor does the stick: a move
// has idled through its glide, and a stick held against the board's edge
// asks for a move that cannot be made.
void end_of_pass_idle(bool busy)
{
    if (!busy && stage_goes_on())
        pc_idle();
}

}  // namespace

void play_stage()
{
    generate_board(game.board, game.stage, game.game_mode);
    game.remaining_stones = count_stones(game.board);
    game.total_stones = game.remaining_stones;
    game.time_left = stage_time_s(game.stage, game.mouse_present != 0);
    game.memory_stage = 0;
    if (game.stage == MEMORY_STAGE) {
        game.memory_stage = 1;
        memory_loop();
    } else {
        play_loop();
    }
}

void play_loop()
{
    game.board_hidden = 0;
    game.marked_cell = NO_CELL;
    game.joker_armed = 0;
    CellCursor cursor = CURSOR_START;
    start_loop();
    game.bonus_cell = NO_CELL;
    tick_schedule(countdown_tick, COUNTDOWN_PERIOD_MS);
    tick_schedule(bonus_start, BONUS_START_PERIOD_MS);
    show_stage_title();
    do {
        bool busy = false;
        const PassAction action = read_pass_input(cursor, false, busy);
        if (action == PassAction::joker && !game.joker_armed)
            call_joker();
        if (action == PassAction::pick)
            play_pick(cursor);
        end_of_pass_fields();
        end_of_pass_idle(busy);
    } while (stage_goes_on());
    end_loop();
}

void memory_loop()
{
    game.board_hidden = 1;
    game.marked_cell = NO_CELL;
    game.joker_armed = 0;
    CellCursor cursor = CURSOR_START;
    start_loop();
    tick_schedule(countdown_tick, COUNTDOWN_PERIOD_MS);
    show_stage_title();
    do {
        // No jokers here: the right button and button 2 do nothing either.
        bool busy = false;
        const PassAction action = read_pass_input(cursor, true, busy);
        if (action == PassAction::pick)
            memory_pick(cursor);
        end_of_pass_fields();
        end_of_pass_idle(busy);
    } while (stage_goes_on());
    end_loop();
}

void move_cursor(KeyCode k1, KeyCode k2, CellCursor& cursor)
{
    if (game.mouse_present) {
        cursor.column = static_cast<int16_t>((mouse_x() / x_scale - board_x) / cell_w);
        cursor.row = static_cast<int16_t>((mouse_y() - board_y) / cell_h);
    }
    const CellCursor before = cursor;
    for (const KeyCode key : {k1, k2}) {
        switch (key) {
        case KEY_UP:
            if (cursor.row > 0)
                --cursor.row;
            break;
        case KEY_LEFT:
            if (cursor.column > 0)
                --cursor.column;
            break;
        case KEY_RIGHT:
            if (cursor.column < COLUMNS - 1)
                ++cursor.column;
            break;
        case KEY_DOWN:
            if (cursor.row < ROWS - 1)
                ++cursor.row;
            break;
        default:
            break;
        }
    }
    if (cursor.column == before.column && cursor.row == before.row)
        return;
    auto centre_x = [](const CellCursor& c) { return static_cast<int16_t>(c.column * cell_w + board_x + cell_w / 2); };
    auto centre_y = [](const CellCursor& c) { return static_cast<int16_t>(c.row * cell_h + board_y + cell_h / 2); };
    int16_t x = centre_x(before);
    int16_t y = centre_y(before);
    const int16_t target_x = centre_x(cursor);
    const int16_t target_y = centre_y(cursor);
    const int steps = std::max(std::abs(target_x - x), std::abs(target_y - y));
    for (int i = 0; i < steps; ++i) {
        if (x != target_x)
            x = static_cast<int16_t>(x + (target_x > x ? 1 : -1));
        if (y != target_y)
            y = static_cast<int16_t>(y + (target_y > y ? 1 : -1));
        pointer_move(x, y);
        delay_ms(pointer_step_delay);
    }
    mouse_set_position(static_cast<int16_t>(target_x * x_scale), target_y);
}
