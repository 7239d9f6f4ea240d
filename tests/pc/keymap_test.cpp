// The console codes the window's keyboard and the script's key names give.
#include "pc/keymap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks how key presses become PC console codes, by two routes: an SDL key with its modifiers,
// and a key name or character from a script. Two tables list inputs with the ASCII and scan codes
// they must give, and a loop feeds each row to the keymap with a fresh stroke. The tests share no
// changing state, so their order does not matter. The last test sends the same keys down both
// routes and compares the strokes with each other.
constexpr uint16_t NONE = KMOD_NONE;
constexpr uint16_t SHIFT = KMOD_LSHIFT;
constexpr uint16_t CAPS = KMOD_CAPS;
constexpr uint16_t ALT = KMOD_LALT;
constexpr uint16_t CTRL = KMOD_LCTRL;
constexpr uint16_t NUM = KMOD_NUM;

// One key press and what must come of it. When delivers is false the translation has to return
// false, and the two codes in the row are not looked at.
struct SdlCase {
    const char* what;
    SDL_Keycode sym;
    SDL_Scancode scancode;
    uint16_t mod;
    bool delivers;
    uint8_t ascii;
    // A key that gives a character has 0 here as a filler, not as an expected scan code.
    uint8_t scan;  // checked only for extended keys (ascii 0)
};

// Modifiers can cancel out: Shift with Caps Lock gives 'a' again, and Shift with Num Lock turns
// keypad 2 into Down (80). Ctrl with a letter gives its place in the alphabet, so Ctrl-C is 3,
// while Alt with a letter gives ASCII 0 and the letter's scan code. F1 to F10 run from 59 to 68,
// but F11 and F12 are 133 and 134, so 58 plus the key's number holds only up to F10.
const SdlCase SDL_CASES[] = {
    {"a", SDLK_a, SDL_SCANCODE_A, NONE, true, 'a', 0},
    {"Shift-a", SDLK_a, SDL_SCANCODE_A, SHIFT, true, 'A', 0},
    {"Caps Lock a", SDLK_a, SDL_SCANCODE_A, CAPS, true, 'A', 0},
    {"Shift with Caps Lock a", SDLK_a, SDL_SCANCODE_A, SHIFT | CAPS, true, 'a', 0},
    {"Shift-s", SDLK_s, SDL_SCANCODE_S, SHIFT, true, 'S', 0},
    {"p", SDLK_p, SDL_SCANCODE_P, NONE, true, 'p', 0},
    {"Shift-p", SDLK_p, SDL_SCANCODE_P, KMOD_RSHIFT, true, 'P', 0},
    {"1", SDLK_1, SDL_SCANCODE_1, NONE, true, '1', 0},
    {"Shift-1", SDLK_1, SDL_SCANCODE_1, SHIFT, true, '!', 0},
    {"Caps Lock leaves digits", SDLK_1, SDL_SCANCODE_1, CAPS, true, '1', 0},
    {"minus", SDLK_MINUS, SDL_SCANCODE_MINUS, NONE, true, '-', 0},
    {"Shift-minus", SDLK_MINUS, SDL_SCANCODE_MINUS, SHIFT, true, '_', 0},
    {"Shift-slash", SDLK_SLASH, SDL_SCANCODE_SLASH, SHIFT, true, '?', 0},
    {"Shift-quote", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, SHIFT, true, '"', 0},
    {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, NONE, true, 32, 0},
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, NONE, true, 13, 0},
    {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, NONE, true, 8, 0},
    {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, NONE, true, 27, 0},
    {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, NONE, true, 9, 0},
    {"F1", SDLK_F1, SDL_SCANCODE_F1, NONE, true, 0, 59},
    {"F2", SDLK_F2, SDL_SCANCODE_F2, NONE, true, 0, 60},
    {"F3", SDLK_F3, SDL_SCANCODE_F3, NONE, true, 0, 61},
    {"F4", SDLK_F4, SDL_SCANCODE_F4, NONE, true, 0, 62},
    {"F5", SDLK_F5, SDL_SCANCODE_F5, NONE, true, 0, 63},
    {"F6", SDLK_F6, SDL_SCANCODE_F6, NONE, true, 0, 64},
    {"F7", SDLK_F7, SDL_SCANCODE_F7, NONE, true, 0, 65},
    {"F8", SDLK_F8, SDL_SCANCODE_F8, NONE, true, 0, 66},
    {"F9", SDLK_F9, SDL_SCANCODE_F9, NONE, true, 0, 67},
    {"F10", SDLK_F10, SDL_SCANCODE_F10, NONE, true, 0, 68},
    {"F11", SDLK_F11, SDL_SCANCODE_F11, NONE, true, 0, 133},
    {"F12", SDLK_F12, SDL_SCANCODE_F12, NONE, true, 0, 134},
    {"Up", SDLK_UP, SDL_SCANCODE_UP, NONE, true, 0, 72},
    {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, NONE, true, 0, 75},
    {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, NONE, true, 0, 77},
    {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, NONE, true, 0, 80},
    {"Home", SDLK_HOME, SDL_SCANCODE_HOME, NONE, true, 0, 71},
    {"End", SDLK_END, SDL_SCANCODE_END, NONE, true, 0, 79},
    {"PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, NONE, true, 0, 73},
    {"PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, NONE, true, 0, 81},
    {"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, NONE, true, 0, 82},
    {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, NONE, true, 0, 83},
    {"Shift leaves F1 alone", SDLK_F1, SDL_SCANCODE_F1, SHIFT, true, 0, 59},
    {"Alt-S", SDLK_s, SDL_SCANCODE_S, ALT, true, 0, 31},
    {"Alt-X", SDLK_x, SDL_SCANCODE_X, KMOD_RALT, true, 0, 45},
    {"Alt-Shift-X", SDLK_x, SDL_SCANCODE_X, ALT | SHIFT, true, 0, 45},
    {"Alt-Q", SDLK_q, SDL_SCANCODE_Q, ALT, true, 0, 16},
    {"Alt-M", SDLK_m, SDL_SCANCODE_M, ALT, true, 0, 50},
    {"Ctrl-C", SDLK_c, SDL_SCANCODE_C, CTRL, true, 3, 0},
    {"Ctrl-Shift-C", SDLK_c, SDL_SCANCODE_C, CTRL | SHIFT, true, 3, 0},
    {"Ctrl-A", SDLK_a, SDL_SCANCODE_A, KMOD_RCTRL, true, 1, 0},
    {"keypad 8 with Num Lock", SDLK_KP_8, SDL_SCANCODE_KP_8, NUM, true, '8', 0},
    {"keypad 8 without Num Lock", SDLK_KP_8, SDL_SCANCODE_KP_8, NONE, true, 0, 72},
    {"keypad 2 with Num Lock and Shift", SDLK_KP_2, SDL_SCANCODE_KP_2, NUM | SHIFT, true, 0, 80},
    {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, NONE, true, 13, 0},
    {"Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, SHIFT, false, 0, 0},
    {"Alt alone", SDLK_LALT, SDL_SCANCODE_LALT, ALT, false, 0, 0},
    {"Caps Lock key", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, CAPS, false, 0, 0},
    {"Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, NONE, false, 0, 0},
    {"Ctrl-Break", SDLK_PAUSE, SDL_SCANCODE_PAUSE, CTRL, false, 0, 0},
    {"keypad 5 without Num Lock", SDLK_KP_5, SDL_SCANCODE_KP_5, NONE, false, 0, 0},
    {"Alt with a digit", SDLK_1, SDL_SCANCODE_1, ALT, false, 0, 0},
    {"a key outside ASCII", 0xDF, SDL_SCANCODE_MINUS, NONE, false, 0, 0},
};

TEST(KeymapTranslate, EveryKeyGivesTheConsoleItsPcCode)
{
    for (const SdlCase& c : SDL_CASES) {
        SCOPED_TRACE(c.what);
        KeyStroke stroke;
        // A mismatch here ends the test, so the rows after it are not tried; the EXPECT checks
        // below let the loop go on.
        ASSERT_EQ(keymap_translate(c.sym, c.scancode, c.mod, stroke), c.delivers);
        if (!c.delivers)
            continue;
        EXPECT_EQ(stroke.ascii, c.ascii);
        // ASCII 0 marks an extended key, which a program can tell from others only by its scan
        // code; for characters the table holds no scan code to compare.
        if (c.ascii == 0) {
            EXPECT_EQ(stroke.scan, c.scan);
        }
        // The id is SDL's scancode, not the PC scan code: it stays the same when a modifier
        // changes the character, so a release can be matched to its press.
        EXPECT_EQ(stroke.key_id, c.scancode) << "the release must find the physical key";
    }
}

TEST(KeymapTranslate, ALetterKeepsItsScanCodeWhateverTheModifiers)
{
    KeyStroke plain, shifted, alt;
    ASSERT_TRUE(keymap_translate(SDLK_s, SDL_SCANCODE_S, NONE, plain));
    ASSERT_TRUE(keymap_translate(SDLK_s, SDL_SCANCODE_S, SHIFT, shifted));
    ASSERT_TRUE(keymap_translate(SDLK_s, SDL_SCANCODE_S, ALT, alt));
    // 31 is the code the table expects for Alt-S. The table skips scan codes for plain and shifted
    // letters, so they are pinned here.
    EXPECT_EQ(plain.scan, 31);
    EXPECT_EQ(shifted.scan, 31);
    EXPECT_EQ(alt.scan, 31);
}

// One script key name and its result. A name can be known and still deliver nothing, as Ctrl-Break
// does, so the two flags are separate.
struct NameCase {
    const char* name;
    bool known;
    bool delivers;
    uint8_t ascii;
    uint8_t scan;  // checked for extended keys only
};

// Case matters for a single character ("p" and "P" differ) but not for the words: "enter" equals
// "Enter" and "alt-x" equals "Alt-X". A lone "-" is a character, while "Alt-" with nothing after
// it is unknown. Function keys stop at F12, and Alt is refused with a digit or with two letters.
const NameCase NAME_CASES[] = {
    {"p", true, true, 'p', 0},      {"P", true, true, 'P', 0},       {"S", true, true, 'S', 0},
    {"-", true, true, '-', 0},      {"!", true, true, '!', 0},       {"~", true, true, '~', 0},
    {"0", true, true, '0', 0},      {"F1", true, true, 0, 59},       {"F2", true, true, 0, 60},
    {"F10", true, true, 0, 68},     {"F11", true, true, 0, 133},     {"F12", true, true, 0, 134},
    {"Enter", true, true, 13, 0},   {"enter", true, true, 13, 0},    {"Space", true, true, 32, 0},
    {"Backspace", true, true, 8, 0}, {"Escape", true, true, 27, 0},  {"Up", true, true, 0, 72},
    {"Down", true, true, 0, 80},    {"Left", true, true, 0, 75},     {"Right", true, true, 0, 77},
    {"Alt-A", true, true, 0, 30},   {"Alt-S", true, true, 0, 31},    {"Alt-X", true, true, 0, 45},
    {"Alt-Z", true, true, 0, 44},   {"alt-x", true, true, 0, 45},    {"Ctrl-C", true, true, 3, 0},
    {"Ctrl-Break", true, false, 0, 0},
    {"F13", false, false, 0, 0},    {"F0", false, false, 0, 0},      {"Alt-1", false, false, 0, 0},
    {"Alt-", false, false, 0, 0},   {"Alt-XY", false, false, 0, 0},  {"Return", false, false, 0, 0},
    {"", false, false, 0, 0},       {"\t", false, false, 0, 0},      {"\x7f", false, false, 0, 0},
};

TEST(KeymapFromName, EveryScriptKeyNameGivesItsConsoleCode)
{
    for (const NameCase& c : NAME_CASES) {
        SCOPED_TRACE(std::string("key name '") + c.name + "'");
        KeyStroke stroke;
        // Starts as true so that the Ctrl-Break row passes only if the call really sets it to
        // false.
        bool delivers = true;
        ASSERT_EQ(keymap_from_name(c.name, stroke, delivers), c.known);
        // For an unknown name just the return value counts; what is left in stroke and delivers is
        // not checked.
        if (!c.known)
            continue;
        EXPECT_EQ(delivers, c.delivers);
        if (!c.delivers)
            continue;
        EXPECT_EQ(stroke.ascii, c.ascii);
        if (c.ascii == 0) {
            EXPECT_EQ(stroke.scan, c.scan);
        }
    }
}

TEST(KeymapFromName, EveryPrintableCharacterIsItsOwnAscii)
{
    // 32 to 126 is the printable ASCII range, from space to '~', 95 characters in all.
    for (int c = 32; c <= 126; ++c) {
        KeyStroke stroke;
        ASSERT_TRUE(keymap_from_char(static_cast<char>(c), stroke)) << c;
        EXPECT_EQ(stroke.ascii, c);
        // The exact scan code is not checked here, just that some key was found for the character.
        EXPECT_NE(stroke.scan, 0) << "character " << c << " has no key";
    }
    KeyStroke stroke;
    EXPECT_FALSE(keymap_from_char('\n', stroke));
    // Where char is signed, 0xE9 arrives as -23, so the refusal has to hold for negative values as
    // well as for those above 126.
    EXPECT_FALSE(keymap_from_char(static_cast<char>(0xE9), stroke));
}

// A script and the window name the same physical key, so a scripted press
// and a real release (or the other way round) pair up in the machine.
TEST(KeymapFromName, ScriptAndWindowNameTheSamePhysicalKey)
{
    // The window side names the physical key and the modifier apart, so the script's "!" pairs
    // with the 1 key under Shift, and "A" with the a key under Shift.
    const struct {
        const char* name;
        SDL_Keycode sym;
        SDL_Scancode scancode;
        uint16_t mod;
    } pairs[] = {
        {"a", SDLK_a, SDL_SCANCODE_A, NONE},       {"A", SDLK_a, SDL_SCANCODE_A, SHIFT},
        {"!", SDLK_1, SDL_SCANCODE_1, SHIFT},      {"F10", SDLK_F10, SDL_SCANCODE_F10, NONE},
        {"Alt-X", SDLK_x, SDL_SCANCODE_X, ALT},   {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, NONE},
        {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, NONE}, {"Ctrl-C", SDLK_c, SDL_SCANCODE_C, CTRL},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.name);
        KeyStroke scripted, typed;
        bool delivers = false;
        ASSERT_TRUE(keymap_from_name(p.name, scripted, delivers));
        ASSERT_TRUE(keymap_translate(p.sym, p.scancode, p.mod, typed));
        EXPECT_EQ(scripted.key_id, typed.key_id);
        EXPECT_EQ(scripted.ascii, typed.ascii);
        // Scan codes are compared for characters too, which neither table does: both routes must
        // agree even where no number is written down.
        EXPECT_EQ(scripted.scan, typed.scan);
    }
}

}  // namespace
