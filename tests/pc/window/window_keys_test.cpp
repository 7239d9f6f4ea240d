// The window's keys in the PC's terms: SDL's scancode as the physical key,
// SDL's keycode as what the layout prints on it, and the console codes they
// give, the same as the script's key names and the page's keys give.
#include "pc/window/window_keys.h"

#include <gtest/gtest.h>

#include <set>

#include "pc/browser/page_keys.h"
#include "pc/replay_old_keys.h"

namespace {

constexpr uint16_t NONE = KMOD_NONE;
constexpr uint16_t SHIFT = KMOD_LSHIFT;
constexpr uint16_t CAPS = KMOD_CAPS;
constexpr uint16_t ALT = KMOD_LALT;
constexpr uint16_t CTRL = KMOD_LCTRL;
constexpr uint16_t NUM = KMOD_NUM;

SDL_Keysym keysym(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod)
{
    SDL_Keysym key{};
    key.sym = sym;
    key.scancode = scancode;
    key.mod = mod;
    return key;
}

struct SdlCase {
    const char* what;
    SDL_Keycode sym;
    SDL_Scancode scancode;
    uint16_t mod;
    bool delivers;
    uint8_t ascii;
    uint8_t scan;  // checked only for extended keys (ascii 0)
    PcKey key;     // the physical key the stroke names
};

const SdlCase SDL_CASES[] = {
    {"a", SDLK_a, SDL_SCANCODE_A, NONE, true, 'a', 0, PcKey::a},
    {"Shift-a", SDLK_a, SDL_SCANCODE_A, SHIFT, true, 'A', 0, PcKey::a},
    {"Caps Lock a", SDLK_a, SDL_SCANCODE_A, CAPS, true, 'A', 0, PcKey::a},
    {"Shift with Caps Lock a", SDLK_a, SDL_SCANCODE_A, SHIFT | CAPS, true, 'a', 0, PcKey::a},
    {"Shift-s", SDLK_s, SDL_SCANCODE_S, SHIFT, true, 'S', 0, PcKey::s},
    {"p", SDLK_p, SDL_SCANCODE_P, NONE, true, 'p', 0, PcKey::p},
    {"Shift-p", SDLK_p, SDL_SCANCODE_P, KMOD_RSHIFT, true, 'P', 0, PcKey::p},
    {"1", SDLK_1, SDL_SCANCODE_1, NONE, true, '1', 0, PcKey::digit_1},
    {"Shift-1", SDLK_1, SDL_SCANCODE_1, SHIFT, true, '!', 0, PcKey::digit_1},
    {"Caps Lock leaves digits", SDLK_1, SDL_SCANCODE_1, CAPS, true, '1', 0, PcKey::digit_1},
    {"minus", SDLK_MINUS, SDL_SCANCODE_MINUS, NONE, true, '-', 0, PcKey::minus},
    {"Shift-minus", SDLK_MINUS, SDL_SCANCODE_MINUS, SHIFT, true, '_', 0, PcKey::minus},
    {"Shift-slash", SDLK_SLASH, SDL_SCANCODE_SLASH, SHIFT, true, '?', 0, PcKey::slash},
    {"Shift-quote", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, SHIFT, true, '"', 0, PcKey::apostrophe},
    {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, NONE, true, 32, 0, PcKey::space},
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, NONE, true, 13, 0, PcKey::enter},
    {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, NONE, true, 8, 0, PcKey::backspace},
    {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, NONE, true, 27, 0, PcKey::escape},
    {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, NONE, true, 9, 0, PcKey::tab},
    {"F1", SDLK_F1, SDL_SCANCODE_F1, NONE, true, 0, 59, PcKey::f1},
    {"F2", SDLK_F2, SDL_SCANCODE_F2, NONE, true, 0, 60, PcKey::f2},
    {"F3", SDLK_F3, SDL_SCANCODE_F3, NONE, true, 0, 61, PcKey::f3},
    {"F4", SDLK_F4, SDL_SCANCODE_F4, NONE, true, 0, 62, PcKey::f4},
    {"F5", SDLK_F5, SDL_SCANCODE_F5, NONE, true, 0, 63, PcKey::f5},
    {"F6", SDLK_F6, SDL_SCANCODE_F6, NONE, true, 0, 64, PcKey::f6},
    {"F7", SDLK_F7, SDL_SCANCODE_F7, NONE, true, 0, 65, PcKey::f7},
    {"F8", SDLK_F8, SDL_SCANCODE_F8, NONE, true, 0, 66, PcKey::f8},
    {"F9", SDLK_F9, SDL_SCANCODE_F9, NONE, true, 0, 67, PcKey::f9},
    {"F10", SDLK_F10, SDL_SCANCODE_F10, NONE, true, 0, 68, PcKey::f10},
    {"F11", SDLK_F11, SDL_SCANCODE_F11, NONE, true, 0, 133, PcKey::f11},
    {"F12", SDLK_F12, SDL_SCANCODE_F12, NONE, true, 0, 134, PcKey::f12},
    {"Up", SDLK_UP, SDL_SCANCODE_UP, NONE, true, 0, 72, PcKey::up},
    {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, NONE, true, 0, 75, PcKey::left},
    {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, NONE, true, 0, 77, PcKey::right},
    {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, NONE, true, 0, 80, PcKey::down},
    {"Home", SDLK_HOME, SDL_SCANCODE_HOME, NONE, true, 0, 71, PcKey::home},
    {"End", SDLK_END, SDL_SCANCODE_END, NONE, true, 0, 79, PcKey::end},
    {"PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, NONE, true, 0, 73, PcKey::page_up},
    {"PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, NONE, true, 0, 81, PcKey::page_down},
    {"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, NONE, true, 0, 82, PcKey::insert},
    {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, NONE, true, 0, 83, PcKey::del},
    {"Shift leaves F1 alone", SDLK_F1, SDL_SCANCODE_F1, SHIFT, true, 0, 59, PcKey::f1},
    {"Alt-S", SDLK_s, SDL_SCANCODE_S, ALT, true, 0, 31, PcKey::s},
    {"Alt-X", SDLK_x, SDL_SCANCODE_X, KMOD_RALT, true, 0, 45, PcKey::x},
    {"Alt-Shift-X", SDLK_x, SDL_SCANCODE_X, ALT | SHIFT, true, 0, 45, PcKey::x},
    {"Alt-Q", SDLK_q, SDL_SCANCODE_Q, ALT, true, 0, 16, PcKey::q},
    {"Alt-M", SDLK_m, SDL_SCANCODE_M, ALT, true, 0, 50, PcKey::m},
    {"Ctrl-C", SDLK_c, SDL_SCANCODE_C, CTRL, true, 3, 0, PcKey::c},
    {"Ctrl-Shift-C", SDLK_c, SDL_SCANCODE_C, CTRL | SHIFT, true, 3, 0, PcKey::c},
    {"Ctrl-A", SDLK_a, SDL_SCANCODE_A, KMOD_RCTRL, true, 1, 0, PcKey::a},
    {"keypad 8 with Num Lock", SDLK_KP_8, SDL_SCANCODE_KP_8, NUM, true, '8', 0, PcKey::keypad_8},
    {"keypad 8 without Num Lock", SDLK_KP_8, SDL_SCANCODE_KP_8, NONE, true, 0, 72, PcKey::keypad_8},
    {"keypad 2 with Num Lock and Shift", SDLK_KP_2, SDL_SCANCODE_KP_2, NUM | SHIFT, true, 0, 80, PcKey::keypad_2},
    {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, NONE, true, 13, 0, PcKey::keypad_enter},
    {"Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, SHIFT, false, 0, 0, PcKey::left_shift},
    {"Alt alone", SDLK_LALT, SDL_SCANCODE_LALT, ALT, false, 0, 0, PcKey::left_alt},
    {"Caps Lock key", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, CAPS, false, 0, 0, PcKey::caps_lock},
    {"Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, NONE, false, 0, 0, PcKey::pause},
    {"Ctrl-Break", SDLK_PAUSE, SDL_SCANCODE_PAUSE, CTRL, false, 0, 0, PcKey::pause},
    {"keypad 5 without Num Lock", SDLK_KP_5, SDL_SCANCODE_KP_5, NONE, false, 0, 0, PcKey::keypad_5},
    {"Alt with a digit", SDLK_1, SDL_SCANCODE_1, ALT, false, 0, 0, PcKey::digit_1},
    {"a key outside ASCII", 0xDF, SDL_SCANCODE_MINUS, NONE, false, 0, 0, PcKey::minus},
    {"a French layout's A on the Q key", SDLK_a, SDL_SCANCODE_Q, NONE, true, 'a', 0, PcKey::q},
    {"Escape on the Caps Lock key", SDLK_ESCAPE, SDL_SCANCODE_CAPSLOCK, NONE, true, 27, 0, PcKey::caps_lock},
    {"the UK layout's extra key", SDLK_BACKSLASH, SDL_SCANCODE_NONUSBACKSLASH, NONE, true, '\\', 0,
     PcKey::iso_backslash},
    {"a letter on a key the PC lacks", SDLK_a, SDL_SCANCODE_F13, NONE, false, 0, 0, PcKey::none},
    {"a letter on an unknown key", SDLK_a, SDL_SCANCODE_UNKNOWN, NONE, false, 0, 0, PcKey::none},
};

TEST(WindowKeys, EveryKeyGivesTheConsoleItsPcCode)
{
    for (const SdlCase& c : SDL_CASES) {
        SCOPED_TRACE(c.what);
        KeyStroke stroke;
        ASSERT_EQ(window_key_stroke(keysym(c.sym, c.scancode, c.mod), stroke), c.delivers);
        if (!c.delivers)
            continue;
        EXPECT_EQ(stroke.ascii, c.ascii);
        if (c.ascii == 0) {
            EXPECT_EQ(stroke.scan, c.scan);
        }
        EXPECT_EQ(stroke.key_id, pc_key_code(c.key)) << "the release must find the physical key";
    }
}

TEST(WindowKeys, ALetterKeepsItsScanCodeWhateverTheModifiers)
{
    KeyStroke plain, shifted, alt;
    ASSERT_TRUE(window_key_stroke(keysym(SDLK_s, SDL_SCANCODE_S, NONE), plain));
    ASSERT_TRUE(window_key_stroke(keysym(SDLK_s, SDL_SCANCODE_S, SHIFT), shifted));
    ASSERT_TRUE(window_key_stroke(keysym(SDLK_s, SDL_SCANCODE_S, ALT), alt));
    EXPECT_EQ(plain.scan, 31);
    EXPECT_EQ(shifted.scan, 31);
    EXPECT_EQ(alt.scan, 31);
}

// A script, the window and the page name the same physical key, so a
// scripted press and a real release (or the other way round) pair up in the
// machine, and a recording does not depend on the host that made it.
TEST(WindowKeys, ScriptWindowAndPageNameTheSamePhysicalKey)
{
    const struct {
        const char* name;
        SDL_Keycode sym;
        SDL_Scancode scancode;
        uint16_t mod;
        const char* page_code;
    } pairs[] = {
        {"a", SDLK_a, SDL_SCANCODE_A, NONE, "KeyA"},
        {"A", SDLK_a, SDL_SCANCODE_A, SHIFT, "KeyA"},
        {"!", SDLK_1, SDL_SCANCODE_1, SHIFT, "Digit1"},
        {"F10", SDLK_F10, SDL_SCANCODE_F10, NONE, "F10"},
        {"Alt-X", SDLK_x, SDL_SCANCODE_X, ALT, "KeyX"},
        {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, NONE, "Enter"},
        {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, NONE, "Space"},
        {"Ctrl-C", SDLK_c, SDL_SCANCODE_C, CTRL, "KeyC"},
        {"Up", SDLK_UP, SDL_SCANCODE_UP, NONE, "ArrowUp"},
        {"PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, NONE, "PageDown"},
        {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, NONE, "Backspace"},
        {"?", SDLK_SLASH, SDL_SCANCODE_SLASH, SHIFT, "Slash"},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.name);
        KeyStroke scripted, typed;
        bool delivers = false;
        ASSERT_TRUE(keymap_from_name(p.name, scripted, delivers));
        ASSERT_TRUE(window_key_stroke(keysym(p.sym, p.scancode, p.mod), typed));
        EXPECT_EQ(scripted.key_id, typed.key_id);
        EXPECT_EQ(scripted.ascii, typed.ascii);
        EXPECT_EQ(scripted.scan, typed.scan);
        EXPECT_EQ(page_pc_key(p.page_code), typed.key_id);
    }
}

// The window and the page know the same keys of the PC keyboard, each at
// its own place.
TEST(WindowKeys, WindowAndPageGiveTheSameKeyAtEachPlace)
{
    const struct {
        SDL_Scancode scancode;
        const char* page_code;
    } places[] = {
        {SDL_SCANCODE_ESCAPE, "Escape"},
        {SDL_SCANCODE_0, "Digit0"},
        {SDL_SCANCODE_EQUALS, "Equal"},
        {SDL_SCANCODE_TAB, "Tab"},
        {SDL_SCANCODE_LEFTBRACKET, "BracketLeft"},
        {SDL_SCANCODE_Z, "KeyZ"},
        {SDL_SCANCODE_APOSTROPHE, "Quote"},
        {SDL_SCANCODE_GRAVE, "Backquote"},
        {SDL_SCANCODE_BACKSLASH, "Backslash"},
        {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"},
        {SDL_SCANCODE_LSHIFT, "ShiftLeft"},
        {SDL_SCANCODE_RSHIFT, "ShiftRight"},
        {SDL_SCANCODE_LCTRL, "ControlLeft"},
        {SDL_SCANCODE_RCTRL, "ControlRight"},
        {SDL_SCANCODE_LALT, "AltLeft"},
        {SDL_SCANCODE_RALT, "AltRight"},
        {SDL_SCANCODE_LGUI, "MetaLeft"},
        {SDL_SCANCODE_RGUI, "MetaRight"},
        {SDL_SCANCODE_APPLICATION, "ContextMenu"},
        {SDL_SCANCODE_CAPSLOCK, "CapsLock"},
        {SDL_SCANCODE_NUMLOCKCLEAR, "NumLock"},
        {SDL_SCANCODE_SCROLLLOCK, "ScrollLock"},
        {SDL_SCANCODE_PRINTSCREEN, "PrintScreen"},
        {SDL_SCANCODE_PAUSE, "Pause"},
        {SDL_SCANCODE_F12, "F12"},
        {SDL_SCANCODE_INSERT, "Insert"},
        {SDL_SCANCODE_DELETE, "Delete"},
        {SDL_SCANCODE_HOME, "Home"},
        {SDL_SCANCODE_END, "End"},
        {SDL_SCANCODE_PAGEUP, "PageUp"},
        {SDL_SCANCODE_LEFT, "ArrowLeft"},
        {SDL_SCANCODE_RIGHT, "ArrowRight"},
        {SDL_SCANCODE_DOWN, "ArrowDown"},
        {SDL_SCANCODE_KP_0, "Numpad0"},
        {SDL_SCANCODE_KP_5, "Numpad5"},
        {SDL_SCANCODE_KP_9, "Numpad9"},
        {SDL_SCANCODE_KP_PERIOD, "NumpadDecimal"},
        {SDL_SCANCODE_KP_DIVIDE, "NumpadDivide"},
        {SDL_SCANCODE_KP_MULTIPLY, "NumpadMultiply"},
        {SDL_SCANCODE_KP_MINUS, "NumpadSubtract"},
        {SDL_SCANCODE_KP_PLUS, "NumpadAdd"},
        {SDL_SCANCODE_KP_ENTER, "NumpadEnter"},
        {SDL_SCANCODE_KP_COMMA, "NumpadComma"},
        {SDL_SCANCODE_INTERNATIONAL1, "IntlRo"},
        {SDL_SCANCODE_INTERNATIONAL3, "IntlYen"},
        {SDL_SCANCODE_INTERNATIONAL2, "KanaMode"},
        {SDL_SCANCODE_INTERNATIONAL4, "Convert"},
        {SDL_SCANCODE_INTERNATIONAL5, "NonConvert"},
    };
    std::set<uint16_t> seen;
    for (const auto& p : places) {
        SCOPED_TRACE(p.page_code);
        const uint16_t key = window_pc_key(p.scancode);
        EXPECT_NE(key, 0);
        EXPECT_EQ(page_pc_key(p.page_code), key);
        EXPECT_TRUE(seen.insert(key).second) << "two places give the same key";
    }
    for (const char* strange : {"", "F13", "AudioVolumeUp", "keya", "KeyA ", "Fn"})
        EXPECT_EQ(page_pc_key(strange), 0) << strange;
    EXPECT_EQ(window_pc_key(SDL_SCANCODE_F13), 0);
    EXPECT_EQ(window_pc_key(SDL_SCANCODE_AUDIOPLAY), 0);
}

// A recording of format 1 held SDL's scancodes (the USB HID usage numbers):
// each must become the key this window now records at the same place, and
// keys the PC lacks must stay apart from each other and from every PC key,
// so that a press still pairs with its own release.
TEST(WindowKeys, AnOldRecordingsKeyNumberBecomesTheKeyTheWindowNowRecords)
{
    std::set<uint16_t> lacking;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        SCOPED_TRACE(scancode);
        uint16_t old_key = 0;
        ASSERT_TRUE(replay_old_key(static_cast<uint32_t>(scancode), old_key));
        const uint16_t now = window_pc_key(static_cast<SDL_Scancode>(scancode));
        if (now != 0) {
            EXPECT_EQ(old_key, now);
        } else {
            EXPECT_TRUE(lacking.insert(old_key).second);
            EXPECT_GE(old_key, 0xF000) << "a key the PC lacks must not take a PC key's code";
        }
    }
    uint16_t key = 0;
    EXPECT_FALSE(replay_old_key(SDL_NUM_SCANCODES, key));
    EXPECT_FALSE(replay_old_key(65535, key));
}

}  // namespace
