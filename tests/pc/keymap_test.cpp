// The console codes the hosts' keys and the script's key names give.
#include "pc/keymap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint8_t NONE = 0;
constexpr uint8_t SHIFT = KEY_MOD_SHIFT;
constexpr uint8_t CTRL = KEY_MOD_CTRL;
constexpr uint8_t ALT = KEY_MOD_ALT;

constexpr uint16_t code(PcKey key)
{
    return pc_key_code(key);
}

// What a layout does with a key that is not where the US layout has it: the
// stroke follows the layout, the key id the physical key.
struct LayoutCase {
    const char* what;
    HostKey key;
    uint8_t mods;
    bool delivers;
    uint8_t ascii;
    // A key that gives a character has 0 here as a filler, not as an expected scan code.
    uint8_t scan;  // checked only for extended keys (ascii 0)
};

const LayoutCase LAYOUT_CASES[] = {
    {"a French layout's A on the US Q key", {code(PcKey::q), 'a', PcKey::none}, NONE, true, 'a', 0},
    {"its Shift-A", {code(PcKey::q), 'a', PcKey::none}, SHIFT, true, 'A', 0},
    {"its Alt-A, the scan code of A", {code(PcKey::q), 'a', PcKey::none}, ALT, true, 0, 30},
    {"its Ctrl-A", {code(PcKey::q), 'a', PcKey::none}, CTRL, true, 1, 0},
    {"Caps Lock swapped with Escape", {code(PcKey::caps_lock), 0, PcKey::escape}, NONE, true, 27, 0},
    {"Escape swapped with Caps Lock", {code(PcKey::escape), 0, PcKey::caps_lock}, NONE, false, 0, 0},
    {"Alt-Space is Space", {code(PcKey::space), ' ', PcKey::none}, ALT, true, 32, 0},
    {"a key that means nothing", {code(PcKey::menu), 0, PcKey::none}, NONE, false, 0, 0},
    {"a control character", {code(PcKey::a), '\x01', PcKey::none}, NONE, false, 0, 0},
};

TEST(KeymapTranslate, TheStrokeFollowsTheLayoutAndTheIdThePhysicalKey)
{
    for (const LayoutCase& c : LAYOUT_CASES) {
        SCOPED_TRACE(c.what);
        KeyStroke stroke;
        ASSERT_EQ(keymap_translate(c.key, c.mods, stroke), c.delivers);
        if (!c.delivers)
            continue;
        EXPECT_EQ(stroke.ascii, c.ascii);
        if (c.ascii == 0) {
            EXPECT_EQ(stroke.scan, c.scan);
        }
        EXPECT_EQ(stroke.key_id, c.key.key_id);
    }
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

const NameCase NAME_CASES[] = {
    {"p", true, true, 'p', 0},         {"P", true, true, 'P', 0},     {"S", true, true, 'S', 0},
    {"-", true, true, '-', 0},         {"!", true, true, '!', 0},     {"~", true, true, '~', 0},
    {"0", true, true, '0', 0},         {"F1", true, true, 0, 59},     {"F2", true, true, 0, 60},
    {"F10", true, true, 0, 68},        {"F11", true, true, 0, 133},   {"F12", true, true, 0, 134},
    {"Enter", true, true, 13, 0},      {"enter", true, true, 13, 0},  {"Space", true, true, 32, 0},
    {"Backspace", true, true, 8, 0},   {"Escape", true, true, 27, 0}, {"Up", true, true, 0, 72},
    {"Down", true, true, 0, 80},       {"Left", true, true, 0, 75},   {"Right", true, true, 0, 77},
    {"Alt-A", true, true, 0, 30},      {"Alt-S", true, true, 0, 31},  {"Alt-X", true, true, 0, 45},
    {"Alt-Z", true, true, 0, 44},      {"alt-x", true, true, 0, 45},  {"Ctrl-C", true, true, 3, 0},
    {"Ctrl-Break", true, false, 0, 0}, {"F13", false, false, 0, 0},   {"F0", false, false, 0, 0},
    {"Alt-1", false, false, 0, 0},     {"Alt-", false, false, 0, 0},  {"Alt-XY", false, false, 0, 0},
    {"Return", false, false, 0, 0},    {"", false, false, 0, 0},      {"\t", false, false, 0, 0},
    {"\x7f", false, false, 0, 0},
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

// The release of a scripted key must find its press, also when the window
// or the page gives one of the two: a name gives the physical key's code.
TEST(KeymapFromName, ANameGivesThePhysicalKeysCode)
{
    const struct {
        const char* name;
        PcKey key;
    } cases[] = {
        {"a", PcKey::a},        {"A", PcKey::a},         {"!", PcKey::digit_1},        {"1", PcKey::digit_1},
        {" ", PcKey::space},    {"Space", PcKey::space}, {"Enter", PcKey::enter},      {"Up", PcKey::up},
        {"Delete", PcKey::del}, {"F11", PcKey::f11},     {"Alt-X", PcKey::x},          {"Ctrl-C", PcKey::c},
        {"~", PcKey::grave},    {"?", PcKey::slash},     {"Ctrl-Break", PcKey::pause},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyStroke stroke;
        bool delivers = true;
        ASSERT_TRUE(keymap_from_name(c.name, stroke, delivers));
        EXPECT_EQ(stroke.key_id, code(c.key));
    }
}

}  // namespace
