// The words of the replay file and writing it (pc/replay_file.h,
// docs/replay.md): the header at the start of a recording, then a line at a
// time as the game runs. Reading is pc/replay_file_read.cpp.
#include "pc/replay_file.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "pc/pc.h"
#include "pc/safe_file.h"

namespace {

// The words of the lines: an input's kind, or one of the two moments.
struct KindName {
    ReplayLineKind what;
    // A filler for wake and mark: line_name compares it for inputs alone.
    HostInputKind kind;
    const char* name;
};
// Both directions use this table: line_name finds the word to write, replay_line_kind_of the
// meaning of a word read back. A word changed here makes recordings that hold the former word
// unreadable.
constexpr std::array<KindName, 11> KINDS = {{
    {ReplayLineKind::input, HostInputKind::key_down, "key-down"},
    {ReplayLineKind::input, HostInputKind::key_up, "key-up"},
    {ReplayLineKind::input, HostInputKind::mouse_motion, "motion"},
    {ReplayLineKind::input, HostInputKind::mouse_position, "position"},
    {ReplayLineKind::input, HostInputKind::mouse_button, "button"},
    {ReplayLineKind::input, HostInputKind::joy_connect, "joy-connect"},
    {ReplayLineKind::input, HostInputKind::joy_stick, "stick"},
    {ReplayLineKind::input, HostInputKind::joy_button, "joy-button"},
    {ReplayLineKind::input, HostInputKind::close, "close"},
    {ReplayLineKind::wake, HostInputKind::close, "wake"},
    {ReplayLineKind::mark, HostInputKind::close, "mark"},
}};

const char* line_name(const ReplayLine& line)
{
    for (const KindName& k : KINDS)
        if (k.what == line.what && (line.what != ReplayLineKind::input || k.kind == line.input.kind))
            return k.name;
    return KINDS[0].name;
}

}  // namespace

bool replay_line_kind_of(const char* name, ReplayLine& line)
{
    for (const KindName& k : KINDS) {
        if (std::strcmp(k.name, name) == 0) {
            line.what = k.what;
            // Replaces the whole input, so no value of an earlier one stays in it; at_us and idle
            // remain as the caller set them.
            line.input = HostInput{k.kind};
            return true;
        }
    }
    return false;
}

void replay_file_write_arg(std::FILE* out, const char* bytes, size_t length)
{
    std::fputc(' ', out);
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte <= ' ' || byte > '~' || byte == '%')
            std::fprintf(out, "%%%02X", byte);
        else
            std::fputc(byte, out);
    }
}

void replay_file_write_header(std::FILE* out, const HostOptions& options)
{
    std::fprintf(out, "%s\n", REPLAY_MAGIC);
    if (options.game_version && options.game_fingerprint)
        std::fprintf(out, "version %s %s\n", options.game_version, options.game_fingerprint);
    std::fprintf(out, "bios-ticks %" PRIu32 "\n", pc_bios_tick_count());
    if (options.seed_given)
        std::fprintf(out, "seed %u\n", options.seed);
    std::fputs("args", out);
    for (int i = 1; i < options.game_argc && options.game_argv && options.game_argv[i]; ++i)
        replay_file_write_arg(out, options.game_argv[i], std::strlen(options.game_argv[i]));
    std::fputc('\n', out);
    if (options.no_mouse)
        std::fputs("no-mouse\n", out);
    if (options.joystick && (options.headless || options.replay_path))
        std::fputs("joystick\n", out);
    std::fprintf(out, "far-heap %" PRIu32 "\n", options.far_heap_bytes);
    // What the game will find: a file it cannot read gives it the built-in table.
    FileProblem hsc_problem;
    std::FILE* hsc = options.hsc_path ? safe_read_open(options.hsc_path, UINT64_MAX, hsc_problem) : nullptr;
    if (!hsc) {
        std::fputs("hsc none\n", out);
    } else {
        std::fputs("hsc file ", out);
        std::array<uint8_t, 4096> chunk;
        size_t total = 0, got = 0;
        while (total < REPLAY_HSC_MAX_BYTES && (got = std::fread(chunk.data(), 1, chunk.size(), hsc)) > 0) {
            for (size_t i = 0; i < got && total < REPLAY_HSC_MAX_BYTES; ++i, ++total)
                std::fprintf(out, "%02x", chunk[i]);
        }
        std::fputc('\n', out);
        std::fclose(hsc);
    }
}

void replay_file_write_line(std::FILE* out, const ReplayLine& line)
{
    const char* name = line_name(line);
    // Idle 0 is written as '-', because the reader refuses 0 as an idle number. A key at 1500 us
    // gives "1500 - key-down 30 97 30", and the same key from the pump of idle 7 gives "1500 7
    // key-down 30 97 30".
    if (line.idle)
        std::fprintf(out, "%" PRIu64 " %" PRIu64 " %s", line.at_us, line.idle, name);
    else
        std::fprintf(out, "%" PRIu64 " - %s", line.at_us, name);
    const HostInput& input = line.input;
    if (line.what == ReplayLineKind::input) {
        // The number and order of the values must match parse_event, which refuses a line with too
        // few or too many.
        switch (input.kind) {
        case HostInputKind::key_down:
            std::fprintf(out, " %u %u %u", input.key_id, input.ascii, input.scan);
            break;
        case HostInputKind::key_up:
            std::fprintf(out, " %u", input.key_id);
            break;
        case HostInputKind::joy_connect:
            std::fprintf(out, " %d", static_cast<int>(input.a));
            break;
        case HostInputKind::close:
            break;
        default:
            // Motion, position, mouse button, stick and joystick button each carry two numbers.
            std::fprintf(out, " %d %d", static_cast<int>(input.a), static_cast<int>(input.b));
            break;
        }
    }
    std::fputc('\n', out);
}

void replay_file_write_seed(std::FILE* out, uint16_t seed)
{
    std::fprintf(out, "seed %u\n", seed);
}
