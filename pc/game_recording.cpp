// The running game's recording (pc/game_recording.h): one stream, appended
// to as the game runs, and copied whole by whoever keeps it elsewhere too.
// Copying reads the stream's file behind the stream's back (pread), so the
// stream's own position and buffer stay as they are; no allocation.
#include "pc/game_recording.h"

#include <unistd.h>

#include <array>
#include <string>

#include "pc/printable.h"
#include "pc/replay_events.h"
#include "pc/safe_file.h"

namespace {

constexpr size_t PROBLEM_CHARS = 160;
constexpr size_t COPY_CHUNK_BYTES = 65536;

struct GameRecording {
    std::FILE* stream = nullptr;
    bool to_file = false;    // --record: the stream is the file's temporary
    SafeWrite record_write;  // the recording replaces its file only once complete
    std::string record_name;
    uint64_t lines_written = 0;
    // The first close: where the stream stood before it, and the line itself.
    bool closed = false;
    uint64_t bytes_before_close = 0;
    ReplayLine close_line;
};
GameRecording recording;
std::array<char, COPY_CHUNK_BYTES> copy_chunk;

// Copies the stream's first `length` bytes into out.
bool copy_bytes(std::FILE* out, uint64_t length)
{
    const int fd = fileno(recording.stream);
    uint64_t at = 0;
    while (at < length) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(length - at, copy_chunk.size()));
        const ssize_t got = ::pread(fd, copy_chunk.data(), want, static_cast<off_t>(at));
        if (got <= 0 || std::fwrite(copy_chunk.data(), 1, static_cast<size_t>(got), out) != static_cast<size_t>(got))
            return false;
        at += static_cast<uint64_t>(got);
    }
    return true;
}

}  // namespace

bool game_recording_start(const char* record_path, const HostOptions& options)
{
    game_recording_finish();
    recording.lines_written = 0;
    recording.closed = false;
    recording.to_file = record_path != nullptr;
    if (!record_path) {
        recording.record_name.clear();
        recording.stream = std::tmpfile();
        if (!recording.stream) {
            std::fprintf(stderr, "dorvane: cannot make a temporary file for the game's recording\n");
            return false;
        }
    } else {
        recording.record_name = Printable(record_path).c_str();
        recording.stream = safe_write_begin(recording.record_write, record_path);
        if (!recording.stream) {
            char why[PROBLEM_CHARS];
            std::fprintf(stderr, "dorvane: %s: cannot write the recording: %s\n", recording.record_name.c_str(),
                         file_problem_text(recording.record_write.problem, why, sizeof why));
            return false;
        }
        // Line by line: a recording cut short by a crash keeps what came before.
        std::setvbuf(recording.stream, nullptr, _IOLBF, 0);
    }
    replay_file_write_header(recording.stream, options);
    return true;
}

bool game_recording_running()
{
    return recording.stream != nullptr;
}

void game_recording_write(const ReplayLine& line)
{
    if (!recording.stream)
        return;
    const bool close = line.what == ReplayLineKind::input && line.input.kind == HostInputKind::close;
    if (close) {
        if (recording.closed)
            return;
        // Where the stream stands: the bytes written so far, buffered or not.
        const long at = std::ftell(recording.stream);
        recording.closed = true;
        recording.bytes_before_close = at > 0 ? static_cast<uint64_t>(at) : 0;
        recording.close_line = line;
    }
    replay_file_write_line(recording.stream, line);
    ++recording.lines_written;
}

void game_recording_write_seed(uint16_t seed)
{
    if (recording.stream)
        replay_file_write_seed(recording.stream, seed);
}

uint64_t game_recording_lines()
{
    return recording.lines_written;
}

bool game_recording_copy(std::FILE* out, RecordingCopy how)
{
    if (!recording.stream || std::fflush(recording.stream) != 0)
        return false;
    const long end = std::ftell(recording.stream);
    if (end < 0)
        return false;
    if (how == RecordingCopy::as_written || !recording.closed)
        return copy_bytes(out, static_cast<uint64_t>(end));
    if (!copy_bytes(out, recording.bytes_before_close))
        return false;
    ReplayLine moment = recording.close_line;
    moment.what = moment.idle ? ReplayLineKind::wake : ReplayLineKind::mark;
    replay_file_write_line(out, moment);
    return std::ferror(out) == 0;
}

void game_recording_finish()
{
    if (!recording.stream)
        return;
    std::FILE* stream = recording.stream;
    recording.stream = nullptr;
    if (!recording.to_file) {
        std::fclose(stream);
        return;
    }
    // A full disk must not pass for a complete recording.
    if (std::ferror(stream) != 0) {
        safe_write_cancel(recording.record_write);
        std::fprintf(stderr, "dorvane: %s: the recording could not be written completely\n",
                     recording.record_name.c_str());
    } else if (!safe_write_commit(recording.record_write)) {
        char why[PROBLEM_CHARS];
        std::fprintf(stderr, "dorvane: %s: the recording could not be written completely: %s\n",
                     recording.record_name.c_str(), file_problem_text(recording.record_write.problem, why, sizeof why));
    } else if (recording.lines_written > REPLAY_MAX_EVENTS) {
        // Written all the same (it is the player's), but not passed off as replayable.
        std::fprintf(stderr,
                     "dorvane: %s: the recording holds more than %zu lines of input, wake and mark: "
                     "too long to be replayed\n",
                     recording.record_name.c_str(), REPLAY_MAX_EVENTS);
    }
}
