// The table of the ten best scores, its file and the player ranks.
//
// The file holds the table exactly, 200 bytes, no header:
//
//   offset      size  content
//   20*r        16    row r name, NUL-terminated (row 0 = lowest score)
//   20*r + 16   4     row r score, 32-bit signed, little-endian
#pragma once

#include <array>
#include <cstdint>

#include "pc/safe_file.h"

constexpr int HIGHSCORE_ROWS = 10;
constexpr int HIGHSCORE_NAME_BYTES = 16;
constexpr int HIGHSCORE_NAME_MAX_CHARS = HIGHSCORE_NAME_BYTES - 1;
constexpr int HIGHSCORE_RECORD_BYTES = 20;
constexpr int HIGHSCORE_FILE_BYTES = HIGHSCORE_ROWS * HIGHSCORE_RECORD_BYTES;  // 200
constexpr int32_t DISPLAY_SCORE_MAX = 99999;

struct HighscoreEntry {
    std::array<char, HIGHSCORE_NAME_BYTES> name;  // NUL-terminated, at most 15 characters
    int32_t score;
};

// Row 0 holds the lowest score, row 9 the best.
struct HighscoreTable {
    std::array<HighscoreEntry, HIGHSCORE_ROWS> rows;
};

extern HighscoreTable highscores;

// The file of the table. The program's start decides it (dorvane_main) and
// hands it over before the game runs; the table keeps its own copy. Until
// then (or for nullptr) there is none: the built-in table, and no save.
// With make_directory (the player's data directory) the directories above
// the file are made by the first save, never before.
void highscore_set_file(const char* path, bool make_directory = false);
// Whether the table's entries keep their games' recordings beside it
// (scores/highscore_games.h): yes for the player's table, no for a replay's
// own copy. Off until set.
void highscore_keep_games(bool keep);
// The file of highscore_set_file; nullptr for none.
const char* highscore_table_file();

// Reads the file of highscore_set_file: the first 200 bytes as they are (a shorter file leaves the rest zero), or
// the built-in table when the file cannot be read (missing, a directory or
// anything but a regular file, unreadable, a read error). Every name ends at
// byte 15 at the latest. Sets game.hud_highscore to row 9's score.
void load_highscores();

// Writes the 200 bytes by the rules of pc/safe_file.h: a new file beside
// the old one renamed over it (or the file rewritten in place where no file
// can be made beside it), never to anything but a regular file, never to a
// file this user may not write, and never over a file that was there but
// could not be read at load (the built-in table would replace the player's).
// Under the file's lock it reads the file again: unchanged since the game
// read it (or last saved it), the game's table is written; changed (another
// game saved meanwhile), this game's own entries (its table beyond what it
// read) are placed into the table there now by insert_highscore's rule, that
// is written and becomes the game's table, and one line says so.
// A refusal or failure prints one line on stderr and changes nothing on disk;
// returns whether it saved.
bool save_highscores();


// The built-in table: ANONYMOUS with 6000 .. 20000.
void builtin_highscores(HighscoreTable& table);

// The 200 bytes of the file, and back. decode takes any length: bytes beyond
// `size` read as zero, bytes beyond 200 are ignored.
void encode_highscores(const HighscoreTable& table, std::array<uint8_t, HIGHSCORE_FILE_BYTES>& bytes);
void decode_highscores(const uint8_t* bytes, int size, HighscoreTable& table);

// The name of a row as text: at most 15 characters, never read past the row.
// Row out of range: "".
const char* entry_name(int row);
// A score as the screens show it: five digits, clamped into 0..99999.
int32_t display_score(int32_t score);

// One of "STUPID" .. "WIZARD" by signed comparison of the score.
const char* rank_name(int32_t score);
// 1 if the score beats row 9, 10 if it beats only row 0, 0 if it beats no row.
int16_t table_place(int32_t score);
// The score beats row 0.
bool qualifies(int32_t score);
// Makes room for the score below any equal score and returns its row, with an
// empty name; -1 (table unchanged) when the score does not qualify.
int16_t insert_highscore(int32_t score);

// ---- for tests only ---------------------------------------------------------
// The steps of save_highscores in their order, for a test that stops a save
// anywhere and looks at what is left on disk (see safe_write_set_hook).
using HighscoreSaveStep = SafeWriteStep;
using HighscoreSaveHook = SafeWriteHook;
void highscore_set_save_hook(HighscoreSaveHook hook);  // nullptr: none
