// What a key gives the DOS console: the PC keyboard's keys by their own scan
// codes, and one table of named keys shared by the hosts' keyboards (a
// backend translates its library's key codes into these at its edge) and the
// input script (a key name such as "F1" or "Alt-X"). Pure functions; nothing
// here touches the machine.
#pragma once

#include <cstdint>
#include <string_view>

// The keys of the PC keyboard (101/102 keys and the Japanese and Brazilian
// extras), named by what the keyboard sends when the key goes down:
//
//   | code   | the keyboard sends          | keys                               |
//   |--------|-----------------------------|------------------------------------|
//   | 00nn   | nn (scan code set 1)        | the keys of the original keyboard  |
//   | E0nn   | E0 nn (the extended prefix) | grey cursor keys, right Ctrl/Alt,  |
//   |        |                             | keypad Enter and /, Windows keys   |
//   | E11D   | E1 1D 45                    | Pause                              |
//
// 0 is no key. These codes are what a recording stores, whichever host
// produced the key.
enum class PcKey : uint16_t {
    none = 0x00,
    escape = 0x01,
    digit_1 = 0x02,
    digit_2,
    digit_3,
    digit_4,
    digit_5,
    digit_6,
    digit_7,
    digit_8,
    digit_9,
    digit_0,
    minus = 0x0C,
    equals = 0x0D,
    backspace = 0x0E,
    tab = 0x0F,
    q = 0x10,
    w,
    e,
    r,
    t,
    y,
    u,
    i,
    o,
    p,
    left_bracket = 0x1A,
    right_bracket = 0x1B,
    enter = 0x1C,
    left_ctrl = 0x1D,
    a = 0x1E,
    s,
    d,
    f,
    g,
    h,
    j,
    k,
    l,
    semicolon = 0x27,
    apostrophe = 0x28,
    grave = 0x29,
    left_shift = 0x2A,
    backslash = 0x2B,
    z = 0x2C,
    x,
    c,
    v,
    b,
    n,
    m,
    comma = 0x33,
    period = 0x34,
    slash = 0x35,
    right_shift = 0x36,
    keypad_multiply = 0x37,
    left_alt = 0x38,
    space = 0x39,
    caps_lock = 0x3A,
    f1 = 0x3B,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    num_lock = 0x45,
    scroll_lock = 0x46,
    keypad_7 = 0x47,
    keypad_8 = 0x48,
    keypad_9 = 0x49,
    keypad_minus = 0x4A,
    keypad_4 = 0x4B,
    keypad_5 = 0x4C,
    keypad_6 = 0x4D,
    keypad_plus = 0x4E,
    keypad_1 = 0x4F,
    keypad_2 = 0x50,
    keypad_3 = 0x51,
    keypad_0 = 0x52,
    keypad_period = 0x53,
    sys_req = 0x54,
    iso_backslash = 0x56,  // the 102nd key, beside left Shift
    f11 = 0x57,
    f12 = 0x58,
    katakana_hiragana = 0x70,
    ro = 0x73,
    henkan = 0x79,
    muhenkan = 0x7B,
    yen = 0x7D,
    keypad_comma = 0x7E,
    keypad_enter = 0xE01C,
    right_ctrl = 0xE01D,
    keypad_divide = 0xE035,
    print_screen = 0xE037,
    right_alt = 0xE038,
    home = 0xE047,
    up = 0xE048,
    page_up = 0xE049,
    left = 0xE04B,
    right = 0xE04D,
    end = 0xE04F,
    down = 0xE050,
    page_down = 0xE051,
    insert = 0xE052,
    del = 0xE053,
    left_windows = 0xE05B,
    right_windows = 0xE05C,
    menu = 0xE05D,
    pause = 0xE11D,
};

constexpr uint16_t pc_key_code(PcKey key)
{
    return static_cast<uint16_t>(key);
}

// One keystroke as host_key_down takes it. key_id names the physical key (its
// PcKey code, the same from every host and from a script) so that its
// release pairs with its press whatever the modifiers do in between.
struct KeyStroke {
    uint16_t key_id = 0;
    uint8_t ascii = 0;  // != 0: an ordinary character
    uint8_t scan = 0;   // the BIOS scan code; after a zero byte when ascii == 0
};

// The modifiers and locks in effect when a key goes down (KEY_MOD_* bits).
constexpr uint8_t KEY_MOD_SHIFT = 1u << 0;
constexpr uint8_t KEY_MOD_CTRL = 1u << 1;
constexpr uint8_t KEY_MOD_ALT = 1u << 2;
constexpr uint8_t KEY_MOD_CAPS_LOCK = 1u << 3;
constexpr uint8_t KEY_MOD_NUM_LOCK = 1u << 4;

// What the host's keyboard layout makes of a key: the physical key pressed
// (key_id, its PcKey code), and what the layout prints on it: a character
// ' '..'~' it types unshifted, or otherwise the key whose meaning it has
// (a layout that swaps Caps Lock and Escape gives the Caps Lock key the
// meaning escape).
struct HostKey {
    uint16_t key_id = 0;
    char character = 0;
    PcKey meaning = PcKey::none;
};

// The stroke for a host's key pressed with the modifiers mods (KEY_MOD_*).
// Printable keys follow Shift and Caps Lock on the US layout; Alt with a
// letter gives 0 and that letter's scan code; Ctrl with a letter gives its
// control code (Ctrl-C 3). False when the console would receive nothing:
// a modifier alone, Pause and Ctrl-Break, keys the PC console has no code for.
bool keymap_translate(const HostKey& key, uint8_t mods, KeyStroke& out);

// The stroke for a script key name: one printable character ("p", "!"), or
// F1..F12, Enter, Space, Backspace, Escape, Tab, Up, Down, Left, Right, Home,
// End, PgUp, PgDn, Insert, Delete, Alt-A..Alt-Z, Ctrl-C, Ctrl-Break (names
// longer than one character in any letter case). False for an unknown name.
// delivers is false for Ctrl-Break, which reaches the console as nothing.
bool keymap_from_name(std::string_view name, KeyStroke& out, bool& delivers);

// The stroke that types the printable ASCII character c (32..126); false otherwise.
bool keymap_from_char(char c, KeyStroke& out);
