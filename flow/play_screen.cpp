// The play screen: board, number fields, message line and the stage clock.
#include <algorithm>
#include <cstdio>

#include "devices/tick_scheduler.h"
#include "flow/level_labels.h"
#include "flow/play_stage.h"
#include "gfx/geometry.h"
#include "gfx/screen.h"
#include "gfx/stones.h"
#include "gfx/text.h"
#include "pc/pc.h"
#include "rules/scoring.h"

namespace {

// Ticks the previous pair is put back at a stage start or after a pause
// (about 5.5 s): longer than any speed bonus reaches.
constexpr uint32_t STAGE_START_TICKS_BACK = 100;
constexpr int FIELD_DIGITS = 5;
constexpr char NOTHING_DRAWN = '?';
constexpr DigitCache EMPTY_CACHE{'?', '?', '?', '?', '?', '\0'};

}  // namespace

void draw_stage_screen()
{
    game.screen = game.memory_stage ? Screen::memory : Screen::play;
    draw_board(game.board, game.board_hidden, game.work_buffer);
    game.time_digits = EMPTY_CACHE;
    game.score_digits = EMPTY_CACHE;
    game.highscore_digits = EMPTY_CACHE;
    update_number_field(game.time_digits, game.time_left, time_x, time_y, TIME_DIGITS);
    game.score = cap_score(game.score);
    if (game.score > game.hud_highscore)
        game.hud_highscore = game.score;
    update_number_field(game.score_digits, game.score, score_x, score_y, SCORE_DIGITS);
    update_number_field(game.highscore_digits, game.hud_highscore, highscore_x, highscore_y, SCORE_DIGITS);
    fade_in();
    start_stage_clock(game.time_left);
}

void start_stage_clock(int16_t seconds)
{
    game.time_left = seconds;
    game.last_match_tick = pc_bios_tick_count() - STAGE_START_TICKS_BACK;
    game.warning_started = 0;
}

void update_number_field(DigitCache& cache, int32_t value, int16_t x, int16_t y, int16_t digits)
{
    // Five digits always; a value outside 0..99999 (which the game never
    // shows) is held to the field so that only digits are ever drawn.
    std::array<char, 12> text{};
    std::snprintf(text.data(), text.size(), "%05ld", static_cast<long>(std::clamp(value, 0, SCORE_CAP)));
    digits = std::clamp<int16_t>(digits, 1, FIELD_DIGITS);
    for (int i = FIELD_DIGITS - digits; i < FIELD_DIGITS; ++i, x = static_cast<int16_t>(x + digit_step)) {
        if (cache[i] == text[i])
            continue;
        if (cache[i] != NOTHING_DRAWN)
            erase_char_cell(x, y);
        cache[i] = text[i];
        draw_play_char(text[i], x, y);
    }
}

void clear_message()
{
    tick_schedule(clear_message, 0);
    erase_message_line();
}

void show_message(int16_t x, int16_t y, const char* text)
{
    clear_message();
    draw_play_text(x, y, text);
    tick_schedule(clear_message, MESSAGE_MS);
}

void show_stage_title()
{
    std::array<char, 24> text{};
    std::snprintf(text.data(), text.size(), "Level %s", roman_numeral(static_cast<int16_t>(game.stage + 1)));
    show_message(MESSAGE_X, MESSAGE_Y, text.data());
}
