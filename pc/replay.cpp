// Recording and replaying at run time (pc/replay.h, docs/replay.md): the
// lines of pc/replay_file.h held in memory while a replay plays, written
// one by one while a recording runs. The replay is read whole at start-up;
// while the game runs nothing is allocated.
#include "pc/replay.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/printable.h"
#include "pc/replay_file.h"
#include "pc/safe_file.h"

namespace {

constexpr size_t PROBLEM_CHARS = 160;

// ---- playing --------------------------------------------------------------------
bool playing = false;
std::vector<ReplayLine> clock_lines;  // at the clock's own moments
std::vector<ReplayLine> pump_lines;   // handed over by the backend's pump
size_t next_clock = 0;
size_t next_pump = 0;
bool warned = false;
std::string replay_name;  // escaped for messages

// ---- recording ------------------------------------------------------------------
std::FILE* record = nullptr;
SafeWrite record_write;  // the recording replaces its file only once complete
std::string record_name;
uint64_t pump_idle = 0;
uint64_t lines_written = 0;
uint64_t slot_lines = 0;

void write_line(const ReplayLine& line)
{
    replay_file_write_line(record, line);
    ++lines_written;
}

void warn_diverged(uint64_t now_us)
{
    if (warned)
        return;
    warned = true;
    std::fprintf(stderr, "dorvane: %s: the game no longer follows the recording (at %" PRIu64 " us)\n",
                 replay_name.c_str(), now_us);
}

}  // namespace

// ---- start-up ----------------------------------------------------------------------

bool replay_load(const char* path, HostOptions& options)
{
    playing = false;
    next_clock = next_pump = 0;
    warned = false;
    replay_name = Printable(path).c_str();
    if (!replay_file_read(path, replay_name.c_str(), options, clock_lines, pump_lines))
        return false;
    playing = true;
    return true;
}

bool replay_record_start(const char* path, const HostOptions& options)
{
    replay_finish();
    record_name = Printable(path).c_str();
    record = safe_write_begin(record_write, path);
    if (!record) {
        char why[PROBLEM_CHARS];
        std::fprintf(stderr, "dorvane: %s: cannot write the recording: %s\n", record_name.c_str(),
                     file_problem_text(record_write.problem, why, sizeof why));
        return false;
    }
    // Line by line: a recording cut short by a crash keeps what came before.
    std::setvbuf(record, nullptr, _IOLBF, 0);
    replay_file_write_header(record, options);
    pump_idle = 0;
    lines_written = 0;
    return true;
}

void replay_finish()
{
    if (!record)
        return;
    // A full disk must not pass for a complete recording.
    const bool failed = std::ferror(record) != 0;
    if (failed) {
        safe_write_cancel(record_write);
        std::fprintf(stderr, "dorvane: %s: the recording could not be written completely\n", record_name.c_str());
    } else if (!safe_write_commit(record_write)) {
        char why[PROBLEM_CHARS];
        std::fprintf(stderr, "dorvane: %s: the recording could not be written completely: %s\n",
                     record_name.c_str(), file_problem_text(record_write.problem, why, sizeof why));
    }
    record = nullptr;
}

void replay_note_seed(uint16_t seed)
{
    if (record)
        replay_file_write_seed(record, seed);
}

// ---- the input door ------------------------------------------------------------------

bool replay_playing()
{
    return playing;
}

void replay_record(const HostInput& input)
{
    if (record)
        write_line(ReplayLine{machine_now(), pump_idle, ReplayLineKind::input, input});
}

uint64_t replay_next_clock_us()
{
    if (!playing || next_clock >= clock_lines.size())
        return NEVER_US;
    return clock_lines[next_clock].at_us;
}

bool replay_take_clock_input(uint64_t now_us, HostInput& input)
{
    // The index moves on first: an input may bring the core back here.
    while (playing && next_clock < clock_lines.size() && clock_lines[next_clock].at_us <= now_us) {
        const ReplayLine& line = clock_lines[next_clock++];
        if (line.what == ReplayLineKind::input) {
            input = line.input;
            return true;
        }
    }
    return false;
}

uint64_t replay_idle_target(uint64_t idle_index, uint64_t now_us, uint64_t target_us)
{
    if (!playing || next_pump >= pump_lines.size())
        return target_us;
    const ReplayLine& line = pump_lines[next_pump];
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
    while (playing && next_pump < pump_lines.size() && pump_lines[next_pump].idle <= idle_index) {
        const ReplayLine& line = pump_lines[next_pump++];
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
    return playing && (next_clock < clock_lines.size() || next_pump < pump_lines.size());
}

void replay_set_pump_idle(uint64_t idle_index)
{
    pump_idle = idle_index;
}

void replay_note_early_wake(uint64_t idle_index, uint64_t at_us)
{
    if (record)
        write_line(ReplayLine{at_us, idle_index, ReplayLineKind::wake});
}

void replay_slot_begin()
{
    slot_lines = lines_written;
}

void replay_slot_end(uint64_t now_us)
{
    if (record && lines_written == slot_lines)
        write_line(ReplayLine{now_us, 0, ReplayLineKind::mark});
}
