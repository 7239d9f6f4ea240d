// The input script's parser: one command a line, turned at load into a
// timeline of timed events. Every fault stops the load with one line that
// names the file and the line, so a test or a bug report never runs half a
// script.
#include "pc/script.h"

#include <array>
#include <cstdarg>
#include <cstring>
#include <string_view>

#include "pc/keymap.h"
#include "pc/printable.h"

namespace {

constexpr uint64_t US_PER_MS = 1000;
constexpr int16_t MOUSE_MAX_X = 319;
constexpr int16_t MOUSE_MAX_Y = 199;
constexpr int16_t JOY_LIMIT = 1000;
constexpr size_t SCRIPT_NAME_CHARS = 512;
constexpr size_t QUOTE_CHARS = 40;  // how much of an offending word a message repeats

// constinit: its events' input has default member values, and without it
// the whole array (200 000 events, 8 MB) would be written at start-up, all
// of it resident in every run; as a constant it stays untouched zero pages
// until a script fills them.
constinit std::array<ScriptEvent, SCRIPT_MAX_EVENTS> events{};
uint32_t event_count = 0;
std::array<char, SCRIPT_TEXT_BYTES> text_pool;
uint32_t text_used = 0;
std::array<char, SCRIPT_NAME_CHARS> name_buffer{};  // escaped for messages
uint64_t bytes_read = 0;

// The parse in progress: the line being read and the time it has reached.
std::array<char, SCRIPT_MAX_LINE_CHARS + 2> line_buffer;
uint32_t line_number = 0;
uint64_t cursor_us = 0;
uint64_t length_us = 0;

[[gnu::format(printf, 1, 2)]] bool fail(const char* format, ...)
{
    std::fprintf(stderr, "dorvane: %s:%u: ", name_buffer.data(), line_number);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    return false;
}

// A word of the line, quoted in a message (at most QUOTE_CHARS of it), its
// control characters escaped.
struct Quoted {
    std::array<char, QUOTE_CHARS + 4> text{};
    explicit Quoted(std::string_view word) { printable_copy(word, text.data(), text.size()); }
    const char* c_str() const { return text.data(); }
};

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view skip_spaces(std::string_view s)
{
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view trim_end(std::string_view s)
{
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    return s;
}

// Takes the next word off the front of rest.
std::string_view next_word(std::string_view& rest)
{
    rest = skip_spaces(rest);
    size_t n = 0;
    while (n < rest.size() && !is_space(rest[n]))
        ++n;
    const std::string_view word = rest.substr(0, n);
    rest.remove_prefix(n);
    return word;
}

bool push(const ScriptEvent& event)
{
    if (event_count >= SCRIPT_MAX_EVENTS)
        return fail("the script holds more than %u events", SCRIPT_MAX_EVENTS);
    events[event_count] = event;
    events[event_count].line = line_number;
    ++event_count;
    return true;
}

ScriptEvent at(uint64_t offset_us, ScriptAction action)
{
    ScriptEvent event{};
    event.offset_us = offset_us;
    event.action = action;
    return event;
}

ScriptEvent input_at(uint64_t offset_us, const HostInput& input)
{
    ScriptEvent event = at(offset_us, ScriptAction::input);
    event.input = input;
    return event;
}

// A decimal integer in [min, max], the whole word. `what` names it in messages.
bool parse_integer(std::string_view word, long min, long max, const char* what, long& value)
{
    constexpr size_t MAX_DIGITS = 18;  // beyond every range here, and within a long
    if (word.empty())
        return fail("%s is missing", what);
    const bool negative = word.front() == '-';
    const std::string_view digits = word.substr(negative ? 1 : 0);
    bool numeric = !digits.empty();
    for (const char c : digits)
        numeric = numeric && c >= '0' && c <= '9';
    if (!numeric)
        return fail("%s must be a number, not '%s'", what, Quoted(word).c_str());
    long parsed = 0;
    const bool huge = digits.size() > MAX_DIGITS;
    for (size_t i = 0; !huge && i < digits.size(); ++i)
        parsed = parsed * 10 + (digits[i] - '0');
    if (negative)
        parsed = -parsed;
    if (huge || parsed < min || parsed > max)
        return fail("%s must be %ld to %ld, not '%s'", what, min, max, Quoted(word).c_str());
    value = parsed;
    return true;
}

bool expect_end(std::string_view rest, const char* command)
{
    rest = skip_spaces(rest);
    if (rest.empty())
        return true;
    return fail("unexpected '%s' after %s", Quoted(trim_end(rest)).c_str(), command);
}

bool store_text(std::string_view text, uint32_t& offset)
{
    if (text.size() + 1 > SCRIPT_TEXT_BYTES - text_used)
        return fail("the script's file names take more than %u bytes", SCRIPT_TEXT_BYTES);
    offset = text_used;
    std::memcpy(text_pool.data() + text_used, text.data(), text.size());
    text_pool[text_used + text.size()] = '\0';
    text_used += static_cast<uint32_t>(text.size() + 1);
    return true;
}

// Press, hold, release, and let the after-time pass: `key` and each character of `type`.
bool push_key(const KeyStroke& stroke, bool delivers)
{
    if (delivers) {
        const ScriptEvent down =
            input_at(cursor_us, {HostInputKind::key_down, stroke.key_id, stroke.ascii, stroke.scan});
        const ScriptEvent up =
            input_at(cursor_us + SCRIPT_KEY_HOLD_MS * US_PER_MS, {HostInputKind::key_up, stroke.key_id});
        if (!push(down) || !push(up))
            return false;
    }
    cursor_us += (SCRIPT_KEY_HOLD_MS + SCRIPT_KEY_AFTER_MS) * US_PER_MS;
    return true;
}

bool parse_button(std::string_view& rest, int16_t& button)
{
    const std::string_view word = next_word(rest);
    if (word == "left")
        button = 0;
    else if (word == "right")
        button = 1;
    else if (word == "middle")
        button = 2;
    else if (word.empty())
        return fail("a mouse button is missing (left, right or middle)");
    else
        return fail("unknown mouse button '%s' (left, right or middle)", Quoted(word).c_str());
    return true;
}

bool mouse_button(int16_t button, bool down, uint64_t offset_us)
{
    return push(input_at(offset_us, {HostInputKind::mouse_button, 0, 0, 0, button, down ? 1 : 0}));
}

bool parse_line(std::string_view line)
{
    std::string_view rest = skip_spaces(line);
    if (rest.empty() || rest.front() == '#')
        return true;
    const std::string_view command = next_word(rest);

    if (command == "wait") {
        long ms = 0;
        if (!parse_integer(next_word(rest), 0, SCRIPT_MAX_WAIT_MS, "wait's milliseconds", ms) ||
            !expect_end(rest, "wait"))
            return false;
        cursor_us += static_cast<uint64_t>(ms) * US_PER_MS;
        return true;
    }
    if (command == "key") {
        const std::string_view name = next_word(rest);
        if (name.empty())
            return fail("key needs a key name");
        KeyStroke stroke;
        bool delivers = true;
        if (!keymap_from_name(name, stroke, delivers))
            return fail("unknown key '%s'", Quoted(name).c_str());
        return expect_end(rest, "the key name") && push_key(stroke, delivers);
    }
    if (command == "type") {
        // The rest of the line after one separating blank, spaces included.
        const std::string_view text = rest.empty() ? rest : rest.substr(1);
        if (text.empty())
            return fail("type needs text");
        for (const char c : text) {
            KeyStroke stroke;
            if (!keymap_from_char(c, stroke))
                return fail("type cannot type the character 0x%02X", static_cast<unsigned char>(c));
            if (!push_key(stroke, true))
                return false;
        }
        return true;
    }
    if (command == "mouse") {
        long x = 0, y = 0;
        if (!parse_integer(next_word(rest), 0, MOUSE_MAX_X, "mouse x", x) ||
            !parse_integer(next_word(rest), 0, MOUSE_MAX_Y, "mouse y", y) || !expect_end(rest, "mouse"))
            return false;
        return push(input_at(cursor_us, {HostInputKind::mouse_position, 0, 0, 0, static_cast<int32_t>(x),
                                         static_cast<int32_t>(y)}));
    }
    if (command == "press" || command == "release" || command == "click") {
        int16_t button = 0;
        if (!parse_button(rest, button) || !expect_end(rest, "the mouse button"))
            return false;
        if (command != "click")
            return mouse_button(button, command == "press", cursor_us);
        if (!mouse_button(button, true, cursor_us) ||
            !mouse_button(button, false, cursor_us + SCRIPT_CLICK_HOLD_MS * US_PER_MS))
            return false;
        cursor_us += (SCRIPT_CLICK_HOLD_MS + SCRIPT_CLICK_AFTER_MS) * US_PER_MS;
        return true;
    }
    if (command == "joy") {
        long x = 0, y = 0;
        if (!parse_integer(next_word(rest), -JOY_LIMIT, JOY_LIMIT, "joy x", x) ||
            !parse_integer(next_word(rest), -JOY_LIMIT, JOY_LIMIT, "joy y", y) || !expect_end(rest, "joy"))
            return false;
        return push(input_at(cursor_us, {HostInputKind::joy_stick, 0, 0, 0, static_cast<int32_t>(x),
                                         static_cast<int32_t>(y)}));
    }
    if (command == "joybutton") {
        long button = 0;
        if (!parse_integer(next_word(rest), 1, 2, "joybutton's button", button))
            return false;
        const std::string_view state = next_word(rest);
        if (state != "down" && state != "up") {
            if (state.empty())
                return fail("joybutton needs down or up");
            return fail("joybutton needs down or up, not '%s'", Quoted(state).c_str());
        }
        if (!expect_end(rest, "joybutton"))
            return false;
        return push(input_at(cursor_us, {HostInputKind::joy_button, 0, 0, 0, static_cast<int32_t>(button),
                                         state == "down" ? 1 : 0}));
    }
    if (command == "shot" || command == "state") {
        // The file is the rest of the line, so a name may hold spaces.
        const std::string_view file = trim_end(skip_spaces(rest));
        if (file.empty())
            return fail("%s needs a file name", command == "shot" ? "shot" : "state");
        ScriptEvent event = at(cursor_us, command == "shot" ? ScriptAction::shot : ScriptAction::state);
        return store_text(file, event.text) && push(event);
    }
    if (command == "quit")
        return expect_end(rest, "quit") && push(input_at(cursor_us, {HostInputKind::close}));
    return fail("unknown command '%s'", Quoted(command).c_str());
}

// Reads one line into line_buffer without its end (LF or CR LF). Returns
// false at the end of the file; `bad` is set on a line too long or holding a NUL.
bool read_line(std::FILE* in, std::string_view& line, bool& bad)
{
    size_t n = 0;
    int c = std::getc(in);
    if (c == EOF)
        return false;
    ++line_number;
    bool too_long = false, nul = false;
    // Every byte counts, line ends included: a file of empty lines ends too.
    bool too_big = ++bytes_read > SCRIPT_MAX_FILE_BYTES;
    while (c != EOF && c != '\n' && !too_big) {
        if (c == '\0')
            nul = true;
        if (n < SCRIPT_MAX_LINE_CHARS + 1)
            line_buffer[n++] = static_cast<char>(c);
        else
            too_long = true;
        c = std::getc(in);
        too_big = c != EOF && ++bytes_read > SCRIPT_MAX_FILE_BYTES;
    }
    if (n > 0 && line_buffer[n - 1] == '\r')
        --n;
    if (n > SCRIPT_MAX_LINE_CHARS)
        too_long = true;
    bad = false;
    if (too_big)
        bad = !fail("the script is longer than %llu bytes", static_cast<unsigned long long>(SCRIPT_MAX_FILE_BYTES));
    else if (too_long)
        bad = !fail("the line is longer than %u characters", SCRIPT_MAX_LINE_CHARS);
    else if (nul)
        bad = !fail("the line holds a NUL byte: not a text file");
    line = std::string_view(line_buffer.data(), n);
    return true;
}

void clear_timeline()
{
    event_count = 0;
    text_used = 0;
    length_us = 0;
}

}  // namespace

bool script_parse(const char* name, std::FILE* in)
{
    printable_copy(name ? name : "", name_buffer.data(), name_buffer.size());
    clear_timeline();
    line_number = 0;
    bytes_read = 0;
    cursor_us = 0;
    std::string_view line;
    bool bad = false;
    while (read_line(in, line, bad)) {
        if (bad || !parse_line(line)) {
            clear_timeline();
            return false;
        }
    }
    if (std::ferror(in)) {
        std::fprintf(stderr, "dorvane: %s: cannot read the script\n", name_buffer.data());
        clear_timeline();
        return false;
    }
    length_us = cursor_us;
    return true;
}

void script_clear() { clear_timeline(); }

uint64_t script_length_us() { return length_us; }

std::span<const ScriptEvent> script_events() { return {events.data(), event_count}; }

const char* script_text(uint32_t offset) { return offset < text_used ? text_pool.data() + offset : ""; }

const char* script_name() { return name_buffer.data(); }
