// Recording and replaying (pc/replay.h, docs/replay.md). A recording is
// a small text file: a header with what decides the game besides its input,
// then one line per input with its virtual time and the way it arrived (at a
// moment of the clock, or handed over by the backend after a wait). The
// replay is read whole at start-up; while the game runs nothing is allocated.
#include "pc/replay.h"

#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "pc/machine.h"
#include "pc/printable.h"
#include "pc/safe_file.h"

namespace {

constexpr const char* MAGIC = "dorvane-replay 1";
constexpr size_t HSC_MAX_BYTES = 65536;  // more than any highscore file needs
// The largest replay read: a regular file of at most 256 MiB (hours of
// play); anything else is refused before a byte is read.
constexpr uint64_t REPLAY_MAX_FILE_BYTES = 256u << 20;
constexpr size_t PROBLEM_CHARS = 160;
constexpr size_t MAX_EVENTS = 50'000'000;
constexpr size_t MAX_ARGS = 255;
constexpr size_t ARG_POOL_BYTES = 16384;
constexpr int32_t STICK_LIMIT = 1000;
constexpr int32_t PIXEL_LIMIT = 32767;

struct Event {
    uint64_t at_us;
    uint64_t idle;  // 0: at a moment of the clock; otherwise the idle whose pump handed it over
    HostInput input;
};

struct KindName {
    HostInputKind kind;
    const char* name;
    int operands;
};
constexpr std::array<KindName, 11> KINDS = {{
    {HostInputKind::key_down, "key-down", 3},
    {HostInputKind::key_up, "key-up", 1},
    {HostInputKind::mouse_motion, "motion", 2},
    {HostInputKind::mouse_position, "position", 2},
    {HostInputKind::mouse_button, "button", 2},
    {HostInputKind::joy_connect, "joy-connect", 1},
    {HostInputKind::joy_stick, "stick", 2},
    {HostInputKind::joy_button, "joy-button", 2},
    {HostInputKind::close, "close", 0},
    {HostInputKind::wake, "wake", 0},
    {HostInputKind::mark, "mark", 0},
}};

// ---- playing --------------------------------------------------------------------
bool playing = false;
bool delivering = false;
std::vector<Event> inline_events;
std::vector<Event> pump_events;
size_t next_inline = 0;
size_t next_pump = 0;
bool warned = false;
std::string replay_name;  // escaped for messages

// The replay's own copy of the highscore file, removed at exit.
std::string hsc_dir;
std::string hsc_file;

std::array<char, ARG_POOL_BYTES> arg_pool{};
std::array<char*, MAX_ARGS + 2> arg_list{};

// ---- recording ------------------------------------------------------------------
std::FILE* record = nullptr;
SafeWrite record_write;  // the recording replaces its file only once complete
std::string record_name;
uint64_t pump_idle = 0;
uint64_t lines_written = 0;
uint64_t slot_lines = 0;

const KindName& kind_name(HostInputKind kind)
{
    for (const KindName& k : KINDS)
        if (k.kind == kind)
            return k;
    return KINDS[0];
}

void write_event(uint64_t at_us, uint64_t idle, const HostInput& input)
{
    const KindName& k = kind_name(input.kind);
    if (idle)
        std::fprintf(record, "%" PRIu64 " %" PRIu64 " %s", at_us, idle, k.name);
    else
        std::fprintf(record, "%" PRIu64 " - %s", at_us, k.name);
    switch (input.kind) {
    case HostInputKind::key_down:
        std::fprintf(record, " %u %u %u", input.key_id, input.ascii, input.scan);
        break;
    case HostInputKind::key_up:
        std::fprintf(record, " %u", input.key_id);
        break;
    case HostInputKind::joy_connect:
        std::fprintf(record, " %d", static_cast<int>(input.a));
        break;
    case HostInputKind::close: case HostInputKind::wake: case HostInputKind::mark:
        break;
    default:
        std::fprintf(record, " %d %d", static_cast<int>(input.a), static_cast<int>(input.b));
        break;
    }
    std::fputc('\n', record);
    ++lines_written;
}

void deliver(const HostInput& input)
{
    delivering = true;
    switch (input.kind) {
    case HostInputKind::key_down: host_key_down(input.key_id, input.ascii, input.scan); break;
    case HostInputKind::key_up: host_key_up(input.key_id); break;
    case HostInputKind::mouse_motion: host_mouse_motion(input.a, input.b); break;
    case HostInputKind::mouse_position: host_mouse_position(input.a, input.b); break;
    case HostInputKind::mouse_button: host_mouse_button(input.a, input.b != 0); break;
    case HostInputKind::joy_connect: host_joystick_connect(input.a != 0); break;
    case HostInputKind::joy_stick: host_joystick_stick(input.a, input.b); break;
    case HostInputKind::joy_button: host_joystick_button(input.a, input.b != 0); break;
    case HostInputKind::close: host_request_close(); break;
    case HostInputKind::wake: case HostInputKind::mark: break;
    }
    delivering = false;
}

void warn_diverged(uint64_t now_us)
{
    if (warned)
        return;
    warned = true;
    std::fprintf(stderr, "dorvane: %s: the game no longer follows the recording (at %" PRIu64 " us)\n",
                 replay_name.c_str(), now_us);
}

void remove_hsc_copy()
{
    if (hsc_dir.empty())
        return;
    ::unlink(hsc_file.c_str());
    ::rmdir(hsc_dir.c_str());
    hsc_dir.clear();
}

// ---- the parser -----------------------------------------------------------------
struct Parser {
    const char* path;
    uint64_t line = 0;
    char* cursor = nullptr;

    bool fail(const char* what)
    {
        std::fprintf(stderr, "dorvane: %s:%" PRIu64 ": %s\n", path, line, what);
        return false;
    }
    // The next word, NUL-terminated in place; nullptr at the end of the line.
    char* word()
    {
        while (*cursor == ' ')
            ++cursor;
        if (!*cursor)
            return nullptr;
        char* start = cursor;
        while (*cursor && *cursor != ' ')
            ++cursor;
        if (*cursor)
            *cursor++ = '\0';
        return start;
    }
    bool number(int64_t low, int64_t high, int64_t& value)
    {
        const char* text = word();
        if (!text)
            return false;
        if (!(*text >= '0' && *text <= '9') && !(*text == '-' && text[1] >= '0' && text[1] <= '9'))
            return false;
        errno = 0;
        char* end = nullptr;
        const long long parsed = std::strtoll(text, &end, 10);
        if (errno != 0 || *end != '\0' || parsed < low || parsed > high)
            return false;
        value = parsed;
        return true;
    }
    bool at_end() { return word() == nullptr; }
};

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

// Game arguments are written with %XX for a byte outside '!'..'~' or a '%'.
bool unescape(const char* text, char*& pool, const char* pool_end)
{
    for (; *text; ++text) {
        char c = *text;
        if (c == '%') {
            const int high = hex_digit(text[1]);
            const int low = high < 0 ? -1 : hex_digit(text[2]);
            if (low < 0)
                return false;
            c = static_cast<char>(high * 16 + low);
            text += 2;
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

bool make_hsc_copy(const std::vector<uint8_t>* bytes, Parser& parser)
{
    remove_hsc_copy();
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dorvane-replay.XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return parser.fail("cannot make a directory for the recorded highscore file");
    hsc_dir = pattern;
    hsc_file = hsc_dir + "/dorvane.hsc";
    static bool registered = false;
    if (!registered) {
        std::atexit(remove_hsc_copy);
        registered = true;
    }
    if (!bytes)
        return true;  // the recorded game found no file
    std::FILE* out = std::fopen(hsc_file.c_str(), "wb");
    if (!out || (!bytes->empty() && std::fwrite(bytes->data(), 1, bytes->size(), out) != bytes->size()) ||
        std::fclose(out) != 0)
        return parser.fail("cannot write the recorded highscore file");
    return true;
}

bool parse_event(Parser& p, uint64_t at_us, uint64_t& last_us, uint64_t& last_idle)
{
    const char* origin = p.word();
    uint64_t idle = 0;
    if (!origin)
        return p.fail("an input needs its origin ('-' or an idle number) and its kind");
    if (std::strcmp(origin, "-") != 0) {
        char* end = nullptr;
        errno = 0;
        idle = std::strtoull(origin, &end, 10);
        if (errno != 0 || *end != '\0' || idle == 0 || *origin < '0' || *origin > '9')
            return p.fail("the origin of an input is '-' or an idle number from 1");
        if (idle < last_idle)
            return p.fail("idle numbers go backwards");
        last_idle = idle;
    }
    if (at_us < last_us)
        return p.fail("times go backwards");
    last_us = at_us;
    const char* name = p.word();
    if (!name)
        return p.fail("an input needs its kind");
    const KindName* kind = nullptr;
    for (const KindName& k : KINDS)
        if (std::strcmp(k.name, name) == 0)
            kind = &k;
    if (!kind)
        return p.fail("unknown input kind");
    Event event{at_us, idle, HostInput{kind->kind}};
    int64_t v[3] = {0, 0, 0};
    bool ok = true;
    switch (kind->kind) {
    case HostInputKind::key_down:
        ok = p.number(0, 65535, v[0]) && p.number(0, 255, v[1]) && p.number(0, 255, v[2]);
        event.input.key_id = static_cast<uint16_t>(v[0]);
        event.input.ascii = static_cast<uint8_t>(v[1]);
        event.input.scan = static_cast<uint8_t>(v[2]);
        break;
    case HostInputKind::key_up:
        ok = p.number(0, 65535, v[0]);
        event.input.key_id = static_cast<uint16_t>(v[0]);
        break;
    case HostInputKind::mouse_motion: case HostInputKind::mouse_position:
        ok = p.number(-PIXEL_LIMIT, PIXEL_LIMIT, v[0]) && p.number(-PIXEL_LIMIT, PIXEL_LIMIT, v[1]);
        break;
    case HostInputKind::mouse_button:
        ok = p.number(0, 2, v[0]) && p.number(0, 1, v[1]);
        break;
    case HostInputKind::joy_connect:
        ok = p.number(0, 1, v[0]);
        break;
    case HostInputKind::joy_stick:
        ok = p.number(-STICK_LIMIT, STICK_LIMIT, v[0]) && p.number(-STICK_LIMIT, STICK_LIMIT, v[1]);
        break;
    case HostInputKind::joy_button:
        ok = p.number(1, 2, v[0]) && p.number(0, 1, v[1]);
        break;
    case HostInputKind::wake:
        ok = idle != 0;
        break;
    default:
        break;
    }
    if (!ok)
        return p.fail("bad or missing values for this kind of input");
    if (kind->kind != HostInputKind::key_down && kind->kind != HostInputKind::key_up) {
        event.input.a = static_cast<int32_t>(v[0]);
        event.input.b = static_cast<int32_t>(v[1]);
    }
    if (!p.at_end())
        return p.fail("more values than this kind of input takes");
    if (inline_events.size() + pump_events.size() >= MAX_EVENTS)
        return p.fail("too many inputs");
    (idle ? pump_events : inline_events).push_back(event);
    return true;
}

}  // namespace

// ---- the doors --------------------------------------------------------------------

bool replay_admit(const HostInput& input)
{
    if (playing && !delivering && input.kind != HostInputKind::close)
        return false;
    if (record)
        write_event(machine_now(), pump_idle, input);
    return true;
}

// ---- loading ------------------------------------------------------------------------

bool replay_load(const char* path, HostOptions& options)
{
    playing = false;
    inline_events.clear();
    pump_events.clear();
    next_inline = next_pump = 0;
    warned = false;
    replay_name = Printable(path).c_str();

    Parser p{replay_name.c_str()};
    FileProblem problem;
    std::FILE* in = safe_read_open(path, REPLAY_MAX_FILE_BYTES, problem);
    if (!in) {
        char why[PROBLEM_CHARS];
        std::fprintf(stderr, "dorvane: %s: cannot open the replay: %s\n", replay_name.c_str(),
                     file_problem_text(problem, why, sizeof why));
        return false;
    }
    uint64_t bytes_read = 0;
    char* buffer = nullptr;
    size_t capacity = 0;
    bool ok = true;
    bool seen_magic = false, seen_hsc = false;
    std::vector<uint8_t> hsc_bytes;
    bool hsc_present = false;
    uint64_t last_us = 0, last_idle = 0;
    char* pool = arg_pool.data();
    int argc = 0;
    arg_list[argc++] = const_cast<char*>("dorvane");
    HostOptions result = options;
    result.no_mouse = false;
    result.joystick = false;
    result.seed_given = false;

    for (;;) {
        errno = 0;
        const ssize_t length = ::getline(&buffer, &capacity, in);
        if (length < 0) {
            if (std::ferror(in))
                ok = p.fail("cannot read the replay");
            break;
        }
        ++p.line;
        bytes_read += static_cast<uint64_t>(length);
        if (bytes_read > REPLAY_MAX_FILE_BYTES) {
            ok = p.fail("the replay is longer than 256 MiB");
            break;
        }
        if (static_cast<size_t>(length) != std::strlen(buffer)) {
            ok = p.fail("a NUL byte: this is not a replay");
            break;
        }
        if (length > 0 && buffer[length - 1] == '\n')
            buffer[length - 1] = '\0';
        if (length > 1 && buffer[length - 2] == '\r')
            buffer[length - 2] = '\0';
        if (!seen_magic) {
            if (std::strcmp(buffer, MAGIC) != 0) {
                ok = p.fail("not a replay (it must start with \"dorvane-replay 1\")");
                break;
            }
            seen_magic = true;
            continue;
        }
        p.cursor = buffer;
        const char* head = p.word();
        if (!head || head[0] == '#')
            continue;
        int64_t value = 0;
        if (head[0] >= '0' && head[0] <= '9') {
            char* end = nullptr;
            errno = 0;
            const uint64_t at_us = std::strtoull(head, &end, 10);
            if (errno != 0 || *end != '\0') {
                ok = p.fail("a time is a number of microseconds");
                break;
            }
            if (!(ok = parse_event(p, at_us, last_us, last_idle)))
                break;
        } else if (std::strcmp(head, "bios-ticks") == 0) {
            if (!(ok = p.number(0, UINT32_MAX, value) && p.at_end())) {
                p.fail("bios-ticks takes a number from 0 to 4294967295");
                break;
            }
            result.bios_ticks_given = true;
            result.bios_ticks = static_cast<uint32_t>(value);
        } else if (std::strcmp(head, "seed") == 0) {
            if (!(ok = p.number(0, 65535, value) && p.at_end())) {
                p.fail("seed takes a number from 0 to 65535");
                break;
            }
            result.seed_given = true;
            result.seed = static_cast<uint16_t>(value);
        } else if (std::strcmp(head, "far-heap") == 0) {
            if (!(ok = p.number(0, 0xA0000, value) && p.at_end())) {
                p.fail("far-heap takes a byte count up to 655360");
                break;
            }
            result.far_heap_bytes = static_cast<uint32_t>(value);
        } else if (std::strcmp(head, "no-mouse") == 0 && p.at_end()) {
            result.no_mouse = true;
        } else if (std::strcmp(head, "joystick") == 0 && p.at_end()) {
            result.joystick = true;
        } else if (std::strcmp(head, "args") == 0) {
            argc = 1;
            pool = arg_pool.data();
            while (const char* arg = p.word()) {
                char* start = pool;
                if (argc > static_cast<int>(MAX_ARGS) ||
                    !unescape(arg, pool, arg_pool.data() + arg_pool.size())) {
                    ok = p.fail("bad or too many game arguments");
                    break;
                }
                arg_list[argc++] = start;
            }
            if (!ok)
                break;
        } else if (std::strcmp(head, "hsc") == 0) {
            const char* how = p.word();
            seen_hsc = true;
            hsc_bytes.clear();
            if (how && std::strcmp(how, "none") == 0 && p.at_end()) {
                hsc_present = false;
            } else if (how && std::strcmp(how, "file") == 0) {
                hsc_present = true;
                const char* hex = p.word();
                const size_t digits = hex ? std::strlen(hex) : 0;
                if (digits % 2 != 0 || digits / 2 > HSC_MAX_BYTES || !p.at_end()) {
                    ok = p.fail("hsc file takes the file's bytes in hexadecimal");
                    break;
                }
                for (size_t i = 0; i < digits; i += 2) {
                    const int high = hex_digit(hex[i]), low = hex_digit(hex[i + 1]);
                    if (high < 0 || low < 0) {
                        ok = p.fail("hsc file takes the file's bytes in hexadecimal");
                        break;
                    }
                    hsc_bytes.push_back(static_cast<uint8_t>(high * 16 + low));
                }
                if (!ok)
                    break;
            } else {
                ok = p.fail("hsc takes 'none' or 'file' and the bytes");
                break;
            }
        } else {
            ok = p.fail("unknown line");
            break;
        }
    }
    std::free(buffer);
    std::fclose(in);
    if (ok && !seen_magic) {
        p.line = 1;
        ok = p.fail("empty: not a replay");
    }
    if (ok && !seen_hsc) {
        ok = p.fail("the recording does not say what highscore file the game found (hsc line)");
    }
    if (ok)
        ok = make_hsc_copy(hsc_present ? &hsc_bytes : nullptr, p);
    if (!ok) {
        inline_events.clear();
        pump_events.clear();
        return false;
    }
    arg_list[argc] = nullptr;
    result.game_argc = argc;
    result.game_argv = arg_list.data();
    if (options.game_argv && options.game_argc > 0)
        arg_list[0] = options.game_argv[0];
    result.hsc_path = hsc_file.c_str();
    result.replay_path = path;
    options = result;
    playing = true;
    return true;
}

// ---- recording ------------------------------------------------------------------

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
    std::fprintf(record, "%s\n", MAGIC);
    std::fprintf(record, "bios-ticks %" PRIu32 "\n", pc_bios_tick_count());
    if (options.seed_given)
        std::fprintf(record, "seed %u\n", options.seed);
    std::fputs("args", record);
    for (int i = 1; i < options.game_argc && options.game_argv && options.game_argv[i]; ++i) {
        std::fputc(' ', record);
        for (const char* c = options.game_argv[i]; *c; ++c) {
            const auto byte = static_cast<unsigned char>(*c);
            if (byte <= ' ' || byte > '~' || byte == '%')
                std::fprintf(record, "%%%02X", byte);
            else
                std::fputc(byte, record);
        }
    }
    std::fputc('\n', record);
    if (options.no_mouse)
        std::fputs("no-mouse\n", record);
    if (options.joystick && (options.headless || options.replay_path))
        std::fputs("joystick\n", record);
    std::fprintf(record, "far-heap %" PRIu32 "\n", options.far_heap_bytes);
    // What the game will find: a file it cannot read gives it the built-in table.
    FileProblem hsc_problem;
    std::FILE* hsc = options.hsc_path ? safe_read_open(options.hsc_path, UINT64_MAX, hsc_problem) : nullptr;
    if (!hsc) {
        std::fputs("hsc none\n", record);
    } else {
        std::fputs("hsc file ", record);
        std::array<uint8_t, 4096> chunk;
        size_t total = 0, got = 0;
        while (total < HSC_MAX_BYTES && (got = std::fread(chunk.data(), 1, chunk.size(), hsc)) > 0) {
            for (size_t i = 0; i < got && total < HSC_MAX_BYTES; ++i, ++total)
                std::fprintf(record, "%02x", chunk[i]);
        }
        std::fputc('\n', record);
        std::fclose(hsc);
    }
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
        std::fprintf(record, "seed %u\n", seed);
}

// ---- the machine's core -----------------------------------------------------------

bool replay_playing()
{
    return playing;
}

uint64_t replay_next_inline_us()
{
    if (!playing || next_inline >= inline_events.size())
        return NEVER_US;
    return inline_events[next_inline].at_us;
}

void replay_run_inline_due(uint64_t now_us)
{
    // The index moves on first: an input may bring the core back here.
    while (playing && next_inline < inline_events.size() && inline_events[next_inline].at_us <= now_us)
        deliver(inline_events[next_inline++].input);
}

uint64_t replay_idle_target(uint64_t idle_index, uint64_t now_us, uint64_t target_us)
{
    if (!playing || next_pump >= pump_events.size())
        return target_us;
    const Event& event = pump_events[next_pump];
    if (event.idle > idle_index)
        return target_us;
    if (event.idle < idle_index || event.at_us < now_us || event.at_us > target_us) {
        warn_diverged(now_us);
        return now_us;
    }
    return event.at_us;
}

void replay_pump(uint64_t idle_index, uint64_t now_us)
{
    while (playing && next_pump < pump_events.size() && pump_events[next_pump].idle <= idle_index) {
        const Event& event = pump_events[next_pump++];
        if (event.at_us != now_us)
            warn_diverged(now_us);
        deliver(event.input);
    }
}

bool replay_pending()
{
    return playing && (next_inline < inline_events.size() || next_pump < pump_events.size());
}

void replay_set_pump_idle(uint64_t idle_index)
{
    pump_idle = idle_index;
}

void replay_note_early_wake(uint64_t idle_index, uint64_t at_us)
{
    if (record)
        write_event(at_us, idle_index, HostInput{HostInputKind::wake});
}

void replay_slot_begin()
{
    slot_lines = lines_written;
}

void replay_slot_end(uint64_t now_us)
{
    if (record && lines_written == slot_lines)
        write_event(now_us, 0, HostInput{HostInputKind::mark});
}
