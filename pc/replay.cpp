// Recording and replaying at run time (pc/replay.h, docs/replay.md): the
// lines of pc/replay_file.h held in memory while a replay plays, written
// one by one while a recording runs. The replay is read whole at start-up;
// while the game runs nothing is allocated.
#include "pc/replay.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "pc/clock.h"
#include "pc/printable.h"
#include "pc/replay_events.h"
#include "pc/replay_file.h"
#include "pc/replay_link.h"
#include "pc/safe_file.h"

namespace {

constexpr size_t PROBLEM_CHARS = 160;

struct Replay {
    // ---- playing
    bool playing = false;
    ReplayEvents clock_lines;  // at the clock's own moments
    ReplayEvents pump_lines;   // handed over by the backend's pump
    size_t next_clock = 0;
    size_t next_pump = 0;
    bool warned = false;
    bool resuming = false;    // --resume: live input takes over at the end
    std::string replay_name;  // escaped for messages

    // ---- recording
    std::FILE* record = nullptr;
    SafeWrite record_write;  // the recording replaces its file only once complete
    std::string record_name;
    uint64_t pump_idle = 0;
    uint64_t lines_written = 0;
    uint64_t slot_lines = 0;
};
Replay replay;

void write_line(const ReplayLine& line)
{
    replay_file_write_line(replay.record, line);
    ++replay.lines_written;
}

void warn_diverged(uint64_t now_us)
{
    if (replay.warned)
        return;
    replay.warned = true;
    std::fprintf(stderr, "dorvane: %s: the game no longer follows the recording (at %" PRIu64 " us)\n",
                 replay.replay_name.c_str(), now_us);
}

}  // namespace

// ---- start-up ----------------------------------------------------------------------

bool replay_load(const char* path, HostOptions& options)
{
    replay.playing = false;
    replay.next_clock = replay.next_pump = 0;
    replay.warned = false;
    replay.resuming = options.resume;
    if (replay_link_is_link(path)) {
        // A link opens as the text it holds would: written out, then read.
        replay.replay_name = "the replay link";
        std::FILE* text = std::tmpfile();
        if (!text) {
            std::fprintf(stderr, "dorvane: %s: cannot make a temporary file\n", replay.replay_name.c_str());
            return false;
        }
        const bool ok = replay_link_write_text(path, replay.replay_name.c_str(), text) && std::fflush(text) == 0 &&
            std::fseek(text, 0, SEEK_SET) == 0 &&
            replay_file_read_stream(text, replay.replay_name.c_str(), options, replay.clock_lines, replay.pump_lines);
        std::fclose(text);
        if (!ok)
            return false;
        replay.playing = true;
        return true;
    }
    replay.replay_name = Printable(path).c_str();
    if (!replay_file_read(path, replay.replay_name.c_str(), options, replay.clock_lines, replay.pump_lines))
        return false;
    replay.playing = true;
    return true;
}

int host_print_link(const char* path)
{
    std::string link;
    if (!replay_link_of_file(path, Printable(path).c_str(), link))
        return 2;
    std::printf("%s\n", link.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

bool replay_record_start(const char* path, const HostOptions& options)
{
    replay_finish();
    replay.record_name = Printable(path).c_str();
    replay.record = safe_write_begin(replay.record_write, path);
    if (!replay.record) {
        char why[PROBLEM_CHARS];
        std::fprintf(stderr, "dorvane: %s: cannot write the recording: %s\n", replay.record_name.c_str(),
                     file_problem_text(replay.record_write.problem, why, sizeof why));
        return false;
    }
    // Line by line: a recording cut short by a crash keeps what came before.
    std::setvbuf(replay.record, nullptr, _IOLBF, 0);
    replay_file_write_header(replay.record, options);
    replay.pump_idle = 0;
    replay.lines_written = 0;
    return true;
}

void replay_finish()
{
    if (!replay.record)
        return;
    // A full disk must not pass for a complete recording.
    const bool failed = std::ferror(replay.record) != 0;
    if (failed) {
        safe_write_cancel(replay.record_write);
        std::fprintf(stderr, "dorvane: %s: the recording could not be written completely\n",
                     replay.record_name.c_str());
    } else if (!safe_write_commit(replay.record_write)) {
        char why[PROBLEM_CHARS];
        std::fprintf(stderr, "dorvane: %s: the recording could not be written completely: %s\n",
                     replay.record_name.c_str(), file_problem_text(replay.record_write.problem, why, sizeof why));
    } else if (replay.lines_written > REPLAY_MAX_EVENTS) {
        // Written all the same (it is the player's), but not passed off as replayable.
        std::fprintf(stderr,
                     "dorvane: %s: the recording holds more than %zu lines of input, wake and mark: "
                     "too long to be replayed\n",
                     replay.record_name.c_str(), REPLAY_MAX_EVENTS);
    }
    replay.record = nullptr;
}

void replay_note_seed(uint16_t seed)
{
    if (replay.record)
        replay_file_write_seed(replay.record, seed);
}

bool replay_recording()
{
    return replay.record != nullptr;
}

bool replay_copy_recording(int out_fd)
{
    if (!replay.record)
        return false;
    // The file being written: the new one beside the target, or the target
    // itself where it is rewritten in place.
    const char* written = replay.record_write.in_place ? replay.record_write.target : replay.record_write.temp;
    FileProblem problem;
    std::FILE* in = std::fflush(replay.record) == 0 ? safe_read_open(written, UINT64_MAX, problem) : nullptr;
    if (!in) {
        std::fprintf(stderr, "dorvane: %s: cannot read the recording back\n", replay.record_name.c_str());
        return false;
    }
    // A fixed buffer: nothing is allocated while the game runs.
    static char chunk[1 << 16];
    bool ok = true;
    for (size_t got; ok && (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
        for (size_t at = 0; ok && at < got;) {
            const ssize_t wrote = ::write(out_fd, chunk + at, got - at);
            ok = wrote > 0 || (wrote < 0 && errno == EINTR);
            at += wrote > 0 ? static_cast<size_t>(wrote) : 0;
        }
    }
    ok = ok && std::ferror(in) == 0;
    std::fclose(in);
    return ok;
}

// ---- the input door ------------------------------------------------------------------

bool host_replay_followed()
{
    if (!replay.playing || replay.warned)
        return false;
    // Moments and closes may be left after the close that ended the game.
    for (const ReplayEvents* lines : {&replay.clock_lines, &replay.pump_lines}) {
        const size_t next = lines == &replay.clock_lines ? replay.next_clock : replay.next_pump;
        for (size_t i = next; i < lines->size(); ++i) {
            const ReplayLine line = lines->at(i);
            if (line.what == ReplayLineKind::input && line.input.kind != HostInputKind::close)
                return false;
        }
    }
    return true;
}

bool replay_hand_over_if_done()
{
    if (!replay.playing || !replay.resuming || replay.next_clock < replay.clock_lines.size() ||
        replay.next_pump < replay.pump_lines.size())
        return false;
    replay.playing = false;
    return true;
}

bool replay_playing()
{
    return replay.playing;
}

void replay_record(const HostInput& input)
{
    if (replay.record)
        write_line(ReplayLine{machine_now(), replay.pump_idle, ReplayLineKind::input, input});
}

uint64_t replay_next_clock_us()
{
    if (!replay.playing || replay.next_clock >= replay.clock_lines.size())
        return NEVER_US;
    return replay.clock_lines.at(replay.next_clock).at_us;
}

bool replay_take_clock_input(uint64_t now_us, HostInput& input)
{
    // The index moves on first: an input may bring the core back here.
    while (replay.playing && replay.next_clock < replay.clock_lines.size() &&
           replay.clock_lines.at(replay.next_clock).at_us <= now_us) {
        const ReplayLine line = replay.clock_lines.at(replay.next_clock++);
        if (line.what == ReplayLineKind::input) {
            input = line.input;
            return true;
        }
    }
    return false;
}

uint64_t replay_idle_target(uint64_t idle_index, uint64_t now_us, uint64_t target_us)
{
    if (!replay.playing || replay.next_pump >= replay.pump_lines.size())
        return target_us;
    const ReplayLine line = replay.pump_lines.at(replay.next_pump);
    if (line.idle > idle_index)
        return target_us;
    if (line.idle < idle_index || line.at_us < now_us || line.at_us > target_us) {
        warn_diverged(now_us);
        return now_us;
    }
    return line.at_us;
}

bool replay_take_pumped_input(uint64_t idle_index, uint64_t now_us, HostInput& input)
{
    while (replay.playing && replay.next_pump < replay.pump_lines.size() &&
           replay.pump_lines.at(replay.next_pump).idle <= idle_index) {
        const ReplayLine line = replay.pump_lines.at(replay.next_pump++);
        if (line.at_us != now_us)
            warn_diverged(now_us);
        if (line.what == ReplayLineKind::input) {
            input = line.input;
            return true;
        }
    }
    return false;
}

bool replay_pending()
{
    return replay.playing &&
        (replay.next_clock < replay.clock_lines.size() || replay.next_pump < replay.pump_lines.size());
}

void replay_set_pump_idle(uint64_t idle_index)
{
    replay.pump_idle = idle_index;
}

void replay_note_early_wake(uint64_t idle_index, uint64_t at_us)
{
    if (replay.record)
        write_line(ReplayLine{at_us, idle_index, ReplayLineKind::wake});
}

void replay_slot_begin()
{
    replay.slot_lines = replay.lines_written;
}

void replay_slot_end(uint64_t now_us)
{
    if (replay.record && replay.lines_written == replay.slot_lines)
        write_line(ReplayLine{now_us, 0, ReplayLineKind::mark});
}
