// Files the program reads and writes on the player's behalf (the highscore
// table, screenshots, state dumps, the audio capture, recordings, scripts and
// replays), opened by one set of rules so that none of them can hang the
// program, eat its memory or damage a file that is not the program's own.
//
// Reading: only a regular file is read (a FIFO, device, socket or directory
// is refused without blocking), and only up to a stated size; the reader
// takes a shared lock, so that it never sees an in-place rewrite half done.
//
// Links: a symbolic link is followed, reading and writing, except where the
// kernel's rule for shared directories says not to (in a sticky directory
// that anyone may write, a link of another user than this one or the
// directory's owner); such a link is refused with the reason.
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
// is rewritten in place under an exclusive lock, after making sure that the
// name still names the file locked (another save may have renamed a new
// file over it meanwhile: then it starts again). The new file keeps the old
// one's owner, group, mode, ACL and extended attributes (where they cannot
// be kept, the file is rewritten in place). Nothing but the save's own
// temporary files is ever removed: its own, and a killed save's leftover of
// the exact form NAME.tmp-XXXXXX of this user and more than an hour old.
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

// How a save goes about it (the default: as the rules above say).
struct SafeWriteOptions {
    // Hold the target's exclusive lock from begin to the end of the save, so
    // that the content may be made from what the file holds now (read it
    // with safe_write_read_current); where nothing existed, a file another
    // program made meanwhile is never replaced (commit fails with
    // made_meanwhile set: begin again).
    bool hold_lock = false;
    // Rewrite the target itself (it must exist), as where no file can be
    // made beside it: on a full disk, the old file's room may still hold it.
    bool in_place = false;
};

struct SafeWrite {
    std::FILE* file = nullptr;               // write the content here
    bool in_place = false;                   // the target itself is being rewritten
    bool existed = false;                    // the target existed at begin
    bool made_meanwhile = false;             // commit: another made the file meanwhile
    uint64_t target_room_bytes = 0;          // the space the old file holds on disk
    FileProblem problem;                     // why begin or commit failed
    char target[SAFE_FILE_PATH_BYTES] = {};  // the path, links followed
    char temp[SAFE_FILE_PATH_BYTES] = {};    // the new file beside it ("" in place)
    int locked_fd = -1;                      // the target, held locked (hold_lock, in place)
    bool exclusive_create = false;
    bool host_told = false;  // the held hooks' begins ran
};

// Opens the file to write the new content to; nullptr (and the problem) when
// the path may not be written. Nothing has changed on disk then.
std::FILE* safe_write_begin(SafeWrite& write, const char* path, SafeWriteOptions options = {});
// With hold_lock: the target's content now, under the lock, up to max_bytes
// (got: how many; 0 and true where nothing existed). False when it cannot
// be read.
bool safe_write_read_current(const SafeWrite& write, uint8_t* bytes, size_t max_bytes, size_t& got);
// Puts the content in place: flushed, synced, renamed over the target (or,
// in place, cut to the end of what was written). False and the problem when
// any step fails: the target then holds its old content (in place: as far as
// the failed write left it) and the temporary file is gone.
bool safe_write_commit(SafeWrite& write);
// Drops the new content: the target stays as it was, the temporary file goes.
void safe_write_cancel(SafeWrite& write);

// ---- a host that keeps the files elsewhere too --------------------------------
// The page keeps its folder in the browser's storage, which the origin's
// other tabs share: a save that holds the lock tells the host when it
// begins, before it looks at the file (the host takes a lock of its own and
// brings the file up to date), and when it ends, saved or not. For a saved
// file the host says whether its storage kept it; if not, the host has put
// the file back as it was and the commit fails.
struct SafeWriteHeldHooks {
    void (*begins)() = nullptr;
    bool (*ends)(bool saved) = nullptr;
};
void safe_write_set_held_hooks(SafeWriteHeldHooks hooks);

// ---- for tests only ---------------------------------------------------------
void safe_write_set_hook(SafeWriteHook hook);  // nullptr: none
