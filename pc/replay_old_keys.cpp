// A recording of format 1 replays as it did: its key numbers become the PC
// keys at the same places, and a key the PC lacks keeps a number of its own.
#include "pc/replay_old_keys.h"

#include "pc/keymap.h"

namespace {

constexpr uint32_t OLD_KEY_LIMIT = 512;  // format 1 held key numbers below this
constexpr uint16_t KEY_THE_PC_LACKS = 0xF000;

struct UsageKey {
    uint16_t usage;  // the USB HID keyboard usage number
    PcKey key;
};

// Usages 4..231 in the order of the HID table, the PC key at each place.
constexpr UsageKey USAGE_KEYS[] = {
    {4, PcKey::a},
    {5, PcKey::b},
    {6, PcKey::c},
    {7, PcKey::d},
    {8, PcKey::e},
    {9, PcKey::f},
    {10, PcKey::g},
    {11, PcKey::h},
    {12, PcKey::i},
    {13, PcKey::j},
    {14, PcKey::k},
    {15, PcKey::l},
    {16, PcKey::m},
    {17, PcKey::n},
    {18, PcKey::o},
    {19, PcKey::p},
    {20, PcKey::q},
    {21, PcKey::r},
    {22, PcKey::s},
    {23, PcKey::t},
    {24, PcKey::u},
    {25, PcKey::v},
    {26, PcKey::w},
    {27, PcKey::x},
    {28, PcKey::y},
    {29, PcKey::z},
    {30, PcKey::digit_1},
    {31, PcKey::digit_2},
    {32, PcKey::digit_3},
    {33, PcKey::digit_4},
    {34, PcKey::digit_5},
    {35, PcKey::digit_6},
    {36, PcKey::digit_7},
    {37, PcKey::digit_8},
    {38, PcKey::digit_9},
    {39, PcKey::digit_0},
    {40, PcKey::enter},
    {41, PcKey::escape},
    {42, PcKey::backspace},
    {43, PcKey::tab},
    {44, PcKey::space},
    {45, PcKey::minus},
    {46, PcKey::equals},
    {47, PcKey::left_bracket},
    {48, PcKey::right_bracket},
    {49, PcKey::backslash},
    // The ISO layout's key beside Enter: the PC sends backslash's code for it.
    {50, PcKey::backslash},
    {51, PcKey::semicolon},
    {52, PcKey::apostrophe},
    {53, PcKey::grave},
    {54, PcKey::comma},
    {55, PcKey::period},
    {56, PcKey::slash},
    {57, PcKey::caps_lock},
    {58, PcKey::f1},
    {59, PcKey::f2},
    {60, PcKey::f3},
    {61, PcKey::f4},
    {62, PcKey::f5},
    {63, PcKey::f6},
    {64, PcKey::f7},
    {65, PcKey::f8},
    {66, PcKey::f9},
    {67, PcKey::f10},
    {68, PcKey::f11},
    {69, PcKey::f12},
    {70, PcKey::print_screen},
    {71, PcKey::scroll_lock},
    {72, PcKey::pause},
    {73, PcKey::insert},
    {74, PcKey::home},
    {75, PcKey::page_up},
    {76, PcKey::del},
    {77, PcKey::end},
    {78, PcKey::page_down},
    {79, PcKey::right},
    {80, PcKey::left},
    {81, PcKey::down},
    {82, PcKey::up},
    {83, PcKey::num_lock},
    {84, PcKey::keypad_divide},
    {85, PcKey::keypad_multiply},
    {86, PcKey::keypad_minus},
    {87, PcKey::keypad_plus},
    {88, PcKey::keypad_enter},
    {89, PcKey::keypad_1},
    {90, PcKey::keypad_2},
    {91, PcKey::keypad_3},
    {92, PcKey::keypad_4},
    {93, PcKey::keypad_5},
    {94, PcKey::keypad_6},
    {95, PcKey::keypad_7},
    {96, PcKey::keypad_8},
    {97, PcKey::keypad_9},
    {98, PcKey::keypad_0},
    {99, PcKey::keypad_period},
    {100, PcKey::iso_backslash},
    {101, PcKey::menu},
    {133, PcKey::keypad_comma},
    {135, PcKey::ro},
    {136, PcKey::katakana_hiragana},
    {137, PcKey::yen},
    {138, PcKey::henkan},
    {139, PcKey::muhenkan},
    {154, PcKey::sys_req},
    {224, PcKey::left_ctrl},
    {225, PcKey::left_shift},
    {226, PcKey::left_alt},
    {227, PcKey::left_windows},
    {228, PcKey::right_ctrl},
    {229, PcKey::right_shift},
    {230, PcKey::right_alt},
    {231, PcKey::right_windows},
};

}  // namespace

bool replay_old_key(uint32_t usage, uint16_t& key_id)
{
    if (usage >= OLD_KEY_LIMIT)
        return false;
    for (const UsageKey& entry : USAGE_KEYS) {
        if (entry.usage == usage) {
            key_id = pc_key_code(entry.key);
            return true;
        }
    }
    key_id = static_cast<uint16_t>(KEY_THE_PC_LACKS + usage);
    return true;
}
