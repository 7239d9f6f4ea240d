// The highscore screens and the name entry.
#include "scores/highscore_screens.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "devices/input_waits.h"
#include "devices/keyboard.h"
#include "gfx/picture.h"
#include "gfx/screen.h"
#include "gfx/text.h"
#include "pc/pc.h"
#include "rules/game_state.h"
#include "scores/highscore_table.h"

namespace {

constexpr int SCORE_TEXT_BYTES = 16;
constexpr const char* DOT_TEXT = ".";
constexpr uint8_t EXTENDED_KEY_PREFIX = 0;

// The name editor: the name being typed, how many characters it holds, and
// the screen pixels under each of the fifteen character cells.
std::array<char, HIGHSCORE_NAME_BYTES> edited_name{};
int16_t typed_count = 0;
std::array<std::array<uint8_t, TEXT_CELL_BUFFER_BYTES>, HIGHSCORE_NAME_MAX_CHARS> saved_cells{};

bool name_character(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '\'' ||
        c == '-' || c == '!';
}

char upper_case(uint8_t c)
{
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

int16_t cell_x(int16_t x, int position)
{
    return static_cast<int16_t>(x + NAME_CELL_STEP * position);
}

// One console character, idling until there is one; an extended key reads
// its second byte too and counts as 0.
uint8_t read_console_character()
{
    while (!pc_kbhit())
        pc_idle();
    const uint8_t c = pc_getch();
    if (c == EXTENDED_KEY_PREFIX) {
        while (!pc_kbhit())
            pc_idle();
        pc_getch();
    }
    return c;
}

// S or s saves the table and the screen stays; any other input leaves.
void save_loop()
{
    for (;;) {
        const uint16_t answer = wait_any_input();
        if (answer != KEY_S && answer != KEY_LOWER_S)
            return;
        save_highscores();
    }
}

}  // namespace

void draw_highscore_table()
{
    fade_out();
    show_highscore_picture();
    char score_text[SCORE_TEXT_BYTES];
    for (int row = HIGHSCORE_ROWS - 1; row >= 0; --row) {
        const int16_t y = highscore_line_y(row);
        const int32_t score = highscores.rows[row].score;
        draw_text(HIGHSCORE_NAME_X, y, entry_name(row));
        std::snprintf(score_text, sizeof score_text, "%05ld", static_cast<long>(display_score(score)));
        draw_text(HIGHSCORE_SCORE_X, y, score_text);
        draw_text(HIGHSCORE_RANK_X, y, rank_name(score));
    }
    draw_text(SAVE_HINT_X, SAVE_HINT_Y, SAVE_HINT_TEXT);
    draw_text(CONTINUE_HINT_X, CONTINUE_HINT_Y, CONTINUE_HINT_TEXT);
    fade_in();
}

void show_highscores()
{
    game.screen = Screen::highscores;
    draw_highscore_table();
    save_loop();
    fade_out();
}

namespace {
int16_t last_entry_row = -1;
}

int16_t highscore_last_entry_row()
{
    return last_entry_row;
}

void enter_highscore()
{
    const int16_t row = insert_highscore(game.score);
    last_entry_row = row;
    if (row < 0) {
        // Callers come here only with a qualifying score; without a row
        // there is no name to type, only the table to show.
        show_highscores();
        return;
    }
    game.screen = Screen::name_entry;
    draw_highscore_table();
    const char* name = edit_name(HIGHSCORE_NAME_X, highscore_line_y(row));
    HighscoreEntry& entry = highscores.rows[row];
    entry.name.fill('\0');
    std::memcpy(entry.name.data(), name, std::strlen(name));
    game.screen = Screen::highscores;
    save_loop();
    fade_out();
}

const char* edit_name(int16_t x, int16_t y)
{
    for (int p = 0; p < HIGHSCORE_NAME_MAX_CHARS; ++p) {
        edited_name[p] = '\0';
        save_text_cell(cell_x(x, p), y, saved_cells[p]);
        draw_text(cell_x(x, p), y, DOT_TEXT);
    }
    edited_name[HIGHSCORE_NAME_MAX_CHARS] = '\0';
    typed_count = 0;

    for (;;) {
        const uint8_t c = read_console_character();
        if (c == KEY_ENTER)
            break;
        if (name_character(c) && typed_count < HIGHSCORE_NAME_MAX_CHARS) {
            const int p = typed_count;
            restore_text_cell(cell_x(x, p), y, saved_cells[p]);
            edited_name[p] = upper_case(c);
            typed_count = static_cast<int16_t>(typed_count + 1);
            const char typed[2] = {edited_name[p], '\0'};
            draw_text(cell_x(x, p), y, typed);
        } else if (c == KEY_BACKSPACE && typed_count > 0) {
            typed_count = static_cast<int16_t>(typed_count - 1);
            const int p = typed_count;
            edited_name[p] = '\0';
            restore_text_cell(cell_x(x, p), y, saved_cells[p]);
            draw_text(cell_x(x, p), y, DOT_TEXT);
        }
    }
    edited_name[typed_count] = '\0';
    for (int p = typed_count; p < HIGHSCORE_NAME_MAX_CHARS; ++p)
        restore_text_cell(cell_x(x, p), y, saved_cells[p]);
    return edited_name.data();
}
