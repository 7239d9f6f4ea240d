// Files the program reads and writes on the player's behalf (the highscore
// table, screenshots, state dumps, the audio capture, recordings, scripts and
// replays), opened by one set of rules so that none of them can hang the
// program, eat its memory or damage a file that is not the program's own.
//
// Reading: only a regular file is read (a FIFO, device, socket or directory
// is refused without blocking), and only up to a stated size; the reader
// takes a shared lock, so that it never sees an in-place rewrite half done.
//
// Writing: only to a regular file or to a name where nothing exists yet. A
// symbolic link is followed and stays a link. A file that this user may not
// write is left alone whatever its directory allows (root, too, respects a
// file that nobody may write). The new content goes into a file of a unique
// name beside the target, created exclusively, synced and renamed over the
// target, and the directory is synced, so that the target always holds the
// old or the new content, whoever else saves at the same moment. Where that
// is not possible but the file itself is writable (a directory the user may
// not write, a file of another owner or with more than one name), the file
// is rewritten in place under an exclusive lock. Nothing but the save's own
// temporary file is ever removed.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int SAFE_FILE_PATH_BYTES = 4096;

// Why an open was refused: `what` says it in words, `error` is errno (0 when
// the words say it all), `exists` whether anything is there by that name,
// `limit_bytes` the size limit a file was too large for (0: none).
struct FileProblem {
    const char* what = nullptr;
    int error = 0;
    bool exists = false;
    uint64_t limit_bytes = 0;
};

// "what: reason" for a message line (only the reason when `what` is empty).
const char* file_problem_text(const FileProblem& problem, char* buffer, size_t size);

// ---- reading ---------------------------------------------------------------------
// A regular file of at most max_bytes, opened for reading; nullptr and the
// reason otherwise (a missing file: exists false, error ENOENT).
std::FILE* safe_read_open(const char* path, uint64_t max_bytes, FileProblem& problem);

// ---- writing ---------------------------------------------------------------------
// The steps of a save in their order. A test hook, called just before each
// step (and with `done` after the last), lets a test stop a save anywhere.
enum class SafeWriteStep : uint8_t { create, write, flush, close, rename, sync_directory, done };
using SafeWriteHook = void (*)(SafeWriteStep step);
void safe_write_set_hook(SafeWriteHook hook);  // nullptr: none

struct SafeWrite {
    std::FILE* file = nullptr;  // write the content here
    bool in_place = false;      // the target itself is being rewritten
    FileProblem problem;        // why begin or commit failed
    char target[SAFE_FILE_PATH_BYTES] = {};  // the path, links followed
    char temp[SAFE_FILE_PATH_BYTES] = {};    // the new file beside it ("" in place)
};

// Opens the file to write the new content to; nullptr (and the problem) when
// the path may not be written. Nothing has changed on disk then.
std::FILE* safe_write_begin(SafeWrite& write, const char* path);
// Puts the content in place: flushed, synced, renamed over the target (or,
// in place, cut to the end of what was written). False and the problem when
// any step fails: the target then holds its old content (in place: as far as
// the failed write left it) and the temporary file is gone.
bool safe_write_commit(SafeWrite& write);
// Drops the new content: the target stays as it was, the temporary file goes.
void safe_write_cancel(SafeWrite& write);
