// The interrupted game's slot (pc/resume_slot.h): the recording of the game
// under way copied into one file by the rules of pc/safe_file.h, and removed
// when the game ends by its own keys. The file this run wrote (or resumed)
// is known by its device and inode: only that one is ever removed.
#include "pc/resume_slot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "pc/backend.h"
#include "pc/game_recording.h"
#include "pc/printable.h"
#include "pc/replay.h"
#include "pc/replay_events.h"
#include "pc/replay_file.h"
#include "pc/safe_file.h"
#include "pc/xdg_dirs.h"

namespace {

constexpr const char* SLOT_NAME = "interrupted.replay";
constexpr uint64_t KEEP_PERIOD_US = 1000000;  // at least once a second
constexpr uint64_t US_PER_S = 1000000;
constexpr uint64_t NS_PER_US = 1000;
constexpr size_t PROBLEM_CHARS = 160;
// A slot is a recording, at most as large as a replay may be.
constexpr uint64_t SLOT_MAX_BYTES = 256u << 20;

struct Slot {
    bool kept = false;  // this run keeps its game in the slot
    char path[SAFE_FILE_PATH_BYTES] = {};
    bool under_way = false;  // what the game last said
    // The file at the slot's name that this run may replace and remove: the
    // one it wrote, or the one it resumed (its links followed).
    bool ours_there = false;
    char target[SAFE_FILE_PATH_BYTES] = {};
    dev_t device = 0;
    ino_t inode = 0;
    uint64_t kept_wall_us = 0;
    uint64_t kept_lines = 0;
    bool kept_once = false;
    bool failure_said = false;
    SafeWrite write;
};
Slot slot;

uint64_t wall_us()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * US_PER_S + static_cast<uint64_t>(now.tv_nsec) / NS_PER_US;
}

// Notes the file at `path` (links followed) as this run's own.
void note_ours(const char* path)
{
    struct stat status {};
    if (::stat(path, &status) != 0 || !S_ISREG(status.st_mode))
        return;
    std::snprintf(slot.target, sizeof slot.target, "%s", path);
    slot.device = status.st_dev;
    slot.inode = status.st_ino;
    slot.ours_there = true;
}

void say_failure(const char* what, const FileProblem& problem)
{
    if (slot.failure_said)
        return;
    slot.failure_said = true;
    char why[PROBLEM_CHARS];
    std::fprintf(stderr, "dorvane: %s: %s: %s\n", Printable(slot.path).c_str(), what,
                 file_problem_text(problem, why, sizeof why));
}

// Something is at the slot's name that this run did not put there.
bool stranger_there()
{
    struct stat status {};
    if (::lstat(slot.path, &status) != 0)
        return false;
    return !resume_slot_holds_recording(slot.path);
}

void keep_now()
{
    if (!slot.ours_there && stranger_there()) {
        // Made meanwhile by someone else: left alone, and the game is no longer kept.
        slot.kept = false;
        std::fprintf(stderr, "dorvane: %s: not an interrupted game's recording: left alone, the game is not kept\n",
                     Printable(slot.path).c_str());
        return;
    }
    // A write that fails (a full disk) is tried again a second later, not at every wait.
    slot.kept_wall_us = wall_us();
    FileProblem problem;
    if (!xdg_make_parent_directories(slot.path, problem)) {
        say_failure("cannot keep the game for --resume", problem);
        return;
    }
    std::FILE* out = safe_write_begin(slot.write, slot.path);
    if (!out) {
        say_failure("cannot keep the game for --resume", slot.write.problem);
        return;
    }
    if (!game_recording_copy(out, RecordingCopy::to_continue)) {
        safe_write_cancel(slot.write);
        say_failure("cannot keep the game for --resume", FileProblem{"the recording could not be copied", 0});
        return;
    }
    if (!safe_write_commit(slot.write)) {
        say_failure("cannot keep the game for --resume", slot.write.problem);
        return;
    }
    note_ours(slot.write.target);
    slot.kept_lines = game_recording_lines();
    slot.kept_once = true;
}

void remove_ours()
{
    if (!slot.ours_there)
        return;
    slot.ours_there = false;
    struct stat status {};
    if (::lstat(slot.target, &status) == 0 && S_ISREG(status.st_mode) && status.st_dev == slot.device &&
        status.st_ino == slot.inode)
        ::unlink(slot.target);
}

// True when the two paths name the same file.
bool same_file(const char* a, const char* b)
{
    struct stat first {
    }, second{};
    return a && b && ::stat(a, &first) == 0 && ::stat(b, &second) == 0 && first.st_dev == second.st_dev &&
        first.st_ino == second.st_ino;
}

// A plain start names the slot's game for --resume only when this build can
// continue it: one of another build is refused there as any replay is. Its
// file stays, for the build that made it.
void say_what_can_be_continued(const HostOptions& options)
{
    HostOptions recorded = options;
    ReplayEvents clock_lines, pump_lines;
    const Printable name(slot.path);
    if (!replay_file_read(slot.path, name.c_str(), recorded, clock_lines, pump_lines))
        return;  // the reader said why --resume would refuse it
    char why[REPLAY_BUILD_WHY_BYTES];
    if (replay_fits_build(recorded, why, sizeof why))
        std::fputs("dorvane: an interrupted game can be continued with --resume\n", stderr);
    else
        std::fprintf(stderr, "dorvane: %s: %s: the interrupted game cannot be continued by this build\n", name.c_str(),
                     why);
}

}  // namespace

const char* resume_slot_default_path()
{
    static char path[SAFE_FILE_PATH_BYTES];
    return xdg_user_file(XdgBase::state, SLOT_NAME, path, sizeof path) ? path : nullptr;
}

bool resume_slot_holds_recording(const char* path)
{
    FileProblem problem;
    std::FILE* in = safe_read_open(path, SLOT_MAX_BYTES, problem);
    if (!in)
        return false;
    // The first line, and the last byte: a line's end.
    char first[32] = {};
    const bool read = std::fgets(first, sizeof first, in) != nullptr;
    const size_t length = std::strlen(first);
    if (length > 0 && first[length - 1] == '\n')
        first[length - 1] = '\0';
    const bool begins =
        read && (std::strcmp(first, REPLAY_MAGIC) == 0 || std::strcmp(first, REPLAY_MAGIC_FORMAT_1) == 0);
    const bool ends_whole = begins && std::fseek(in, -1, SEEK_END) == 0 && std::fgetc(in) == '\n';
    std::fclose(in);
    return ends_whole;
}

void resume_slot_open(const HostOptions& options)
{
    slot = Slot{};
    if (!options.resume_slot_path ||
        std::snprintf(slot.path, sizeof slot.path, "%s", options.resume_slot_path) >=
            static_cast<int>(sizeof slot.path))
        return;
    slot.kept = true;
    struct stat status {};
    if (::lstat(slot.path, &status) != 0)
        return;
    if (options.resume && same_file(options.replay_path, slot.path)) {
        // The game continued now: its slot goes at the hand-over.
        note_ours(slot.path);
        return;
    }
    if (!resume_slot_holds_recording(slot.path)) {
        slot.kept = false;
        std::fprintf(stderr,
                     "dorvane: %s: not an interrupted game's recording: left alone, and this game is not kept\n",
                     Printable(slot.path).c_str());
        return;
    }
    note_ours(slot.path);
    if (!options.resume)
        say_what_can_be_continued(options);
}

bool resume_slot_kept()
{
    return slot.kept;
}

void resume_slot_drop()
{
    slot.kept = false;
}

void resume_slot_keep_due()
{
    if (!slot.kept || !slot.under_way || replay_playing())
        return;
    if (slot.kept_once && game_recording_lines() == slot.kept_lines)
        return;
    if (wall_us() - slot.kept_wall_us < KEEP_PERIOD_US)
        return;
    keep_now();
}

void resume_slot_handed_over()
{
    if (!slot.kept)
        return;
    if (slot.under_way)
        keep_now();
    else
        remove_ours();
}

void resume_slot_close()
{
    if (!slot.kept || replay_playing() || !slot.under_way)
        return;
    // The window closed, or a signal came: the game goes on next time.
    // Otherwise the game itself ended the program (Alt-X): nothing to continue.
    if (machine_closing())
        keep_now();
    else
        remove_ours();
    slot.kept = false;
}

void pc_set_game_under_way(bool under_way)
{
    if (under_way == slot.under_way)
        return;
    slot.under_way = under_way;
    if (!slot.kept || replay_playing())
        return;
    // A new game replaces the slot at once: an older game cannot be
    // continued once another has begun. A game over leaves nothing.
    if (under_way)
        keep_now();
    else
        remove_ours();
}
