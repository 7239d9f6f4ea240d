// The state JSON of the harness. Plain stdio into the script's file; it runs
// in the main program's context at a poll, never inside a tick.
#include "flow/state_dump.h"

#include "rules/game_state.h"
#include "scores/highscore_table.h"

namespace {

// Bytes that JSON lets stand as they are: printable ASCII except the two
// that need a backslash. Everything else goes as \u00XX, so a name with any
// bytes at all still gives valid JSON (bytes above 0x7F read as Latin-1).
constexpr unsigned char FIRST_PLAIN = 0x20;
constexpr unsigned char LAST_PLAIN = 0x7E;

void member(std::FILE* out, const char* name, long value)
{
    std::fprintf(out, "\"%s\":%ld,", name, value);
}

}  // namespace

void write_json_string(std::FILE* out, const char* text, int max_bytes)
{
    std::fputc('"', out);
    for (int i = 0; i < max_bytes && text[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\')
            std::fprintf(out, "\\%c", c);
        else if (c >= FIRST_PLAIN && c <= LAST_PLAIN)
            std::fputc(c, out);
        else
            std::fprintf(out, "\\u%04x", c);
    }
    std::fputc('"', out);
}

void write_state_json(std::FILE* out)
{
    std::fputc('{', out);
    std::fprintf(out, "\"screen\":\"%s\",", screen_name(game.screen));
    member(out, "stage", game.stage);
    member(out, "game_mode", game.game_mode);
    member(out, "training_mode", game.training_mode);
    member(out, "score", game.score);
    member(out, "hud_highscore", game.hud_highscore);
    member(out, "time_left", game.time_left);
    member(out, "remaining_stones", game.remaining_stones);
    member(out, "total_stones", game.total_stones);
    member(out, "jokers_left", game.jokers_left);
    member(out, "joker_armed", game.joker_armed);
    member(out, "marked_cell", game.marked_cell);
    member(out, "bonus_cell", game.bonus_cell);
    member(out, "bonus_lit", game.bonus_lit);
    member(out, "fm_available", game.fm_available);
    member(out, "music_on", game.music_on);
    member(out, "memory_stage", game.memory_stage);
    member(out, "board_hidden", game.board_hidden);
    member(out, "warning_started", game.warning_started);
    member(out, "stage_running", game.stage_running);
    member(out, "mouse_present", game.mouse_present);
    member(out, "joy_present", game.joy_present);
    std::fputs("\"board\":[", out);
    for (size_t i = 0; i < game.board.size(); ++i)
        std::fprintf(out, i == 0 ? "%u" : ",%u", static_cast<unsigned>(game.board[i]));
    std::fputs("],\"highscores\":[", out);
    for (int row = 0; row < HIGHSCORE_ROWS; ++row) {
        const HighscoreEntry& entry = highscores.rows[row];
        std::fputs(row == 0 ? "{\"name\":" : ",{\"name\":", out);
        write_json_string(out, entry.name.data(), HIGHSCORE_NAME_BYTES);
        std::fprintf(out, ",\"score\":%ld}", static_cast<long>(entry.score));
    }
    std::fputs("]}\n", out);
}
