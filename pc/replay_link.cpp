// The replay link (pc/replay_link.h). The binary form, before deflate:
//
//   | field                  | encoding                                              |
//   |------------------------|-------------------------------------------------------|
//   | magic                  | the bytes 'D' 'V' 'R', then the replay format (2)     |
//   | what is given          | varint: 1 bios ticks, 2 seed, 4 no mouse, 8 joystick, |
//   |                        | 16 a highscore file, 32 the build                     |
//   | the build              | when given: version and course fingerprint, each a    |
//   |                        | varint length and the characters                      |
//   | bios ticks, seed       | varints, each only when given                         |
//   | far heap               | varint, bytes                                         |
//   | game arguments         | varint count; each: varint length, the bytes          |
//   | highscore file         | when given: varint length, the bytes                  |
//   | lines                  | varint count; each line:                              |
//   |   kind and origin      | varint: kind (the order of KINDS) x 2, + 1 if pumped  |
//   |   time                 | varint: microseconds since the line before            |
//   |   idle                 | pumped only: varint, since the pumped line before     |
//   |   values               | key: varint id, then ascii and scan as bytes;         |
//   |                        | position and stick: zigzag varints of the difference  |
//   |                        | to the last of their kind; motion: zigzag varints;    |
//   |                        | buttons: varint button x 2 + down; connect: varint    |
//   | check                  | CRC-32 (of zip and PNG) of all bytes before, 4 bytes, |
//   |                        | low first: deflate itself would let a damaged link    |
//   |                        | through as another game                               |
//
// Varints are unsigned LEB128 (7 bits a byte, low first); zigzag maps
// 0, -1, 1, -2 ... to 0, 1, 2, 3 ... Most lines take two to four bytes,
// and deflate takes the repetition of a game out.
#include "pc/replay_link.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/replay_deflate.h"
#include "pc/replay_events.h"
#include "pc/replay_file.h"

namespace {

constexpr uint8_t MAGIC[] = {'D', 'V', 'R', static_cast<uint8_t>(REPLAY_FORMAT)};
// The largest binary form a link may inflate to: more than the most lines
// a replay may hold take.
constexpr size_t MAX_BINARY_BYTES = 24u << 20;
constexpr size_t MAX_ARG_BYTES = 16384;
constexpr uint64_t GIVEN_BIOS_TICKS = 1, GIVEN_SEED = 2, GIVEN_NO_MOUSE = 4, GIVEN_JOYSTICK = 8, GIVEN_HSC = 16,
                   GIVEN_BUILD = 32;
constexpr size_t MAX_NAME_BYTES = 64;
constexpr const char* LINK_PREFIX = "r=";
constexpr const char* FRAGMENT = "#r=";

struct LinkKind {
    ReplayLineKind what;
    HostInputKind kind;
};
constexpr LinkKind KINDS[] = {
    {ReplayLineKind::input, HostInputKind::key_down},     {ReplayLineKind::input, HostInputKind::key_up},
    {ReplayLineKind::input, HostInputKind::mouse_motion}, {ReplayLineKind::input, HostInputKind::mouse_position},
    {ReplayLineKind::input, HostInputKind::mouse_button}, {ReplayLineKind::input, HostInputKind::joy_connect},
    {ReplayLineKind::input, HostInputKind::joy_stick},    {ReplayLineKind::input, HostInputKind::joy_button},
    {ReplayLineKind::input, HostInputKind::close},        {ReplayLineKind::wake, HostInputKind::close},
    {ReplayLineKind::mark, HostInputKind::close},
};

size_t kind_index(const ReplayLine& line)
{
    for (size_t i = 0; i < std::size(KINDS); ++i)
        if (KINDS[i].what == line.what && (line.what != ReplayLineKind::input || KINDS[i].kind == line.input.kind))
            return i;
    return 0;
}

uint32_t crc32_of(const uint8_t* bytes, size_t n)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

uint64_t zigzag(int64_t v)
{
    return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
int64_t unzigzag(uint64_t v)
{
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

// ---- bytes ----------------------------------------------------------------------

struct Writer {
    std::vector<uint8_t> bytes;
    void varint(uint64_t v)
    {
        while (v >= 0x80) {
            bytes.push_back(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        bytes.push_back(static_cast<uint8_t>(v));
    }
    void byte(uint8_t b) { bytes.push_back(b); }
    void raw(const void* data, size_t n)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
};

struct Reader {
    const uint8_t* at;
    const uint8_t* end;
    bool ok = true;
    uint64_t varint()
    {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= end) {
                ok = false;
                return 0;
            }
            const uint8_t b = *at++;
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
        ok = false;
        return 0;
    }
    uint8_t byte()
    {
        if (at >= end) {
            ok = false;
            return 0;
        }
        return *at++;
    }
    const uint8_t* take(uint64_t n)
    {
        if (!ok || n > static_cast<uint64_t>(end - at)) {
            ok = false;
            return nullptr;
        }
        const uint8_t* start = at;
        at += n;
        return start;
    }
};

// ---- base64url and deflate ------------------------------------------------------

constexpr char BASE64URL[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string base64url(const std::vector<uint8_t>& bytes)
{
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = static_cast<uint32_t>(bytes[i]) << 16 |
            (i + 1 < bytes.size() ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0) |
            (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        const size_t chars = i + 2 < bytes.size() ? 4 : i + 1 < bytes.size() ? 3 : 2;
        for (size_t c = 0; c < chars; ++c)
            text.push_back(BASE64URL[(n >> (18 - 6 * c)) & 0x3F]);
    }
    return text;
}

bool from_base64url(std::string_view text, std::vector<uint8_t>& bytes)
{
    if (text.size() % 4 == 1)
        return false;
    uint32_t bits = 0;
    int held = 0;
    for (const char c : text) {
        const char* found = c ? std::strchr(BASE64URL, c) : nullptr;
        if (!found)
            return false;
        bits = bits << 6 | static_cast<uint32_t>(found - BASE64URL);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back(static_cast<uint8_t>(bits >> held));
        }
    }
    return true;
}

// ---- the binary form ------------------------------------------------------------

void encode(const HostOptions& options, const std::vector<uint8_t>* hsc, const ReplayEvents& clock_lines,
            const ReplayEvents& pump_lines, Writer& w)
{
    w.raw(MAGIC, sizeof MAGIC);
    const uint64_t given = (options.bios_ticks_given ? GIVEN_BIOS_TICKS : 0) | (options.seed_given ? GIVEN_SEED : 0) |
        (options.no_mouse ? GIVEN_NO_MOUSE : 0) | (options.joystick ? GIVEN_JOYSTICK : 0) | (hsc ? GIVEN_HSC : 0) |
        (options.replay_version ? GIVEN_BUILD : 0);
    w.varint(given);
    if (options.replay_version) {
        for (const char* name : {options.replay_version, options.replay_fingerprint}) {
            w.varint(std::strlen(name));
            w.raw(name, std::strlen(name));
        }
    }
    if (options.bios_ticks_given)
        w.varint(options.bios_ticks);
    if (options.seed_given)
        w.varint(options.seed);
    w.varint(options.far_heap_bytes);
    const int args = options.game_argc > 1 ? options.game_argc - 1 : 0;
    w.varint(static_cast<uint64_t>(args));
    for (int i = 1; i <= args; ++i) {
        const size_t n = std::strlen(options.game_argv[i]);
        w.varint(n);
        w.raw(options.game_argv[i], n);
    }
    if (hsc) {
        w.varint(hsc->size());
        w.raw(hsc->data(), hsc->size());
    }
    w.varint(clock_lines.size() + pump_lines.size());
    uint64_t last_us = 0, last_idle = 0;
    int64_t position_x = 0, position_y = 0, stick_x = 0, stick_y = 0;
    // The two lists again in the order of time (the clock's first at a tie),
    // as the reader wants them.
    for (size_t c = 0, p = 0; c < clock_lines.size() || p < pump_lines.size();) {
        const bool pumped =
            c == clock_lines.size() || (p < pump_lines.size() && pump_lines.at(p).at_us < clock_lines.at(c).at_us);
        const ReplayLine line = pumped ? pump_lines.at(p++) : clock_lines.at(c++);
        w.varint(kind_index(line) * 2 + (pumped ? 1 : 0));
        w.varint(line.at_us - last_us);
        last_us = line.at_us;
        if (pumped) {
            w.varint(line.idle - last_idle);
            last_idle = line.idle;
        }
        if (line.what != ReplayLineKind::input)
            continue;
        const HostInput& in = line.input;
        switch (in.kind) {
        case HostInputKind::key_down:
            w.varint(in.key_id);
            w.byte(in.ascii);
            w.byte(in.scan);
            break;
        case HostInputKind::key_up:
            w.varint(in.key_id);
            break;
        case HostInputKind::mouse_motion:
            w.varint(zigzag(in.a));
            w.varint(zigzag(in.b));
            break;
        case HostInputKind::mouse_position:
            w.varint(zigzag(in.a - position_x));
            w.varint(zigzag(in.b - position_y));
            position_x = in.a;
            position_y = in.b;
            break;
        case HostInputKind::joy_stick:
            w.varint(zigzag(in.a - stick_x));
            w.varint(zigzag(in.b - stick_y));
            stick_x = in.a;
            stick_y = in.b;
            break;
        case HostInputKind::mouse_button:
        case HostInputKind::joy_button:
            w.varint(static_cast<uint64_t>(in.a) * 2 + static_cast<uint64_t>(in.b));
            break;
        case HostInputKind::joy_connect:
            w.varint(static_cast<uint64_t>(in.a));
            break;
        case HostInputKind::close:
            break;
        }
    }
}

// Values beyond these are not ours; within them the reader checks each kind's range.
constexpr int64_t VALUE_LIMIT = 1 << 20;

// A value given as a difference to `last`, which it becomes. `last` is
// within the limit, so a difference within twice the limit cannot overflow
// the sum; a larger one is not ours.
bool step(Reader& r, int64_t& last, int32_t& value)
{
    const int64_t delta = unzigzag(r.varint());
    if (delta < -2 * VALUE_LIMIT || delta > 2 * VALUE_LIMIT)
        return false;
    const int64_t next = last + delta;
    if (next < -VALUE_LIMIT || next > VALUE_LIMIT)
        return false;
    last = next;
    value = static_cast<int32_t>(next);
    return true;
}

// The binary form as the text form of a replay, for the reader to check.
bool decode(Reader& r, std::FILE* out)
{
    const uint8_t* magic = r.take(sizeof MAGIC);
    if (!magic || std::memcmp(magic, MAGIC, sizeof MAGIC) != 0)
        return false;
    std::fprintf(out, "%s\n", REPLAY_MAGIC);
    const uint64_t given = r.varint();
    if (given & GIVEN_BUILD) {
        std::fputs("version", out);
        for (int i = 0; i < 2; ++i) {
            const uint64_t n = r.varint();
            const uint8_t* name = n <= MAX_NAME_BYTES ? r.take(n) : nullptr;
            if (!name)
                return false;
            replay_file_write_arg(out, reinterpret_cast<const char*>(name), n);
        }
        std::fputc('\n', out);
    }
    if (given & GIVEN_BIOS_TICKS)
        std::fprintf(out, "bios-ticks %llu\n", static_cast<unsigned long long>(r.varint()));
    if (given & GIVEN_SEED)
        std::fprintf(out, "seed %llu\n", static_cast<unsigned long long>(r.varint()));
    std::fprintf(out, "far-heap %llu\n", static_cast<unsigned long long>(r.varint()));
    const uint64_t args = r.varint();
    if (args > 255)
        return false;
    std::fputs("args", out);
    for (uint64_t i = 0; i < args && r.ok; ++i) {
        const uint64_t n = r.varint();
        const uint8_t* arg = n <= MAX_ARG_BYTES ? r.take(n) : nullptr;
        if (!arg)
            return false;
        replay_file_write_arg(out, reinterpret_cast<const char*>(arg), n);
    }
    std::fputc('\n', out);
    if (given & GIVEN_NO_MOUSE)
        std::fputs("no-mouse\n", out);
    if (given & GIVEN_JOYSTICK)
        std::fputs("joystick\n", out);
    if (given & GIVEN_HSC) {
        const uint64_t n = r.varint();
        const uint8_t* hsc = n <= REPLAY_HSC_MAX_BYTES ? r.take(n) : nullptr;
        if (!hsc)
            return false;
        std::fputs("hsc file ", out);
        for (uint64_t i = 0; i < n; ++i)
            std::fprintf(out, "%02x", hsc[i]);
        std::fputc('\n', out);
    } else {
        std::fputs("hsc none\n", out);
    }
    const uint64_t lines = r.varint();
    if (lines > REPLAY_MAX_EVENTS)
        return false;
    uint64_t at_us = 0, idle = 0;
    int64_t position_x = 0, position_y = 0, stick_x = 0, stick_y = 0;
    for (uint64_t i = 0; i < lines && r.ok; ++i) {
        const uint64_t tag = r.varint();
        if (tag / 2 >= std::size(KINDS))
            return false;
        const bool pumped = tag % 2 != 0;
        const uint64_t delta_us = r.varint();
        if (delta_us > REPLAY_MAX_TIME_US - at_us)
            return false;
        at_us += delta_us;
        if (pumped) {
            const uint64_t delta_idle = r.varint();
            if (delta_idle > REPLAY_MAX_IDLE - idle)
                return false;
            idle += delta_idle;
        }
        ReplayLine line{at_us, pumped ? idle : 0, KINDS[tag / 2].what, HostInput{KINDS[tag / 2].kind}};
        HostInput& in = line.input;
        if (line.what == ReplayLineKind::input) {
            switch (in.kind) {
            case HostInputKind::key_down:
                in.key_id = static_cast<uint16_t>(r.varint());
                in.ascii = r.byte();
                in.scan = r.byte();
                break;
            case HostInputKind::key_up:
                in.key_id = static_cast<uint16_t>(r.varint());
                break;
            case HostInputKind::mouse_motion: {
                int64_t dx = 0, dy = 0;
                if (!step(r, dx, in.a) || !step(r, dy, in.b))
                    return false;
                break;
            }
            case HostInputKind::mouse_position:
                if (!step(r, position_x, in.a) || !step(r, position_y, in.b))
                    return false;
                break;
            case HostInputKind::joy_stick:
                if (!step(r, stick_x, in.a) || !step(r, stick_y, in.b))
                    return false;
                break;
            case HostInputKind::mouse_button:
            case HostInputKind::joy_button: {
                const uint64_t v = r.varint();
                if (v > VALUE_LIMIT)
                    return false;
                in.a = static_cast<int32_t>(v / 2);
                in.b = static_cast<int32_t>(v % 2);
                break;
            }
            case HostInputKind::joy_connect: {
                const uint64_t v = r.varint();
                if (v > VALUE_LIMIT)
                    return false;
                in.a = static_cast<int32_t>(v);
                break;
            }
            case HostInputKind::close:
                break;
            }
        }
        replay_file_write_line(out, line);
    }
    return r.ok && r.at == r.end;
}

}  // namespace

bool replay_link_is_link(std::string_view text)
{
    return text.find(FRAGMENT) != std::string_view::npos || text.substr(0, 2) == LINK_PREFIX;
}

bool replay_link_of_file(const char* path, const char* name, std::string& link)
{
    HostOptions options;
    ReplayEvents clock_lines, pump_lines;
    if (!replay_file_read(path, name, options, clock_lines, pump_lines))
        return false;
    std::vector<uint8_t> hsc;
    std::FILE* file = std::fopen(options.hsc_path, "rb");
    if (file) {
        uint8_t chunk[4096];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
            hsc.insert(hsc.end(), chunk, chunk + got);
        std::fclose(file);
    }
    Writer w;
    encode(options, file ? &hsc : nullptr, clock_lines, pump_lines, w);
    const uint32_t crc = crc32_of(w.bytes.data(), w.bytes.size());
    for (int shift = 0; shift < 32; shift += 8)
        w.byte(static_cast<uint8_t>(crc >> shift));
    std::vector<uint8_t> deflated;
    if (!replay_deflate(w.bytes, deflated)) {
        std::fprintf(stderr, "dorvane: %s: cannot make the link\n", name);
        return false;
    }
    link = LINK_PREFIX + base64url(deflated);
    return true;
}

bool replay_link_write_text(std::string_view link, const char* name, std::FILE* out)
{
    if (!replay_deflate_available()) {
        std::fprintf(stderr, "dorvane: %s: this build opens no replay links yet\n", name);
        return false;
    }
    const size_t fragment = link.find(FRAGMENT);
    std::string_view encoded = fragment != std::string_view::npos ? link.substr(fragment + 3) : link.substr(2);
    // A link may come with more of the address after it.
    encoded = encoded.substr(0, encoded.find('&'));
    std::vector<uint8_t> deflated, binary;
    bool ok = encoded.size() <= REPLAY_LINK_MAX_CHARS && from_base64url(encoded, deflated) &&
        replay_inflate(deflated, MAX_BINARY_BYTES, binary);
    constexpr size_t CHECK_BYTES = 4;
    ok = ok && binary.size() >= CHECK_BYTES;
    if (ok) {
        const size_t body = binary.size() - CHECK_BYTES;
        uint32_t check = 0;
        for (size_t i = 0; i < CHECK_BYTES; ++i)
            check |= static_cast<uint32_t>(binary[body + i]) << (8 * i);
        Reader r{binary.data(), binary.data() + body};
        ok = check == crc32_of(binary.data(), body) && decode(r, out);
    }
    if (!ok)
        std::fprintf(stderr, "dorvane: %s: not a replay link of this game (damaged or cut short)\n", name);
    return ok;
}
