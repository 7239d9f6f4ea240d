// The console codes of the PC keyboard, for the window and the input script.
#include "pc/keymap.h"

#include <array>
#include <cctype>

namespace {

// A key that types a character: its two faces on the US layout, the
// physical key and the PC scan code that the BIOS reports with it.
struct PrintableKey {
    // Lower or unshifted face; keymap_translate compares SDL's key symbol with this one alone,
    // while keymap_from_char accepts either face.
    char base;
    char shifted;
    SDL_Scancode scancode;
    uint8_t pc_scan;
};

// No character stands on two keys here, so the first match is the only one. The size must equal
// the number of rows: a spare row would be zero-filled and match the character 0.
constexpr std::array<PrintableKey, 22> SYMBOL_KEYS{{
    {'1', '!', SDL_SCANCODE_1, 2},           {'2', '@', SDL_SCANCODE_2, 3},
    {'3', '#', SDL_SCANCODE_3, 4},           {'4', '$', SDL_SCANCODE_4, 5},
    {'5', '%', SDL_SCANCODE_5, 6},           {'6', '^', SDL_SCANCODE_6, 7},
    {'7', '&', SDL_SCANCODE_7, 8},           {'8', '*', SDL_SCANCODE_8, 9},
    {'9', '(', SDL_SCANCODE_9, 10},          {'0', ')', SDL_SCANCODE_0, 11},
    {'-', '_', SDL_SCANCODE_MINUS, 12},      {'=', '+', SDL_SCANCODE_EQUALS, 13},
    {'[', '{', SDL_SCANCODE_LEFTBRACKET, 26}, {']', '}', SDL_SCANCODE_RIGHTBRACKET, 27},
    {'\\', '|', SDL_SCANCODE_BACKSLASH, 43}, {';', ':', SDL_SCANCODE_SEMICOLON, 39},
    {'\'', '"', SDL_SCANCODE_APOSTROPHE, 40}, {'`', '~', SDL_SCANCODE_GRAVE, 41},
    {',', '<', SDL_SCANCODE_COMMA, 51},      {'.', '>', SDL_SCANCODE_PERIOD, 52},
    {'/', '?', SDL_SCANCODE_SLASH, 53},      {' ', ' ', SDL_SCANCODE_SPACE, 57},
}};

// PC scan codes of the letter keys, 'a' first (the Alt-letter codes).
constexpr std::array<uint8_t, 26> LETTER_SCAN{
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,
};

// Keys delivered the same whatever the modifiers (ascii 0: extended, 0 then scan).
struct NamedKey {
    std::string_view name;
    SDL_Keycode sym;
    SDL_Scancode scancode;
    // Zero marks an extended key, which is then known by its scan code alone.
    uint8_t ascii;
    uint8_t scan;
};

constexpr uint8_t ENTER = 13, BACKSPACE = 8, ESCAPE = 27, TAB = 9, SPACE = 32;

// Searched by name for the script and by sym for the window, so one row serves both. The scan
// codes of F11 and F12 do not follow on from F10's 68, so they can't be computed from the key's
// number.
constexpr std::array<NamedKey, 27> NAMED_KEYS{{
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, ENTER, 28},
    {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, BACKSPACE, 14},
    {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, ESCAPE, 1},
    {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, TAB, 15},
    {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, SPACE, 57},
    {"F1", SDLK_F1, SDL_SCANCODE_F1, 0, 59},
    {"F2", SDLK_F2, SDL_SCANCODE_F2, 0, 60},
    {"F3", SDLK_F3, SDL_SCANCODE_F3, 0, 61},
    {"F4", SDLK_F4, SDL_SCANCODE_F4, 0, 62},
    {"F5", SDLK_F5, SDL_SCANCODE_F5, 0, 63},
    {"F6", SDLK_F6, SDL_SCANCODE_F6, 0, 64},
    {"F7", SDLK_F7, SDL_SCANCODE_F7, 0, 65},
    {"F8", SDLK_F8, SDL_SCANCODE_F8, 0, 66},
    {"F9", SDLK_F9, SDL_SCANCODE_F9, 0, 67},
    {"F10", SDLK_F10, SDL_SCANCODE_F10, 0, 68},
    {"F11", SDLK_F11, SDL_SCANCODE_F11, 0, 133},
    {"F12", SDLK_F12, SDL_SCANCODE_F12, 0, 134},
    {"Up", SDLK_UP, SDL_SCANCODE_UP, 0, 72},
    {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, 0, 80},
    {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, 0, 75},
    {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, 77},
    {"Home", SDLK_HOME, SDL_SCANCODE_HOME, 0, 71},
    {"End", SDLK_END, SDL_SCANCODE_END, 0, 79},
    {"PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, 73},
    {"PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, 81},
    {"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, 0, 82},
    {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, 0, 83},
}};

// The numeric keypad: a digit with Num Lock (Shift inverts it), otherwise the
// cursor key printed beside it (nav_scan 0: none, the 5 key). The operator
// keys type their character either way.
struct KeypadKey {
    SDL_Keycode sym;
    uint8_t ascii;
    // For the operator keys this is simply their scan code, whatever Num Lock says.
    uint8_t digit_scan;
    uint8_t nav_scan;
};

// Both scan codes agree in each row but the 5 key's, so Num Lock mostly changes just the ascii
// byte: 7 gives '7' with 71, or 0 with 71 as Home.
constexpr std::array<KeypadKey, 11> KEYPAD_NUMBERS{{
    {SDLK_KP_7, '7', 71, 71}, {SDLK_KP_8, '8', 72, 72}, {SDLK_KP_9, '9', 73, 73},
    {SDLK_KP_4, '4', 75, 75}, {SDLK_KP_5, '5', 76, 0},  {SDLK_KP_6, '6', 77, 77},
    {SDLK_KP_1, '1', 79, 79}, {SDLK_KP_2, '2', 80, 80}, {SDLK_KP_3, '3', 81, 81},
    {SDLK_KP_0, '0', 82, 82}, {SDLK_KP_PERIOD, '.', 83, 83},
}};

constexpr std::array<KeypadKey, 5> KEYPAD_OPERATORS{{
    {SDLK_KP_DIVIDE, '/', 53, 0}, {SDLK_KP_MULTIPLY, '*', 55, 0}, {SDLK_KP_MINUS, '-', 74, 0},
    {SDLK_KP_PLUS, '+', 78, 0},   {SDLK_KP_ENTER, ENTER, 28, 0},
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

// Plain ASCII ranges, independent of the locale: letter_stroke indexes a 26-entry table with the
// result, so an accented letter must not pass.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

KeyStroke letter_stroke(char letter, uint8_t ascii)
{
    // The letter must have passed is_letter, or the index leaves LETTER_SCAN. Either case finds
    // the same key: 'C' gives index 2, the scancode SDL_SCANCODE_A + 2 and scan code 46. The ascii
    // byte is the caller's choice.
    const int index = lower(letter) - 'a';
    return {static_cast<uint16_t>(SDL_SCANCODE_A + index), ascii, LETTER_SCAN[static_cast<size_t>(index)]};
}

KeyStroke alt_letter(char letter) { return letter_stroke(letter, 0); }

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
        // Either face leads to the same physical key, but the ascii byte stays the character asked
        // for: '!' gives 33 with scan code 2, just as '1' gives 49 with 2.
        if (key.base == c || key.shifted == c) {
            out = {static_cast<uint16_t>(key.scancode), static_cast<uint8_t>(c), key.pc_scan};
            return true;
        }
    }
    return false;
}

bool keymap_from_name(std::string_view name, KeyStroke& out, bool& delivers)
{
    // Set before any return, so it is true even when the name turns out to be unknown.
    delivers = true;
    // A single character keeps its case, so "p" and "P" give different ascii bytes.
    if (name.size() == 1)
        return keymap_from_char(name[0], out);
    for (const NamedKey& key : NAMED_KEYS) {
        if (equal_ignoring_case(name, key.name)) {
            out = {static_cast<uint16_t>(key.scancode), key.ascii, key.scan};
            return true;
        }
    }
    if (equal_ignoring_case(name, "Ctrl-Break")) {
        out = {static_cast<uint16_t>(SDL_SCANCODE_PAUSE), CTRL_BREAK_ASCII, 0};
        delivers = false;
        return true;
    }
    // The exact length leaves room for one character after the dash, so "Alt-F1" is refused here.
    const bool alt = name.size() == 5 && equal_ignoring_case(name.substr(0, 4), "Alt-");
    const bool ctrl = name.size() == 6 && equal_ignoring_case(name.substr(0, 5), "Ctrl-");
    // The length tests come first, so back() is never called on an empty name.
    if ((alt || ctrl) && is_letter(name.back())) {
        out = alt ? alt_letter(name.back()) : ctrl_letter(name.back());
        return true;
    }
    return false;
}

// The tables are tried in order, and the first that knows the key decides. Space is therefore
// settled as a named key and gives 32 even with Alt or Ctrl held. On false, out is left unchanged.
bool keymap_translate(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod, KeyStroke& out)
{
    // Taken from the pressed key, not from the tables, which assume US positions.
    const uint16_t key_id = static_cast<uint16_t>(scancode);
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool caps = (mod & KMOD_CAPS) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool alt = (mod & KMOD_ALT) != 0;

    for (const NamedKey& key : NAMED_KEYS) {
        if (key.sym == sym) {
            out = {key_id, key.ascii, key.scan};
            return true;
        }
    }
    for (const KeypadKey& key : KEYPAD_NUMBERS) {
        if (key.sym != sym)
            continue;
        // Num Lock and Shift cancel out: digits come with exactly one of them, cursor keys with
        // both or neither.
        const bool digits = ((mod & KMOD_NUM) != 0) != shift;
        if (digits) {
            out = {key_id, key.ascii, key.digit_scan};
            return true;
        }
        if (key.nav_scan == 0)
            return false;
        out = {key_id, 0, key.nav_scan};
        return true;
    }
    for (const KeypadKey& key : KEYPAD_OPERATORS) {
        if (key.sym == sym) {
            out = {key_id, key.ascii, key.digit_scan};
            return true;
        }
    }

    // Printable keys: SDL names them by their unshifted character on the
    // active layout; the shifted face is the US one.
    if (sym < ' ' || sym > '~')
        return false;
    const char base = static_cast<char>(sym);
    if (is_letter(base)) {
        // Alt is tested first, so Alt and Ctrl together count as Alt.
        if (alt) {
            out = alt_letter(base);
        } else if (ctrl) {
            out = ctrl_letter(base);
        } else {
            // Shift undoes Caps Lock: with both active the letter is lower case. Symbols below
            // look at Shift alone.
            const bool upper = shift != caps;
            const char c = upper ? static_cast<char>(lower(base) - 'a' + 'A') : lower(base);
            out = letter_stroke(c, static_cast<uint8_t>(c));
        }
        // letter_stroke filled in the US position of the letter. On a layout where 'a' sits on the
        // US Q key, key_id must name that Q key, while the scan code remains 30, the one for 'a'.
        out.key_id = key_id;
        return true;
    }
    if (alt || ctrl)
        return false;
    for (const PrintableKey& key : SYMBOL_KEYS) {
        // Only the unshifted face is compared, so a layout that reports '!' as a key of its own
        // finds no row and the result is false.
        if (key.base == base) {
            const char c = shift ? key.shifted : key.base;
            out = {key_id, static_cast<uint8_t>(c), key.pc_scan};
            return true;
        }
    }
    return false;
}
