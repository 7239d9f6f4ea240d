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
#include "pc/text_lines.h"

namespace {

constexpr uint64_t US_PER_MS = 1000;
constexpr int16_t MOUSE_MAX_X = 319;
constexpr int16_t MOUSE_MAX_Y = 199;
constexpr int16_t JOY_LIMIT = 1000;
constexpr size_t SCRIPT_NAME_CHARS = 512;
constexpr size_t QUOTE_CHARS = 40;  // how much of an offending word a message repeats

struct Script {
    // The timeline: its events, the file names they take, its length.
    std::array<ScriptEvent, SCRIPT_MAX_EVENTS> events{};
    uint32_t event_count = 0;
    std::array<char, SCRIPT_TEXT_BYTES> text_pool{};
    uint32_t text_used = 0;
    uint64_t length_us = 0;
    std::array<char, SCRIPT_NAME_CHARS> name{};  // escaped for messages

    // The parse in progress: the line being read and the time it has reached.
    std::array<char, SCRIPT_MAX_LINE_CHARS + 2> line_buffer{};
    uint32_t line_number = 0;
    uint64_t cursor_us = 0;
};

// constinit: its events' input has default member values, and without it
// the whole timeline (200 000 events, 8 MB) would be written at start-up,
// all of it resident in every run; as a constant it stays untouched zero
// pages until a script fills them. For the same reason it is never reset by
// assigning a new one: the parse resets what it uses.
constinit Script script{};

[[gnu::format(printf, 1, 2)]] bool fail(const char* format, ...)
{
    std::fprintf(stderr, "dorvane: %s:%u: ", script.name.data(), script.line_number);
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

std::string_view trim_end(std::string_view s)
{
    while (!s.empty() && text_is_blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool push(const ScriptEvent& event)
{
    if (script.event_count >= SCRIPT_MAX_EVENTS)
        return fail("the script holds more than %u events", SCRIPT_MAX_EVENTS);
    script.events[script.event_count] = event;
    script.events[script.event_count].line = script.line_number;
    ++script.event_count;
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
    int64_t parsed = 0;
    switch (text_integer(word, min, max, parsed)) {
    case TextNumber::ok:
        value = static_cast<long>(parsed);
        return true;
    case TextNumber::missing:
        return fail("%s is missing", what);
    case TextNumber::not_a_number:
        return fail("%s must be a number, not '%s'", what, Quoted(word).c_str());
    case TextNumber::out_of_range:
        break;
    }
    return fail("%s must be %ld to %ld, not '%s'", what, min, max, Quoted(word).c_str());
}

bool expect_end(TextWords& words, const char* command)
{
    const std::string_view rest = words.rest();
    if (rest.empty())
        return true;
    return fail("unexpected '%s' after %s", Quoted(trim_end(rest)).c_str(), command);
}

bool store_text(std::string_view text, uint32_t& offset)
{
    if (text.size() + 1 > SCRIPT_TEXT_BYTES - script.text_used)
        return fail("the script's file names take more than %u bytes", SCRIPT_TEXT_BYTES);
    offset = script.text_used;
    std::memcpy(script.text_pool.data() + script.text_used, text.data(), text.size());
    script.text_pool[script.text_used + text.size()] = '\0';
    script.text_used += static_cast<uint32_t>(text.size() + 1);
    return true;
}

// Press, hold, release, and let the after-time pass: `key` and each character of `type`.
bool push_key(const KeyStroke& stroke, bool delivers)
{
    if (delivers) {
        const ScriptEvent down =
            input_at(script.cursor_us, {HostInputKind::key_down, stroke.key_id, stroke.ascii, stroke.scan});
        const ScriptEvent up =
            input_at(script.cursor_us + SCRIPT_KEY_HOLD_MS * US_PER_MS, {HostInputKind::key_up, stroke.key_id});
        if (!push(down) || !push(up))
            return false;
    }
    script.cursor_us += (SCRIPT_KEY_HOLD_MS + SCRIPT_KEY_AFTER_MS) * US_PER_MS;
    return true;
}

bool parse_button(TextWords& words, int16_t& button)
{
    const std::string_view word = words.word();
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
    TextWords words{line};
    if (words.at_end() || words.rest().front() == '#')
        return true;
    const std::string_view command = words.word();

    if (command == "wait") {
        long ms = 0;
        if (!parse_integer(words.word(), 0, SCRIPT_MAX_WAIT_MS, "wait's milliseconds", ms) ||
            !expect_end(words, "wait"))
            return false;
        script.cursor_us += static_cast<uint64_t>(ms) * US_PER_MS;
        return true;
    }
    if (command == "key") {
        const std::string_view name = words.word();
        if (name.empty())
            return fail("key needs a key name");
        KeyStroke stroke;
        bool delivers = true;
        if (!keymap_from_name(name, stroke, delivers))
            return fail("unknown key '%s'", Quoted(name).c_str());
        return expect_end(words, "the key name") && push_key(stroke, delivers);
    }
    if (command == "type") {
        // The rest of the line after one separating blank, spaces included.
        const std::string_view rest = words.left;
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
        if (!parse_integer(words.word(), 0, MOUSE_MAX_X, "mouse x", x) ||
            !parse_integer(words.word(), 0, MOUSE_MAX_Y, "mouse y", y) || !expect_end(words, "mouse"))
            return false;
        return push(
            input_at(script.cursor_us,
                     {HostInputKind::mouse_position, 0, 0, 0, static_cast<int32_t>(x), static_cast<int32_t>(y)}));
    }
    if (command == "press" || command == "release" || command == "click") {
        int16_t button = 0;
        if (!parse_button(words, button) || !expect_end(words, "the mouse button"))
            return false;
        if (command != "click")
            return mouse_button(button, command == "press", script.cursor_us);
        if (!mouse_button(button, true, script.cursor_us) ||
            !mouse_button(button, false, script.cursor_us + SCRIPT_CLICK_HOLD_MS * US_PER_MS))
            return false;
        script.cursor_us += (SCRIPT_CLICK_HOLD_MS + SCRIPT_CLICK_AFTER_MS) * US_PER_MS;
        return true;
    }
    if (command == "joy") {
        long x = 0, y = 0;
        if (!parse_integer(words.word(), -JOY_LIMIT, JOY_LIMIT, "joy x", x) ||
            !parse_integer(words.word(), -JOY_LIMIT, JOY_LIMIT, "joy y", y) || !expect_end(words, "joy"))
            return false;
        return push(input_at(script.cursor_us,
                             {HostInputKind::joy_stick, 0, 0, 0, static_cast<int32_t>(x), static_cast<int32_t>(y)}));
    }
    if (command == "joybutton") {
        long button = 0;
        if (!parse_integer(words.word(), 1, 2, "joybutton's button", button))
            return false;
        const std::string_view state = words.word();
        if (state != "down" && state != "up") {
            if (state.empty())
                return fail("joybutton needs down or up");
            return fail("joybutton needs down or up, not '%s'", Quoted(state).c_str());
        }
        if (!expect_end(words, "joybutton"))
            return false;
        return push(
            input_at(script.cursor_us,
                     {HostInputKind::joy_button, 0, 0, 0, static_cast<int32_t>(button), state == "down" ? 1 : 0}));
    }
    if (command == "shot" || command == "state") {
        // The file is the rest of the line, so a name may hold spaces.
        const std::string_view file = trim_end(words.rest());
        if (file.empty())
            return fail("%s needs a file name", command == "shot" ? "shot" : "state");
        ScriptEvent event = at(script.cursor_us, command == "shot" ? ScriptAction::shot : ScriptAction::state);
        return store_text(file, event.text) && push(event);
    }
    if (command == "quit")
        return expect_end(words, "quit") && push(input_at(script.cursor_us, {HostInputKind::close}));
    return fail("unknown command '%s'", Quoted(command).c_str());
}

void clear_timeline()
{
    script.event_count = 0;
    script.text_used = 0;
    script.length_us = 0;
}

// One line on stderr for a line of the file that is not text of a script.
bool refuse(TextLineStatus status)
{
    switch (status) {
    case TextLineStatus::too_big:
        return fail("the script is longer than %llu bytes", static_cast<unsigned long long>(SCRIPT_MAX_FILE_BYTES));
    case TextLineStatus::too_long:
        return fail("the line is longer than %u characters", SCRIPT_MAX_LINE_CHARS);
    case TextLineStatus::nul:
        return fail("the line holds a NUL byte: not a text file");
    case TextLineStatus::read_error:
        std::fprintf(stderr, "dorvane: %s: cannot read the script\n", script.name.data());
        return false;
    case TextLineStatus::line:
    case TextLineStatus::end:
        break;
    }
    return true;
}

}  // namespace

bool script_parse(const char* name, std::FILE* in)
{
    printable_copy(name ? name : "", script.name.data(), script.name.size());
    clear_timeline();
    script.line_number = 0;
    script.cursor_us = 0;
    TextLines lines(in, script.line_buffer.data(), SCRIPT_MAX_LINE_CHARS, SCRIPT_MAX_FILE_BYTES);
    std::string_view line;
    for (;;) {
        const TextLineStatus status = lines.next(line);
        script.line_number = static_cast<uint32_t>(lines.line_number());
        if (status == TextLineStatus::end)
            break;
        if (status != TextLineStatus::line || !parse_line(line)) {
            refuse(status);
            clear_timeline();
            return false;
        }
    }
    script.length_us = script.cursor_us;
    return true;
}

void script_clear()
{
    clear_timeline();
}

uint64_t script_length_us()
{
    return script.length_us;
}

std::span<const ScriptEvent> script_events()
{
    return {script.events.data(), script.event_count};
}

const char* script_text(uint32_t offset)
{
    return offset < script.text_used ? script.text_pool.data() + offset : "";
}

const char* script_name()
{
    return script.name.data();
}
