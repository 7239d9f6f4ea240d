#include "scores/highscore_table.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/printable.h"
#include "pc/replay.h"
#include "pc/safe_file.h"
#include "pc/xdg_dirs.h"
#include "rules/game_state.h"
#include "scores/highscore_games.h"

// All zero until load_highscores runs.
HighscoreTable highscores;

namespace {

// The file the table is read from and saved to, as the program's start
// named it; empty until then (the built-in table, and no save).
std::string table_file;
bool make_table_directory = false;
// Entries keep their games' recordings beside the table (not for a
// replay's private copy of a table).
bool keep_games = false;

// The file was there at load but could not be read: a save would put the
// built-in table over the player's own.
bool unread_file_kept = false;

// What the file held when the game read it, or when it last saved it (the
// first bytes of it; a longer file shows as one byte more), and the table
// that stood for it then: a save compares the file with this, and what the
// game's table holds beyond it is this game's own.
constexpr size_t SEEN_BYTES = HIGHSCORE_FILE_BYTES + 1;
struct SeenFile {
    std::array<uint8_t, SEEN_BYTES> bytes{};
    size_t size = 0;
    bool exists = false;
    HighscoreTable table{};
};
SeenFile seen;

// Another game's save, or another program, changed the file since then; a
// save tries this often before it gives up (each try sees a newer file).
constexpr int SAVE_TRIES = 20;

constexpr int SCORE_OFFSET = HIGHSCORE_NAME_BYTES;  // within a record
constexpr const char* BUILTIN_NAME = "ANONYMOUS";
// Ascending like the table itself, since row 0 must be the lowest; searching and inserting depend
// on that order.
constexpr std::array<int32_t, HIGHSCORE_ROWS> BUILTIN_SCORES = {
    6000, 7000, 8000, 9000, 10000, 12000, 14000, 16000, 18000, 20000,
};

// from_score is inclusive: exactly 7500 is already a BEGINNER.
struct Rank {
    int32_t from_score;
    const char* name;
};
// By ascending lower bound; a score takes the last rank whose bound it reaches.
constexpr std::array<Rank, 8> RANKS = {{
    {INT32_MIN, "STUPID"},
    {7500, "BEGINNER"},
    {10000, "HOPEFUL"},
    {13000, "AVERAGE"},
    {17500, "GOOD"},
    {22500, "CLEVER"},
    {30000, "MASTER"},
    {40000, "WIZARD"},
}};

constexpr uint64_t ANY_SIZE = UINT64_MAX;  // only the first 200 bytes are read
constexpr size_t PROBLEM_CHARS = 160;

// The highest row whose score is below s, or -1.
int highest_row_below(int32_t score)
{
    // Going down from the best row makes the first hit the highest one. The strict comparison
    // skips equal scores: in the built-in table 12000 gives row 4 (10000), not row 5, so an
    // earlier equal score keeps its better place.
    for (int row = HIGHSCORE_ROWS - 1; row >= 0; --row)
        if (highscores.rows[row].score < score)
            return row;
    return -1;
}

// Always returns false, so a failing save can report and return in one statement.
bool save_failed(const char* path, const char* why)
{
    std::fprintf(stderr, "dorvane: cannot save the highscores to %s: %s\n", Printable(path).c_str(), why);
    return false;
}

bool save_failed(const char* path, const FileProblem& problem)
{
    char text[PROBLEM_CHARS];
    return save_failed(path, file_problem_text(problem, text, sizeof text));
}

// The first 200 bytes of the file; false for a file that cannot be read.
// A link that is not followed says why (the file is then kept as it is).
bool read_table_file(const char* path, HighscoreTable& table, bool& exists)
{
    FileProblem problem;
    std::FILE* file = safe_read_open(path, ANY_SIZE, problem);
    exists = problem.exists;
    if (!file) {
        if (problem.exists && problem.what && std::strstr(problem.what, "link")) {
            char text[PROBLEM_CHARS];
            std::fprintf(stderr, "dorvane: cannot read the highscores from %s: %s\n", Printable(path).c_str(),
                         file_problem_text(problem, text, sizeof text));
        }
        return false;
    }
    std::array<uint8_t, SEEN_BYTES> bytes{};
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool read_failed = std::ferror(file) != 0;
    std::fclose(file);
    if (read_failed)
        return false;
    decode_highscores(bytes.data(), static_cast<int>(got), table);
    seen.bytes = bytes;
    seen.size = got;
    seen.exists = true;
    return true;
}

// How often an entry stands in a table.
int count_of(const HighscoreTable& table, const HighscoreEntry& entry)
{
    int count = 0;
    for (const HighscoreEntry& row : table.rows)
        count += row.score == entry.score && row.name == entry.name ? 1 : 0;
    return count;
}

// This game's entries (those of the game's table beyond the table it read)
// placed into the file's table as it is now, each by the table's own rule:
// below any equal score. The better ones first, so that of two equal
// scores of this game the earlier stays above.
HighscoreTable merged_table(const HighscoreTable& now)
{
    const HighscoreTable ours = highscores;
    highscores = now;
    for (int row = HIGHSCORE_ROWS - 1; row >= 0; --row) {
        const HighscoreEntry& entry = ours.rows[row];
        int later_rows = 0;  // the same entry again further up this game's table
        for (int above = row + 1; above < HIGHSCORE_ROWS; ++above)
            later_rows += ours.rows[above].score == entry.score && ours.rows[above].name == entry.name ? 1 : 0;
        if (later_rows >= count_of(ours, entry) - count_of(seen.table, entry))
            continue;  // read with the table, not this game's
        const int16_t placed = insert_highscore(entry.score);
        if (placed >= 0)
            highscores.rows[placed].name = entry.name;
    }
    const HighscoreTable merged = highscores;
    highscores = ours;
    return merged;
}

// The place of `row` among the equal entries of the table, from the top (1: the highest).
int place_among_equals(const HighscoreTable& table, int row)
{
    const HighscoreEntry& entry = table.rows[row];
    int place = 1;
    for (int above = row + 1; above < HIGHSCORE_ROWS; ++above)
        place += table.rows[above].score == entry.score && table.rows[above].name == entry.name ? 1 : 0;
    return place;
}

// A row of `saved` that `before` did not hold: an entry this save adds.
bool new_entry(const HighscoreTable& before, const HighscoreTable& saved, int row)
{
    return place_among_equals(saved, row) > count_of(before, saved.rows[row]);
}

bool adds_entries(const HighscoreTable& before, const HighscoreTable& saved)
{
    for (int row = 0; row < HIGHSCORE_ROWS; ++row)
        if (new_entry(before, saved, row))
            return true;
    return false;
}

}  // namespace

void builtin_highscores(HighscoreTable& table)
{
    for (int row = 0; row < HIGHSCORE_ROWS; ++row) {
        HighscoreEntry& entry = table.rows[row];
        // Clears the whole array, because encode_highscores writes all 16 bytes, including those
        // after the terminator.
        entry.name.fill('\0');
        std::memcpy(entry.name.data(), BUILTIN_NAME, std::strlen(BUILTIN_NAME));
        entry.score = BUILTIN_SCORES[row];
    }
}

void encode_highscores(const HighscoreTable& table, std::array<uint8_t, HIGHSCORE_FILE_BYTES>& bytes)
{
    for (int row = 0; row < HIGHSCORE_ROWS; ++row) {
        uint8_t* record = bytes.data() + row * HIGHSCORE_RECORD_BYTES;
        const HighscoreEntry& entry = table.rows[row];
        std::memcpy(record, entry.name.data(), HIGHSCORE_NAME_BYTES);
        // Shifting the unsigned value stores the low byte first on any host: 20000 is 0x4E20 and
        // becomes 20 4E 00 00.
        const auto score = static_cast<uint32_t>(entry.score);
        for (int i = 0; i < 4; ++i)
            record[SCORE_OFFSET + i] = static_cast<uint8_t>(score >> (8 * i));
    }
}

void decode_highscores(const uint8_t* bytes, int size, HighscoreTable& table)
{
    // Decoding from a zeroed copy lets the loop read all ten records whatever the size: 100 bytes
    // fill rows 0 to 4 and leave rows 5 to 9 with empty names and score 0.
    std::array<uint8_t, HIGHSCORE_FILE_BYTES> file{};
    if (size > 0)
        std::memcpy(file.data(), bytes, size < HIGHSCORE_FILE_BYTES ? size : HIGHSCORE_FILE_BYTES);
    for (int row = 0; row < HIGHSCORE_ROWS; ++row) {
        const uint8_t* record = file.data() + row * HIGHSCORE_RECORD_BYTES;
        HighscoreEntry& entry = table.rows[row];
        std::memcpy(entry.name.data(), record, HIGHSCORE_NAME_BYTES);
        // A foreign file may fill all 16 bytes: the name then ends after 15.
        entry.name[HIGHSCORE_NAME_MAX_CHARS] = '\0';
        uint32_t score = 0;
        for (int i = 0; i < 4; ++i)
            score |= uint32_t{record[SCORE_OFFSET + i]} << (8 * i);
        entry.score = static_cast<int32_t>(score);
    }
}

void highscore_set_file(const char* path, bool make_directory)
{
    // A std::string must not be built from a null pointer, so null becomes the empty name that
    // means no file.
    table_file = path ? path : "";
    make_table_directory = make_directory;
}

void highscore_keep_games(bool keep)
{
    keep_games = keep;
}

const char* highscore_table_file()
{
    return table_file.empty() ? nullptr : table_file.c_str();
}

void load_highscores()
{
    bool exists = false;
    seen = SeenFile{};
    const bool read = !table_file.empty() && read_table_file(table_file.c_str(), highscores, exists);
    if (!read)
        builtin_highscores(highscores);
    unread_file_kept = !read && exists;
    seen.table = highscores;
    game.hud_highscore = highscores.rows[HIGHSCORE_ROWS - 1].score;
}

bool save_highscores()
{
    if (table_file.empty()) {
        std::fprintf(stderr, "dorvane: cannot save the highscores: no file was named\n");
        return false;
    }
    const char* path = table_file.c_str();
    FileProblem directory_problem;
    if (make_table_directory && !xdg_make_parent_directories(path, directory_problem))
        return save_failed(path, directory_problem);
    SafeWriteOptions options;
    options.hold_lock = true;
    FileProblem out_of_space;
    for (int attempt = 0; attempt < SAVE_TRIES; ++attempt) {
        SafeWrite write;
        std::FILE* file = safe_write_begin(write, path, options);
        if (!file)
            return save_failed(path, write.problem);
        if (unread_file_kept) {
            safe_write_cancel(write);
            return save_failed(path, "the file could not be read when the game started and is kept as it is");
        }
        // Under the lock: what the file holds now. Unchanged since the game
        // read it, the game's table is written as it is; changed (another
        // game saved, or another program wrote it), this game's entries go
        // into the table that is there now.
        SeenFile now;
        now.exists = write.existed;
        if (!safe_write_read_current(write, now.bytes.data(), now.bytes.size(), now.size)) {
            safe_write_cancel(write);
            return save_failed(path, "the file cannot be read again to add this game's entries");
        }
        const bool unchanged = now.exists == seen.exists && now.size == seen.size && now.bytes == seen.bytes;
        // The table there before this save, as the game reads it.
        HighscoreTable before = seen.table;
        if (!unchanged) {
            if (now.exists)
                decode_highscores(now.bytes.data(), static_cast<int>(now.size), before);
            else
                builtin_highscores(before);
        }
        now.table = unchanged ? highscores : merged_table(before);
        std::array<uint8_t, HIGHSCORE_FILE_BYTES> bytes{};
        encode_highscores(now.table, bytes);
        if (write.in_place && write.target_room_bytes < bytes.size() && out_of_space.what) {
            safe_write_cancel(write);
            return save_failed(path, out_of_space);  // the old file's room does not hold the table either
        }
        if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            safe_write_cancel(write);
            return save_failed(path, "cannot write");
        }
        // The recordings of the new entries go in before the table that
        // names them, and the folder stays locked until the files of
        // entries the table no longer holds are gone (or, not saved, the
        // files this save wrote).
        HighscoreGames games;
        if (keep_games &&
            highscore_games_begin(games, write.target, replay_recording() && adds_entries(before, now.table)))
            for (int row = 0; row < HIGHSCORE_ROWS; ++row)
                if (new_entry(before, now.table, row) && replay_recording())
                    highscore_games_keep(games, now.table, row);
        const bool committed = safe_write_commit(write);
        highscore_games_end(games, committed ? &now.table : nullptr);
        if (committed) {
            if (!unchanged)
                std::fprintf(stderr,
                             "dorvane: the highscores in %s had changed since the game read them: this game's "
                             "entries were added to them\n",
                             Printable(path).c_str());
            highscores = now.table;
            seen = SeenFile{};
            std::memcpy(seen.bytes.data(), bytes.data(), bytes.size());
            seen.size = bytes.size();
            seen.exists = true;
            seen.table = now.table;
            return true;
        }
        if (write.made_meanwhile)
            continue;  // a new file appeared: add to it
        const int error = write.problem.error;
        if ((error == ENOSPC || error == EDQUOT) && !write.in_place && write.existed && !options.in_place) {
            // A full disk may still hold the table where the old file is.
            out_of_space = write.problem;
            options.in_place = true;
            continue;
        }
        return save_failed(path, write.problem);
    }
    return save_failed(path, "the file kept changing while the game saved");
}

void highscore_set_save_hook(HighscoreSaveHook hook)
{
    safe_write_set_hook(hook);
}

const char* entry_name(int row)
{
    if (row < 0 || row >= HIGHSCORE_ROWS)
        return "";
    const HighscoreEntry& entry = highscores.rows[row];
    // The search is bounded to the 16 bytes, so a name without a terminator is never read into the
    // score behind it.
    if (std::memchr(entry.name.data(), '\0', HIGHSCORE_NAME_BYTES))
        return entry.name.data();
    // Only reachable if someone filled all 16 bytes after loading.
    static std::array<char, HIGHSCORE_NAME_BYTES> shortened;
    // The shortened copy is shared: the next call that needs it overwrites the text returned
    // earlier.
    std::memcpy(shortened.data(), entry.name.data(), HIGHSCORE_NAME_MAX_CHARS);
    shortened[HIGHSCORE_NAME_MAX_CHARS] = '\0';
    return shortened.data();
}

int32_t display_score(int32_t score)
{
    // Affects only the shown number: 123456 appears as 99999, while the stored score and its rank
    // keep the full value.
    if (score < 0)
        return 0;
    return score > DISPLAY_SCORE_MAX ? DISPLAY_SCORE_MAX : score;
}

const char* rank_name(int32_t score)
{
    // The loop does not stop at the first match, so the last bound reached wins: 12999 passes 7500
    // and 10000 but not 13000, giving HOPEFUL.
    const char* name = RANKS[0].name;
    for (const Rank& rank : RANKS)
        if (score >= rank.from_score)
            name = rank.name;
    return name;
}

int16_t table_place(int32_t score)
{
    const int row = highest_row_below(score);
    // Turns a row counted from the bottom into a place counted from the top: 15000 against the
    // built-in table beats row 6, so its place is 10 - 6 = 4.
    return static_cast<int16_t>(row < 0 ? 0 : HIGHSCORE_ROWS - row);
}

bool qualifies(int32_t score)
{
    return score > highscores.rows[0].score;
}

int16_t insert_highscore(int32_t score)
{
    const int row = highest_row_below(score);
    if (row < 0)
        return -1;
    // Drops row 0 and moves the beaten rows down one. Ascending order copies each row before it is
    // overwritten. Inserting 15000 into the built-in table loses 6000, moves rows 1 to 6 into 0 to
    // 5, and frees row 6.
    for (int i = 0; i < row; ++i)
        highscores.rows[i] = highscores.rows[i + 1];
    HighscoreEntry& entry = highscores.rows[row];
    // The row still holds the name of the entry just moved down, so it is cleared for the caller
    // to fill in.
    entry.name.fill('\0');
    entry.score = score;
    return static_cast<int16_t>(row);
}
