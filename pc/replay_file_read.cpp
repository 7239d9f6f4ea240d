// Reading a replay file (pc/replay_file.h, docs/replay.md): the whole file
// at start-up, every line checked; a private copy of the highscore file it
// holds, removed at exit.
#include "pc/replay_file.h"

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

#include "pc/pc.h"
#include "pc/replay_old_keys.h"
#include "pc/safe_file.h"

namespace {

constexpr size_t HSC_MAX_BYTES = REPLAY_HSC_MAX_BYTES;
// The largest replay read: a regular file of at most 256 MiB (hours of
// play); anything else is refused before a byte is read.
constexpr uint64_t REPLAY_MAX_FILE_BYTES = 256u << 20;
constexpr size_t PROBLEM_CHARS = 160;
constexpr size_t MAX_EVENTS = 50'000'000;
constexpr size_t MAX_ARGS = 255;
constexpr size_t ARG_POOL_BYTES = 16384;
constexpr int32_t STICK_LIMIT = 1000;
constexpr int32_t PIXEL_LIMIT = 32767;

// The replay's own copy of the highscore file, removed at exit.
std::string hsc_dir;
std::string hsc_file;

std::array<char, ARG_POOL_BYTES> arg_pool{};
std::array<char*, MAX_ARGS + 2> arg_list{};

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
    int format = 0;  // the file's format number (its first line)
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


// A key: its PcKey code, or in format 1 its old number, translated.
bool key_number(Parser& p, uint16_t& key_id)
{
    int64_t value = 0;
    if (!p.number(0, 65535, value))
        return false;
    key_id = static_cast<uint16_t>(value);
    return p.format != 1 || replay_old_key(static_cast<uint32_t>(value), key_id);
}

bool parse_event(Parser& p, uint64_t at_us, uint64_t& last_us, uint64_t& last_idle,
                 std::vector<ReplayLine>& clock_lines, std::vector<ReplayLine>& pump_lines)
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
    ReplayLine line{at_us, idle};
    if (!replay_line_kind_of(name, line))
        return p.fail("unknown input kind");
    int64_t v[3] = {0, 0, 0};
    bool ok = true;
    if (line.what == ReplayLineKind::wake) {
        ok = idle != 0;
    } else if (line.what == ReplayLineKind::input) {
        switch (line.input.kind) {
        case HostInputKind::key_down:
            ok = key_number(p, line.input.key_id) && p.number(0, 255, v[1]) && p.number(0, 255, v[2]);
            line.input.ascii = static_cast<uint8_t>(v[1]);
            line.input.scan = static_cast<uint8_t>(v[2]);
            break;
        case HostInputKind::key_up:
            ok = key_number(p, line.input.key_id);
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
        case HostInputKind::close:
            break;
        }
    }
    if (!ok)
        return p.fail("bad or missing values for this kind of input");
    if (line.input.kind != HostInputKind::key_down && line.input.kind != HostInputKind::key_up) {
        line.input.a = static_cast<int32_t>(v[0]);
        line.input.b = static_cast<int32_t>(v[1]);
    }
    if (!p.at_end())
        return p.fail("more values than this kind of input takes");
    if (clock_lines.size() + pump_lines.size() >= MAX_EVENTS)
        return p.fail("too many inputs");
    (idle ? pump_lines : clock_lines).push_back(line);
    return true;
}


}  // namespace

bool replay_file_read(const char* path, const char* name, HostOptions& options,
                      std::vector<ReplayLine>& clock_lines, std::vector<ReplayLine>& pump_lines)
{
    clock_lines.clear();
    pump_lines.clear();
    Parser p{name};
    FileProblem problem;
    std::FILE* in = safe_read_open(path, REPLAY_MAX_FILE_BYTES, problem);
    if (!in) {
        char why[PROBLEM_CHARS];
        std::fprintf(stderr, "dorvane: %s: cannot open the replay: %s\n", name,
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
            if (std::strcmp(buffer, REPLAY_MAGIC) == 0) {
                p.format = REPLAY_FORMAT;
            } else if (std::strcmp(buffer, REPLAY_MAGIC_FORMAT_1) == 0) {
                p.format = 1;
            } else {
                ok = p.fail("not a replay (it must start with \"dorvane-replay 2\" or 1)");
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
            if (!(ok = parse_event(p, at_us, last_us, last_idle, clock_lines, pump_lines)))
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
        clock_lines.clear();
        pump_lines.clear();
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
    return true;
}
