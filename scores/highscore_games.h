// The recordings of the table's entries: each entry that a recorded game
// made keeps that game's recording (the recording as far as it went when
// the table was saved), so that it can be watched, checked and shared.
// They live beside the table file, in the folder `<table file>.games` (the
// table's own name, links followed), one file an entry; the 200-byte table
// itself stays exactly as it is and says nothing of them.
//
// An entry's file is named by the entry alone: the FNV-1a (64 bits) of its
// 20 bytes in hexadecimal, and its place among the equal entries of the
// table counted from the top (an equal score goes in below, so the first is
// the oldest), e.g. `0123456789abcdef-1.replay`. Other entries moving up or
// down leave the name as it is; of two equal entries the newer one, the
// first to be pushed off, has the higher number. An entry without a file
// (the built-in table, a table copied from elsewhere, a game that was not
// recorded) simply has no recording.
//
// What is ours: a regular file of this user, with one name, at a name of
// that form, beginning with a recording's first line. Only such a file is
// replaced or removed; anything else in the folder (or a folder that is a
// stranger's link, or no folder at all but a file) is left as it is, and its
// entry has no recording. Every step is done under the folder's lock, taken
// by the save while it holds the table's, so that two games sharing a table
// never remove or mix up each other's recordings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scores/highscore_table.h"

constexpr size_t HIGHSCORE_GAME_NAME_BYTES = 40;  // 16 hex digits, "-", the place, ".replay", NUL

// The name of the recording of `row` of `table` (see above).
void highscore_game_name(const HighscoreTable& table, int row, char (&name)[HIGHSCORE_GAME_NAME_BYTES]);

// The folder of the table file `table_path`: `<table_path>.games`. False
// when the name is too long.
bool highscore_games_folder(const char* table_path, char* folder, size_t size);

// One save's work with the folder: begin (under the table's lock), keep the
// recording of each of this game's new entries, end after the table was
// written, with the table that the file now holds: files of entries that are
// no longer in it go. When the table could not be written, only the files
// this save wrote go (where nothing was at the table's name when the save
// began, another game may have made the table meanwhile, and its entries'
// recordings stay). A problem says one line on stderr; the table's save
// goes on either way.
struct HighscoreGames {
    int folder_fd = -1;
    char folder[SAFE_FILE_PATH_BYTES] = {};
    char written[HIGHSCORE_ROWS][HIGHSCORE_GAME_NAME_BYTES] = {};
    int written_count = 0;
};
// Opens and locks the folder of the table file `table_target`; with `make`
// it is made where nothing is. False when there is no folder to use (none
// and not made, or one that is not ours to use).
bool highscore_games_begin(HighscoreGames& games, const char* table_target, bool make);
// Writes the recording so far (pc/replay.h) as the recording of `row` of
// `table`, replacing only a file of ours. False when none is kept.
bool highscore_games_keep(HighscoreGames& games, const HighscoreTable& table, int row);
// Saved: removes our files of entries that `saved` (the table written)
// does not hold; nullptr (not saved): removes the files this save wrote.
// Unlocks the folder.
void highscore_games_end(HighscoreGames& games, const HighscoreTable* saved);

// ---- for tests and the page -------------------------------------------------------
// The path of the recording kept for `row` of the table as the game holds
// it now (the file of the table named by highscore_set_file); false when
// that entry has none of ours.
bool highscore_game_of(int row, char* path, size_t size);
