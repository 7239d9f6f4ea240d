// The message screens. Every value is formatted into one fixed buffer with
// snprintf, so no value, however large, can write past it.
#include "flow/message_screens.h"

#include <cstdio>

#include "devices/input_waits.h"
#include "flow/level_labels.h"
#include "gfx/geometry.h"
#include "gfx/picture.h"
#include "gfx/screen.h"
#include "gfx/text.h"
#include "rules/game_state.h"
#include "scores/highscore_screens.h"
#include "scores/highscore_table.h"

namespace {

// Value rows of the result screens, by label line.
constexpr int SCORE_LINE = 0;
constexpr int SECOND_LINE = 1;  // stones turned / time left
constexpr int THIRD_LINE = 2;   // rank / "* 10"
constexpr int NEW_SCORE_LINE = 3;
constexpr int PLACE_LINE = 4;
constexpr int RANK_LINE = 5;

// Shared by each formatted line of these screens, so a text must be drawn before the next one is
// formatted. Anything longer than 39 characters is cut off.
char message_buffer[MESSAGE_BUFFER_BYTES];

constexpr int16_t line_y(int16_t top, int16_t step, int line)
{
    return static_cast<int16_t>(top + step * line);
}

constexpr int16_t label_y(int line)
{
    return line_y(RESULT_LABEL_Y, RESULT_LINE_STEP, line);
}

// An empty string still takes up its row, which is how the pages get their blank lines. count must
// not exceed the length of the array.
void draw_page(const char* const* lines, int count)
{
    for (int line = 0; line < count; ++line)
        draw_text(INSTRUCTIONS_X, line_y(INSTRUCTIONS_Y, INSTRUCTIONS_LINE_STEP, line), lines[line]);
}

// draw_text, then the red initial over the first letter (nothing for an
// empty line or a letter without an initial).
void draw_headline_text(int16_t x, int16_t y, const char* text)
{
    draw_text(x, y, text);
    draw_initial(x, y, text[0]);
}

void draw_labels(const char* const* labels)
{
    for (int line = 0; line < RESULT_LABEL_LINES; ++line)
        draw_headline_text(RESULT_LABEL_X, label_y(line), labels[line]);
}

// The format must take exactly one long (%ld). Variadic arguments are not converted to suit the
// format, so int values go through draw_value_int instead.
void draw_value(int line, const char* format, long value)
{
    std::snprintf(message_buffer, sizeof message_buffer, format, value);
    draw_text(RESULT_VALUE_X, label_y(line), message_buffer);
}

void draw_value_int(int line, const char* format, int value)
{
    std::snprintf(message_buffer, sizeof message_buffer, format, value);
    draw_text(RESULT_VALUE_X, label_y(line), message_buffer);
}

void draw_value_text(int line, const char* text)
{
    std::snprintf(message_buffer, sizeof message_buffer, ":%s", text);
    draw_text(RESULT_VALUE_X, label_y(line), message_buffer);
}

int32_t capped_score(int32_t score)
{
    return score >= SCORE_CAP ? SCORE_CAP : score;
}

// Expects the whole screen to be drawn already, and leaves it faded out, which the next screen
// relies on.
void show_and_wait()
{
    fade_in();
    wait_any_input();
    fade_out();
}

}  // namespace

void show_instructions()
{
    game.screen = Screen::instructions;
    fade_out();
    show_instructions_picture();
    draw_page(INSTRUCTIONS_PAGE1, INSTRUCTIONS_PAGE1_LINES);
    fade_in();
    const uint16_t answer = wait_any_input();
    // Only Q or q leaves here; any other key or a click goes on to page 2, where the answer is
    // ignored.
    if (answer != KEY_Q && answer != KEY_LOWER_Q) {
        fade_out();
        show_instructions_picture();
        draw_page(INSTRUCTIONS_PAGE2, INSTRUCTIONS_PAGE2_LINES);
        fade_in();
        wait_any_input();
    }
    // Reached with page 1 still lit after Q, or with page 2 lit otherwise, so one fade serves both
    // ways out.
    fade_out();
}

void show_out_of_time()
{
    game.screen = Screen::out_of_time;
    fade_out();
    show_scroll_picture();
    const auto initial_x = static_cast<int16_t>(result_x + OUT_OF_TIME_INITIAL_DX);
    draw_big_initial(initial_x, RESULT_BIG_INITIAL_Y);
    draw_text(static_cast<int16_t>(initial_x + RESULT_HEADLINE_DX), RESULT_HEADLINE_Y, OUT_OF_TIME_HEADLINE);
    draw_labels(OUT_OF_TIME_LABELS);
    draw_value(SCORE_LINE, ": %05ld", static_cast<long>(game.score));
    // Stones already gone from the board: 120 at the start with 46 remaining shows 74.
    draw_value_int(SECOND_LINE, ": %d", game.total_stones - game.remaining_stones);
    draw_value_text(THIRD_LINE, rank_name(game.score));
    show_and_wait();

    // Returns at once, drawing nothing, when this stage earns no password; the highscore step
    // follows either way.
    show_password();
    if (qualifies(game.score))
        enter_highscore();
    else
        show_highscores();
}

void show_stage_completed()
{
    game.screen = Screen::stage_completed;
    fade_out();
    show_scroll_picture();
    draw_big_initial(result_x, RESULT_BIG_INITIAL_Y);
    draw_text(static_cast<int16_t>(result_x + RESULT_HEADLINE_DX), RESULT_HEADLINE_Y, STAGE_COMPLETED_HEADLINE);
    draw_labels(STAGE_COMPLETED_LABELS);

    game.score = capped_score(game.score);
    draw_value(SCORE_LINE, ": %05ld", static_cast<long>(game.score));
    draw_value_int(SECOND_LINE, ": %03d", game.time_left);
    draw_text(RESULT_VALUE_X, label_y(THIRD_LINE), TIMES_TEN_TEXT);

    // The bonus goes into game.score itself, so later ranking and highscore checks see it. A score
    // of 99500 with 80 seconds left makes 100300 and is held at 99999. The place and rank below
    // are taken from this new score.
    game.score = capped_score(game.score + TIME_BONUS_PER_SECOND * game.time_left);
    draw_value(NEW_SCORE_LINE, ": %05ld", static_cast<long>(game.score));
    draw_value_int(PLACE_LINE, ": %d", table_place(game.score));
    draw_value_text(RANK_LINE, rank_name(game.score));
    show_and_wait();

    show_password();
}

// game.stage counts from 0: stage 4 is shown as level 5 and takes word 5 / 5 = 1, while stage 34
// takes word 7, the last in the table. Stage 5 gives 6 % 5 = 1 and returns.
void show_password()
{
    // Index (stage + 1) / 5 picks the word; only 1..7 are ever shown.
    if (game.stage >= PASSWORD_STAGE_LIMIT || (game.stage + 1) % STAGES_PER_LEVEL_WORD != 0)
        return;
    const int word = (game.stage + 1) / STAGES_PER_LEVEL_WORD;
    // Keeps the index inside level_words whatever the stage: -1, for example, passes the test
    // above but gives word 0.
    if (word < 1 || word >= LEVEL_WORD_COUNT)
        return;
    game.screen = Screen::password;
    show_scroll_picture();

    std::snprintf(message_buffer, sizeof message_buffer, "%s %d", PASSWORD_LEVEL_TEXT, game.stage + 1);
    draw_headline_text(PASSWORD_X, PASSWORD_Y, message_buffer);
    // The headline used row 0; the three middle lines take rows 1 to 3, which leaves line at 4 for
    // the word, at y = 64 + 48 = 112.
    int line = 1;
    for (const char* text : PASSWORD_MIDDLE_LINES) {
        const int16_t y = line_y(PASSWORD_Y, RESULT_LINE_STEP, line++);
        draw_text(PASSWORD_X, y, text);
        // An indented line starts with a space and an empty one with the terminator, so neither
        // gets an initial.
        if (text[0] >= 'A' && text[0] <= 'Z')
            draw_initial(PASSWORD_X, y, text[0]);
    }
    std::snprintf(message_buffer, sizeof message_buffer, "%s %s", PASSWORD_WORD_TEXT, level_words[word]);
    draw_headline_text(PASSWORD_X, line_y(PASSWORD_Y, RESULT_LINE_STEP, line), message_buffer);
    show_and_wait();
}

void show_end_of_game()
{
    if (qualifies(game.score))
        enter_highscore();
    // Set after the name entry, so that game.screen names the game-over picture while it waits for
    // input.
    game.screen = Screen::game_over;
    show_game_over_picture();
    wait_any_input();
    fade_out();
}
