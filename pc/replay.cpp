// Recording and replaying at run time (pc/replay.h, docs/replay.md): the
// lines of pc/replay_file.h held in memory while a replay plays, written
// one by one while a recording runs. The replay is read whole at start-up;
// while the game runs nothing is allocated.
#include "pc/replay.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "pc/clock.h"
#include "pc/game_recording.h"
#include "pc/printable.h"
#include "pc/replay_events.h"
#include "pc/replay_file.h"
#include "pc/replay_link.h"

namespace {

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

    // ---- recording (pc/game_recording.h keeps the lines)
    uint64_t pump_idle = 0;
    uint64_t slot_lines = 0;
};
Replay replay;

// A line the replay hands over goes into a recording of this run as it
// was: inputs, wakes and marks, at their moments and idles, so that the new
// recording plays the same as the one it came from.
void copy_line(const ReplayLine& line)
{
    game_recording_write(line);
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
    replay.pump_idle = 0;
    return game_recording_start(path, options);
}

void replay_finish()
{
    game_recording_finish();
}

void replay_note_seed(uint16_t seed)
{
    game_recording_write_seed(seed);
}

bool replay_recording()
{
    return game_recording_running();
}

bool replay_copy_recording(int out_fd)
{
    if (!game_recording_running())
        return false;
    // The caller's file stays open: the copy goes through a stream of its own.
    const int own_fd = ::dup(out_fd);
    std::FILE* out = own_fd >= 0 ? ::fdopen(own_fd, "wb") : nullptr;
    const bool ok = out && game_recording_copy(out, RecordingCopy::as_written) && std::fflush(out) == 0;
    if (out)
        std::fclose(out);
    else if (own_fd >= 0)
        ::close(own_fd);
    if (!ok)
        std::fprintf(stderr, "dorvane: cannot copy the game's recording\n");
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
    game_recording_write(ReplayLine{machine_now(), replay.pump_idle, ReplayLineKind::input, input});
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
        copy_line(line);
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
        copy_line(line);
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
    game_recording_write(ReplayLine{at_us, idle_index, ReplayLineKind::wake});
}

void replay_slot_begin()
{
    replay.slot_lines = game_recording_lines();
}

void replay_slot_end(uint64_t now_us)
{
    if (game_recording_lines() == replay.slot_lines)
        game_recording_write(ReplayLine{now_us, 0, ReplayLineKind::mark});
}
