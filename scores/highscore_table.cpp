/*
 * Keeps the ten best scores in memory, sorted from lowest to best, and moves them to and from a
 * fixed-size binary file. The start-up code names the file first, then load_highscores fills the
 * shared table from it or from built-in entries. New scores are inserted into that table in
 * memory, and only save_highscores writes it out. Loading also records whether an existing file
 * was unreadable, which later blocks saving. The remaining functions turn rows and scores into the
 * names, ranks and places shown to the player.
 */
#include "scores/highscore_table.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "pc/printable.h"
#include "pc/safe_file.h"
#include "pc/xdg_dirs.h"
#include "rules/game_state.h"

// All zero until load_highscores runs.
HighscoreTable highscores;

namespace {

// The file the table is read from and saved to, as the program's start
// named it; empty until then (the built-in table, and no save).
std::string table_file;
bool make_table_directory = false;

// The file was there at load but could not be read: a save would put the
// built-in table over the player's own.
bool unread_file_kept = false;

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
bool read_table_file(const char* path, HighscoreTable& table, bool& exists)
{
    FileProblem problem;
    std::FILE* file = safe_read_open(path, ANY_SIZE, problem);
    // Copied out before the failure return, so the caller can tell a missing file from one that is
    // there but unreadable.
    exists = problem.exists;
    if (!file)
        return false;
    std::array<uint8_t, HIGHSCORE_FILE_BYTES> bytes{};
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    // Must be asked before fclose, which ends the use of file. A short file is no error; it only
    // makes got smaller.
    const bool read_failed = std::ferror(file) != 0;
    std::fclose(file);
    if (read_failed)
        return false;
    decode_highscores(bytes.data(), static_cast<int>(got), table);
    return true;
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

void load_highscores()
{
    bool exists = false;
    // With no name the read is skipped and exists stays false, so the built-in table is used
    // without marking any file as kept.
    const bool read = !table_file.empty() && read_table_file(table_file.c_str(), highscores, exists);
    if (!read)
        builtin_highscores(highscores);
    // A missing file leaves this false, so a save may create it. A later successful load clears it
    // again.
    unread_file_kept = !read && exists;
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
    // Done before the write begins, because the new file is created inside that directory.
    if (make_table_directory && !xdg_make_parent_directories(path, directory_problem))
        return save_failed(path, directory_problem);
    std::array<uint8_t, HIGHSCORE_FILE_BYTES> bytes{};
    encode_highscores(highscores, bytes);
    SafeWrite write;
    std::FILE* file = safe_write_begin(write, path);
    if (!file)
        return save_failed(path, write.problem);
    // The write has already begun here, so it has to be cancelled before returning.
    if (unread_file_kept) {
        safe_write_cancel(write);
        return save_failed(path, "the file could not be read when the game started and is kept as it is");
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        safe_write_cancel(write);
        return save_failed(path, "cannot write");
    }
    // The save counts as done only once the commit succeeds; a complete fwrite alone is not
    // enough.
    if (!safe_write_commit(write))
        return save_failed(path, write.problem);
    return true;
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

bool qualifies(int32_t score) { return score > highscores.rows[0].score; }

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
