// Reading a replay file (pc/replay_file.h, docs/replay.md): the whole file
// at start-up, every line checked, through the tokenizer of our text formats
// (pc/text_lines.h); the header's lines and the inputs' values as tables. A
// private copy of the highscore file it holds, removed at exit.
#include "pc/replay_file.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "pc/pc.h"
#include "pc/replay_events.h"
#include "pc/replay_old_keys.h"
#include "pc/safe_file.h"
#include "pc/text_lines.h"

namespace {

constexpr size_t HSC_MAX_BYTES = REPLAY_HSC_MAX_BYTES;
// The largest replay read: a regular file of at most 256 MiB (hours of
// play); anything else is refused before a byte is read.
constexpr uint64_t REPLAY_MAX_FILE_BYTES = 256u << 20;
// The longest line: the highscore file's, its bytes in hexadecimal.
constexpr size_t REPLAY_MAX_LINE_CHARS = 2 * HSC_MAX_BYTES + 64;
constexpr size_t PROBLEM_CHARS = 160;
// Without the program name; arg_list has two places more, for that name and the closing null
// pointer.
constexpr size_t MAX_ARGS = 255;
// Room for all the arguments together, each with its closing NUL.
constexpr size_t ARG_POOL_BYTES = 16384;
constexpr int32_t STICK_LIMIT = 1000;
constexpr int32_t PIXEL_LIMIT = 32767;

struct ReplayRead {
    // The replay's own copy of the highscore file, removed at exit.
    std::string hsc_dir;
    std::string hsc_file;
    bool removal_registered = false;
    // The game's arguments the file holds, as the game's argv.
    std::array<char, ARG_POOL_BYTES> arg_pool{};
    std::array<char*, MAX_ARGS + 2> arg_list{};
    // The line being read and the highscore file's bytes.
    std::array<char, REPLAY_MAX_LINE_CHARS + 2> line_buffer{};
    std::array<uint8_t, HSC_MAX_BYTES> hsc_bytes{};
    // The build the recording names.
    std::string version;
    std::string fingerprint;
};
ReplayRead replay_read;

void remove_hsc_copy()
{
    if (replay_read.hsc_dir.empty())
        return;
    ::unlink(replay_read.hsc_file.c_str());
    ::rmdir(replay_read.hsc_dir.c_str());
    replay_read.hsc_dir.clear();
}

// The read in progress.
struct Reader {
    const char* name;  // the file, escaped, for messages
    ReplayEvents& clock_lines;
    ReplayEvents& pump_lines;
    uint64_t line = 0;
    int format = 0;  // the file's format number (its first line)
    HostOptions result;
    bool seen_hsc = false;
    bool hsc_present = false;
    size_t hsc_size = 0;
    int argc = 1;  // the game's argv[0] is ours
    uint64_t last_us = 0;
    uint64_t last_idle = 0;

    bool fail(const char* what) const
    {
        std::fprintf(stderr, "dorvane: %s:%" PRIu64 ": %s\n", name, line, what);
        return false;
    }
};

bool number(TextWords& words, int64_t low, int64_t high, int64_t& value)
{
    return text_integer(words.word(), low, high, value) == TextNumber::ok;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// ---- the header -----------------------------------------------------------------

// A game argument is written with %XX for a byte outside '!'..'~' or a '%'.
bool unescape(std::string_view text, char*& pool, const char* pool_end)
{
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            const int high = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
            const int low = high < 0 || i + 2 >= text.size() ? -1 : hex_digit(text[i + 2]);
            if (low < 0)
                return false;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (pool >= pool_end || c == '\0')
            return false;
        *pool++ = c;
    }
    if (pool >= pool_end)
        return false;
    *pool++ = '\0';
    return true;
}

bool read_bios_ticks(Reader& r, TextWords& words)
{
    int64_t value = 0;
    if (!number(words, 0, UINT32_MAX, value) || !words.at_end())
        return r.fail("bios-ticks takes a number from 0 to 4294967295");
    r.result.bios_ticks_given = true;
    r.result.bios_ticks = static_cast<uint32_t>(value);
    return true;
}

bool read_seed(Reader& r, TextWords& words)
{
    int64_t value = 0;
    if (!number(words, 0, 65535, value) || !words.at_end())
        return r.fail("seed takes a number from 0 to 65535");
    r.result.seed_given = true;
    r.result.seed = static_cast<uint16_t>(value);
    return true;
}

bool read_far_heap(Reader& r, TextWords& words)
{
    int64_t value = 0;
    if (!number(words, 0, 0xA0000, value) || !words.at_end())
        return r.fail("far-heap takes a byte count up to 655360");
    r.result.far_heap_bytes = static_cast<uint32_t>(value);
    return true;
}

bool read_no_mouse(Reader& r, TextWords& words)
{
    if (!words.at_end())
        return r.fail("unknown line");
    r.result.no_mouse = true;
    return true;
}

bool read_joystick(Reader& r, TextWords& words)
{
    if (!words.at_end())
        return r.fail("unknown line");
    r.result.joystick = true;
    return true;
}

// A version and a fingerprint are words of letters, digits, '.', '-', '+'.
bool is_name(std::string_view word)
{
    constexpr size_t NAME_CHARS = 64;
    if (word.empty() || word.size() > NAME_CHARS)
        return false;
    for (const char c : word)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
              c == '+'))
            return false;
    return true;
}

bool read_version(Reader& r, TextWords& words)
{
    const std::string_view version = words.word();
    const std::string_view fingerprint = words.word();
    if (!is_name(version) || !is_name(fingerprint) || !words.at_end())
        return r.fail("version takes the game's version and its course fingerprint");
    replay_read.version = version;
    replay_read.fingerprint = fingerprint;
    r.result.replay_version = replay_read.version.c_str();
    r.result.replay_fingerprint = replay_read.fingerprint.c_str();
    return true;
}

bool read_args(Reader& r, TextWords& words)
{
    ReplayRead& state = replay_read;
    char* pool = state.arg_pool.data();
    const char* pool_end = state.arg_pool.data() + state.arg_pool.size();
    r.argc = 1;
    for (std::string_view arg = words.word(); !arg.empty(); arg = words.word()) {
        char* start = pool;
        if (r.argc > static_cast<int>(MAX_ARGS) || !unescape(arg, pool, pool_end))
            return r.fail("bad or too many game arguments");
        state.arg_list[static_cast<size_t>(r.argc++)] = start;
    }
    return true;
}

bool read_hsc(Reader& r, TextWords& words)
{
    const std::string_view how = words.word();
    r.seen_hsc = true;
    r.hsc_size = 0;
    if (how == "none" && words.at_end()) {
        r.hsc_present = false;
        return true;
    }
    if (how != "file")
        return r.fail("hsc takes 'none' or 'file' and the bytes");
    r.hsc_present = true;
    const std::string_view hex = words.word();
    if (hex.size() % 2 != 0 || hex.size() / 2 > HSC_MAX_BYTES || !words.at_end())
        return r.fail("hsc file takes the file's bytes in hexadecimal");
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = hex_digit(hex[i]), low = hex_digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return r.fail("hsc file takes the file's bytes in hexadecimal");
        replay_read.hsc_bytes[r.hsc_size++] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

// The header's lines by their first word (a `seed` line may also come
// later, when the game takes its seed).
struct HeaderLine {
    std::string_view word;
    bool (*read)(Reader&, TextWords&);
};
constexpr HeaderLine HEADER_LINES[] = {
    {"bios-ticks", read_bios_ticks}, {"seed", read_seed}, {"far-heap", read_far_heap}, {"no-mouse", read_no_mouse},
    {"joystick", read_joystick},     {"args", read_args}, {"hsc", read_hsc},           {"version", read_version},
};

// ---- the inputs -----------------------------------------------------------------

// The values each kind of input takes, in order, and their ranges.
struct ValueRange {
    int64_t low;
    int64_t high;
};
struct KindValues {
    HostInputKind kind;
    size_t count;
    std::array<ValueRange, 3> ranges;
};
constexpr KindValues KIND_VALUES[] = {
    {HostInputKind::key_down, 3, {{{0, 65535}, {0, 255}, {0, 255}}}},  // key, ascii, scan
    {HostInputKind::key_up, 1, {{{0, 65535}}}},                        // key
    {HostInputKind::mouse_motion, 2, {{{-PIXEL_LIMIT, PIXEL_LIMIT}, {-PIXEL_LIMIT, PIXEL_LIMIT}}}},
    {HostInputKind::mouse_position, 2, {{{-PIXEL_LIMIT, PIXEL_LIMIT}, {-PIXEL_LIMIT, PIXEL_LIMIT}}}},
    {HostInputKind::mouse_button, 2, {{{0, 2}, {0, 1}}}},  // button, down
    {HostInputKind::joy_connect, 1, {{{0, 1}}}},
    {HostInputKind::joy_stick, 2, {{{-STICK_LIMIT, STICK_LIMIT}, {-STICK_LIMIT, STICK_LIMIT}}}},
    {HostInputKind::joy_button, 2, {{{1, 2}, {0, 1}}}},  // button, down
    {HostInputKind::close, 0, {}},
};

const KindValues& values_of(HostInputKind kind)
{
    for (const KindValues& values : KIND_VALUES)
        if (values.kind == kind)
            return values;
    return KIND_VALUES[std::size(KIND_VALUES) - 1];
}

// The input's values into `line`: a key's in format 1 translated from its old number.
bool read_values(Reader& r, TextWords& words, ReplayLine& line)
{
    const KindValues& kind = values_of(line.input.kind);
    std::array<int64_t, 3> v{};
    for (size_t i = 0; i < kind.count; ++i)
        if (!number(words, kind.ranges[i].low, kind.ranges[i].high, v[i]))
            return false;
    switch (line.input.kind) {
    case HostInputKind::key_down:
        line.input.ascii = static_cast<uint8_t>(v[1]);
        line.input.scan = static_cast<uint8_t>(v[2]);
        [[fallthrough]];
    case HostInputKind::key_up:
        line.input.key_id = static_cast<uint16_t>(v[0]);
        return r.format != 1 || replay_old_key(static_cast<uint32_t>(v[0]), line.input.key_id);
    default:
        line.input.a = static_cast<int32_t>(v[0]);
        line.input.b = static_cast<int32_t>(v[1]);
        return true;
    }
}

bool read_input(Reader& r, uint64_t at_us, TextWords& words)
{
    const std::string_view origin = words.word();
    uint64_t idle = 0;
    if (origin.empty())
        return r.fail("an input needs its origin ('-' or an idle number) and its kind");
    if (origin != "-") {
        int64_t value = 0;
        if (text_integer(origin, 1, REPLAY_MAX_IDLE, value) != TextNumber::ok)
            return r.fail("the origin of an input is '-' or an idle number from 1");
        idle = static_cast<uint64_t>(value);
        if (idle < r.last_idle)
            return r.fail("idle numbers go backwards");
        r.last_idle = idle;
    }
    if (at_us < r.last_us)
        return r.fail("times go backwards");
    r.last_us = at_us;
    const std::string_view name = words.word();
    if (name.empty())
        return r.fail("an input needs its kind");
    ReplayLine line{at_us, idle};
    char kind_name[16] = {};
    if (name.size() >= sizeof kind_name)
        return r.fail("unknown input kind");
    std::memcpy(kind_name, name.data(), name.size());
    if (!replay_line_kind_of(kind_name, line))
        return r.fail("unknown input kind");
    const bool ok = line.what == ReplayLineKind::input ? read_values(r, words, line)
        : line.what == ReplayLineKind::wake            ? idle != 0
                                                       : true;
    if (!ok)
        return r.fail("bad or missing values for this kind of input");
    if (!words.at_end())
        return r.fail("more values than this kind of input takes");
    // Counted as a script's events are: memory stays bounded for any file.
    if (r.clock_lines.size() + r.pump_lines.size() >= REPLAY_MAX_EVENTS ||
        !(idle ? r.pump_lines : r.clock_lines).push(line))
        return r.fail("too many inputs (at most 2000000 lines of input, wake and mark)");
    return true;
}

// ---- the file -------------------------------------------------------------------

bool read_line(Reader& r, std::string_view text)
{
    if (r.format == 0) {
        if (text == REPLAY_MAGIC)
            r.format = REPLAY_FORMAT;
        else if (text == REPLAY_MAGIC_FORMAT_1)
            r.format = 1;
        else
            return r.fail("not a replay (it must start with \"dorvane-replay 2\" or 1)");
        return true;
    }
    TextWords words{text};
    const std::string_view head = words.word();
    if (head.empty() || head.front() == '#')
        return true;
    if (head.front() >= '0' && head.front() <= '9') {
        int64_t at_us = 0;
        if (text_integer(head, 0, REPLAY_MAX_TIME_US, at_us) != TextNumber::ok)
            return r.fail("a time is a number of microseconds");
        return read_input(r, static_cast<uint64_t>(at_us), words);
    }
    for (const HeaderLine& header : HEADER_LINES)
        if (header.word == head)
            return header.read(r, words);
    return r.fail("unknown line");
}

// The line of a file that is not text of a replay, or cannot be read.
bool refuse(const Reader& r, TextLineStatus status)
{
    char what[64];
    switch (status) {
    case TextLineStatus::too_big:
        return r.fail("the replay is longer than 256 MiB");
    case TextLineStatus::nul:
        return r.fail("a NUL byte: this is not a replay");
    case TextLineStatus::too_long:
        if (r.format == 0)
            return r.fail("not a replay (it must start with \"dorvane-replay 2\" or 1)");
        std::snprintf(what, sizeof what, "the line is longer than %zu characters", REPLAY_MAX_LINE_CHARS);
        return r.fail(what);
    case TextLineStatus::read_error:
        return r.fail("cannot read the replay");
    case TextLineStatus::line:
    case TextLineStatus::end:
        break;
    }
    return true;
}

bool make_hsc_copy(const Reader& r)
{
    ReplayRead& state = replay_read;
    remove_hsc_copy();
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dorvane-replay.XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return r.fail("cannot make a directory for the recorded highscore file");
    state.hsc_dir = pattern;
    state.hsc_file = state.hsc_dir + "/dorvane.hsc";
    if (!state.removal_registered) {
        std::atexit(remove_hsc_copy);
        state.removal_registered = true;
    }
    if (!r.hsc_present)
        return true;  // the recorded game found no file
    std::FILE* out = std::fopen(state.hsc_file.c_str(), "wb");
    if (!out || (r.hsc_size > 0 && std::fwrite(state.hsc_bytes.data(), 1, r.hsc_size, out) != r.hsc_size) ||
        std::fclose(out) != 0)
        return r.fail("cannot write the recorded highscore file");
    return true;
}

bool read_file(Reader& r, std::FILE* in)
{
    TextLines lines(in, replay_read.line_buffer.data(), REPLAY_MAX_LINE_CHARS, REPLAY_MAX_FILE_BYTES);
    std::string_view text;
    for (;;) {
        const TextLineStatus status = lines.next(text);
        r.line = lines.line_number();
        if (status == TextLineStatus::end)
            break;
        if (status != TextLineStatus::line)
            return refuse(r, status);
        if (!read_line(r, text))
            return false;
    }
    if (r.format == 0) {
        r.line = 1;
        return r.fail("empty: not a replay");
    }
    if (!r.seen_hsc)
        return r.fail("the recording does not say what highscore file the game found (hsc line)");
    return make_hsc_copy(r);
}

}  // namespace

bool replay_file_read(const char* path, const char* name, HostOptions& options, ReplayEvents& clock_lines,
                      ReplayEvents& pump_lines)
{
    clock_lines.clear();
    pump_lines.clear();
    FileProblem problem;
    std::FILE* in = safe_read_open(path, REPLAY_MAX_FILE_BYTES, problem);
    if (!in) {
        char why[PROBLEM_CHARS];
        std::fprintf(stderr, "dorvane: %s: cannot open the replay: %s\n", name,
                     file_problem_text(problem, why, sizeof why));
        return false;
    }
    const bool ok = replay_file_read_stream(in, name, options, clock_lines, pump_lines);
    std::fclose(in);
    if (ok)
        options.replay_path = path;
    return ok;
}

bool replay_file_read_stream(std::FILE* in, const char* name, HostOptions& options, ReplayEvents& clock_lines,
                             ReplayEvents& pump_lines)
{
    clock_lines.clear();
    pump_lines.clear();
    Reader r{name, clock_lines, pump_lines, 0, 0, options};
    r.result.no_mouse = false;
    r.result.joystick = false;
    r.result.seed_given = false;
    r.result.replay_version = nullptr;
    r.result.replay_fingerprint = nullptr;
    if (!read_file(r, in)) {
        clock_lines.clear();
        pump_lines.clear();
        return false;
    }
    ReplayRead& state = replay_read;
    state.arg_list[0] = const_cast<char*>("dorvane");
    if (options.game_argv && options.game_argc > 0)
        state.arg_list[0] = options.game_argv[0];
    state.arg_list[static_cast<size_t>(r.argc)] = nullptr;
    r.result.game_argc = r.argc;
    r.result.game_argv = state.arg_list.data();
    r.result.hsc_path = state.hsc_file.c_str();
    options = r.result;
    return true;
}

bool replay_fits_build(const HostOptions& options, char* why, size_t why_bytes)
{
    if (!options.replay_version || !options.game_version || !options.game_fingerprint)
        return true;
    const bool same_version = std::strcmp(options.replay_version, options.game_version) == 0;
    if (same_version && std::strcmp(options.replay_fingerprint, options.game_fingerprint) == 0)
        return true;
    if (same_version)
        std::snprintf(why, why_bytes, "recorded with DORVANE %s (%s), this is %s (%s)", options.replay_version,
                      options.replay_fingerprint, options.game_version, options.game_fingerprint);
    else
        std::snprintf(why, why_bytes, "recorded with DORVANE %s, this is %s", options.replay_version,
                      options.game_version);
    return false;
}
