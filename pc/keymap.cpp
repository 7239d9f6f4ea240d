// The console codes of the PC keyboard, for the hosts' keyboards and the input script.
#include "pc/keymap.h"

#include <array>
#include <cctype>

namespace {

// A key that types a character: its two faces on the US layout, the
// physical key and the scan code that the BIOS reports with it.
struct PrintableKey {
    char base;
    char shifted;
    PcKey key;
    uint8_t pc_scan;
};

constexpr std::array<PrintableKey, 22> SYMBOL_KEYS{{
    {'1', '!', PcKey::digit_1, 2},       {'2', '@', PcKey::digit_2, 3},        {'3', '#', PcKey::digit_3, 4},
    {'4', '$', PcKey::digit_4, 5},       {'5', '%', PcKey::digit_5, 6},        {'6', '^', PcKey::digit_6, 7},
    {'7', '&', PcKey::digit_7, 8},       {'8', '*', PcKey::digit_8, 9},        {'9', '(', PcKey::digit_9, 10},
    {'0', ')', PcKey::digit_0, 11},      {'-', '_', PcKey::minus, 12},         {'=', '+', PcKey::equals, 13},
    {'[', '{', PcKey::left_bracket, 26}, {']', '}', PcKey::right_bracket, 27}, {'\\', '|', PcKey::backslash, 43},
    {';', ':', PcKey::semicolon, 39},    {'\'', '"', PcKey::apostrophe, 40},   {'`', '~', PcKey::grave, 41},
    {',', '<', PcKey::comma, 51},        {'.', '>', PcKey::period, 52},        {'/', '?', PcKey::slash, 53},
    {' ', ' ', PcKey::space, 57},
}};

// PC scan codes of the letter keys, 'a' first (the Alt-letter codes).
constexpr std::array<uint8_t, 26> LETTER_SCAN{
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,
};

// Keys delivered the same whatever the modifiers (ascii 0: extended, 0 then scan).
struct NamedKey {
    std::string_view name;
    PcKey key;
    // Zero marks an extended key, which is then known by its scan code alone.
    uint8_t ascii;
    uint8_t scan;
};

constexpr uint8_t ENTER = 13, BACKSPACE = 8, ESCAPE = 27, TAB = 9, SPACE = 32;

constexpr std::array<NamedKey, 27> NAMED_KEYS{{
    {"Enter", PcKey::enter, ENTER, 28},
    {"Backspace", PcKey::backspace, BACKSPACE, 14},
    {"Escape", PcKey::escape, ESCAPE, 1},
    {"Tab", PcKey::tab, TAB, 15},
    {"Space", PcKey::space, SPACE, 57},
    {"F1", PcKey::f1, 0, 59},
    {"F2", PcKey::f2, 0, 60},
    {"F3", PcKey::f3, 0, 61},
    {"F4", PcKey::f4, 0, 62},
    {"F5", PcKey::f5, 0, 63},
    {"F6", PcKey::f6, 0, 64},
    {"F7", PcKey::f7, 0, 65},
    {"F8", PcKey::f8, 0, 66},
    {"F9", PcKey::f9, 0, 67},
    {"F10", PcKey::f10, 0, 68},
    {"F11", PcKey::f11, 0, 133},
    {"F12", PcKey::f12, 0, 134},
    {"Up", PcKey::up, 0, 72},
    {"Down", PcKey::down, 0, 80},
    {"Left", PcKey::left, 0, 75},
    {"Right", PcKey::right, 0, 77},
    {"Home", PcKey::home, 0, 71},
    {"End", PcKey::end, 0, 79},
    {"PgUp", PcKey::page_up, 0, 73},
    {"PgDn", PcKey::page_down, 0, 81},
    {"Insert", PcKey::insert, 0, 82},
    {"Delete", PcKey::del, 0, 83},
}};

// The numeric keypad: a digit with Num Lock (Shift inverts it), otherwise the
// cursor key printed beside it (nav_scan 0: none, the 5 key). The operator
// keys type their character either way.
struct KeypadKey {
    PcKey key;
    uint8_t ascii;
    // For the operator keys this is simply their scan code, whatever Num Lock says.
    uint8_t digit_scan;
    uint8_t nav_scan;
};

constexpr std::array<KeypadKey, 11> KEYPAD_NUMBERS{{
    {PcKey::keypad_7, '7', 71, 71},
    {PcKey::keypad_8, '8', 72, 72},
    {PcKey::keypad_9, '9', 73, 73},
    {PcKey::keypad_4, '4', 75, 75},
    {PcKey::keypad_5, '5', 76, 0},
    {PcKey::keypad_6, '6', 77, 77},
    {PcKey::keypad_1, '1', 79, 79},
    {PcKey::keypad_2, '2', 80, 80},
    {PcKey::keypad_3, '3', 81, 81},
    {PcKey::keypad_0, '0', 82, 82},
    {PcKey::keypad_period, '.', 83, 83},
}};

constexpr std::array<KeypadKey, 5> KEYPAD_OPERATORS{{
    {PcKey::keypad_divide, '/', 53, 0},
    {PcKey::keypad_multiply, '*', 55, 0},
    {PcKey::keypad_minus, '-', 74, 0},
    {PcKey::keypad_plus, '+', 78, 0},
    {PcKey::keypad_enter, ENTER, 28, 0},
}};

constexpr uint8_t CTRL_BREAK_ASCII = 0;
constexpr uint8_t CONTROL_CODE_MASK = 0x1F;  // Ctrl with a letter: A = 1 ... Z = 26

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The casts matter because std::tolower is undefined for a negative char.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

KeyStroke letter_stroke(char letter, uint8_t ascii)
{
    const int index = lower(letter) - 'a';
    return {LETTER_SCAN[static_cast<size_t>(index)], ascii, LETTER_SCAN[static_cast<size_t>(index)]};
}

KeyStroke alt_letter(char letter)
{
    return letter_stroke(letter, 0);
}

KeyStroke ctrl_letter(char letter)
{
    // The low five bits of a letter are its place in the alphabet: 'c' is 0x63, and 0x63 & 0x1F is
    // 3.
    return letter_stroke(letter, static_cast<uint8_t>(lower(letter) & CONTROL_CODE_MASK));
}

}  // namespace

bool keymap_from_char(char c, KeyStroke& out)
{
    if (is_letter(c)) {
        out = letter_stroke(c, static_cast<uint8_t>(c));
        return true;
    }
    for (const PrintableKey& key : SYMBOL_KEYS) {
        if (key.base == c || key.shifted == c) {
            out = {pc_key_code(key.key), static_cast<uint8_t>(c), key.pc_scan};
            return true;
        }
    }
    return false;
}

bool keymap_from_name(std::string_view name, KeyStroke& out, bool& delivers)
{
    delivers = true;
    if (name.size() == 1)
        return keymap_from_char(name[0], out);
    for (const NamedKey& key : NAMED_KEYS) {
        if (equal_ignoring_case(name, key.name)) {
            out = {pc_key_code(key.key), key.ascii, key.scan};
            return true;
        }
    }
    if (equal_ignoring_case(name, "Ctrl-Break")) {
        out = {pc_key_code(PcKey::pause), CTRL_BREAK_ASCII, 0};
        delivers = false;
        return true;
    }
    const bool alt = name.size() == 5 && equal_ignoring_case(name.substr(0, 4), "Alt-");
    const bool ctrl = name.size() == 6 && equal_ignoring_case(name.substr(0, 5), "Ctrl-");
    if ((alt || ctrl) && is_letter(name.back())) {
        out = alt ? alt_letter(name.back()) : ctrl_letter(name.back());
        return true;
    }
    return false;
}

bool keymap_translate(const HostKey& key, uint8_t mods, KeyStroke& out)
{
    const uint16_t key_id = key.key_id;
    const bool shift = (mods & KEY_MOD_SHIFT) != 0;
    const bool caps = (mods & KEY_MOD_CAPS_LOCK) != 0;
    const bool ctrl = (mods & KEY_MOD_CTRL) != 0;
    const bool alt = (mods & KEY_MOD_ALT) != 0;

    if (key.character == 0) {
        for (const NamedKey& named : NAMED_KEYS) {
            if (named.key == key.meaning) {
                out = {key_id, named.ascii, named.scan};
                return true;
            }
        }
        for (const KeypadKey& pad : KEYPAD_NUMBERS) {
            if (pad.key != key.meaning)
                continue;
            const bool digits = ((mods & KEY_MOD_NUM_LOCK) != 0) != shift;
            if (digits) {
                out = {key_id, pad.ascii, pad.digit_scan};
                return true;
            }
            if (pad.nav_scan == 0)
                return false;
            out = {key_id, 0, pad.nav_scan};
            return true;
        }
        for (const KeypadKey& pad : KEYPAD_OPERATORS) {
            if (pad.key == key.meaning) {
                out = {key_id, pad.ascii, pad.digit_scan};
                return true;
            }
        }
        return false;
    }

    // Printable keys: the host names them by their unshifted character on
    // the active layout; the shifted face is the US one.
    const char base = key.character;
    if (base < ' ' || base > '~')
        return false;
    if (base == ' ') {
        out = {key_id, SPACE, 57};
        return true;
    }
    if (is_letter(base)) {
        if (alt) {
            out = alt_letter(base);
        } else if (ctrl) {
            out = ctrl_letter(base);
        } else {
            const bool upper = shift != caps;
            const char c = upper ? static_cast<char>(lower(base) - 'a' + 'A') : lower(base);
            out = letter_stroke(c, static_cast<uint8_t>(c));
        }
        out.key_id = key_id;
        return true;
    }
    if (alt || ctrl)
        return false;
    for (const PrintableKey& printable : SYMBOL_KEYS) {
        if (printable.base == base) {
            const char c = shift ? printable.shifted : printable.base;
            out = {key_id, static_cast<uint8_t>(c), printable.pc_scan};
            return true;
        }
    }
    return false;
}
