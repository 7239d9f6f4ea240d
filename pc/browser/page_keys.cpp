// The page names a physical key by KeyboardEvent.code, after the key's place
// on the US layout; the PC by its own key codes. This table is the whole
// translation, so nothing of the page's names reaches the core or a recording.
#include "pc/browser/page_keys.h"

#include "pc/keymap.h"

namespace {

struct CodeKey {
    std::string_view code;
    PcKey key;
};

constexpr CodeKey CODE_KEYS[] = {
    {"Escape", PcKey::escape},
    {"Digit1", PcKey::digit_1}, {"Digit2", PcKey::digit_2}, {"Digit3", PcKey::digit_3},
    {"Digit4", PcKey::digit_4}, {"Digit5", PcKey::digit_5}, {"Digit6", PcKey::digit_6},
    {"Digit7", PcKey::digit_7}, {"Digit8", PcKey::digit_8}, {"Digit9", PcKey::digit_9},
    {"Digit0", PcKey::digit_0},
    {"Minus", PcKey::minus}, {"Equal", PcKey::equals}, {"Backspace", PcKey::backspace}, {"Tab", PcKey::tab},
    {"KeyQ", PcKey::q}, {"KeyW", PcKey::w}, {"KeyE", PcKey::e}, {"KeyR", PcKey::r}, {"KeyT", PcKey::t},
    {"KeyY", PcKey::y}, {"KeyU", PcKey::u}, {"KeyI", PcKey::i}, {"KeyO", PcKey::o}, {"KeyP", PcKey::p},
    {"BracketLeft", PcKey::left_bracket}, {"BracketRight", PcKey::right_bracket},
    {"Enter", PcKey::enter}, {"ControlLeft", PcKey::left_ctrl},
    {"KeyA", PcKey::a}, {"KeyS", PcKey::s}, {"KeyD", PcKey::d}, {"KeyF", PcKey::f}, {"KeyG", PcKey::g},
    {"KeyH", PcKey::h}, {"KeyJ", PcKey::j}, {"KeyK", PcKey::k}, {"KeyL", PcKey::l},
    {"Semicolon", PcKey::semicolon}, {"Quote", PcKey::apostrophe}, {"Backquote", PcKey::grave},
    {"ShiftLeft", PcKey::left_shift}, {"Backslash", PcKey::backslash},
    {"KeyZ", PcKey::z}, {"KeyX", PcKey::x}, {"KeyC", PcKey::c}, {"KeyV", PcKey::v}, {"KeyB", PcKey::b},
    {"KeyN", PcKey::n}, {"KeyM", PcKey::m},
    {"Comma", PcKey::comma}, {"Period", PcKey::period}, {"Slash", PcKey::slash},
    {"ShiftRight", PcKey::right_shift}, {"NumpadMultiply", PcKey::keypad_multiply},
    {"AltLeft", PcKey::left_alt}, {"Space", PcKey::space}, {"CapsLock", PcKey::caps_lock},
    {"F1", PcKey::f1}, {"F2", PcKey::f2}, {"F3", PcKey::f3}, {"F4", PcKey::f4}, {"F5", PcKey::f5},
    {"F6", PcKey::f6}, {"F7", PcKey::f7}, {"F8", PcKey::f8}, {"F9", PcKey::f9}, {"F10", PcKey::f10},
    {"NumLock", PcKey::num_lock}, {"ScrollLock", PcKey::scroll_lock},
    {"Numpad7", PcKey::keypad_7}, {"Numpad8", PcKey::keypad_8}, {"Numpad9", PcKey::keypad_9},
    {"NumpadSubtract", PcKey::keypad_minus},
    {"Numpad4", PcKey::keypad_4}, {"Numpad5", PcKey::keypad_5}, {"Numpad6", PcKey::keypad_6},
    {"NumpadAdd", PcKey::keypad_plus},
    {"Numpad1", PcKey::keypad_1}, {"Numpad2", PcKey::keypad_2}, {"Numpad3", PcKey::keypad_3},
    {"Numpad0", PcKey::keypad_0}, {"NumpadDecimal", PcKey::keypad_period},
    {"IntlBackslash", PcKey::iso_backslash}, {"F11", PcKey::f11}, {"F12", PcKey::f12},
    {"KanaMode", PcKey::katakana_hiragana}, {"IntlRo", PcKey::ro}, {"Convert", PcKey::henkan},
    {"NonConvert", PcKey::muhenkan}, {"IntlYen", PcKey::yen}, {"NumpadComma", PcKey::keypad_comma},
    {"NumpadEnter", PcKey::keypad_enter}, {"ControlRight", PcKey::right_ctrl},
    {"NumpadDivide", PcKey::keypad_divide}, {"PrintScreen", PcKey::print_screen},
    {"AltRight", PcKey::right_alt},
    {"Home", PcKey::home}, {"ArrowUp", PcKey::up}, {"PageUp", PcKey::page_up},
    {"ArrowLeft", PcKey::left}, {"ArrowRight", PcKey::right}, {"End", PcKey::end},
    {"ArrowDown", PcKey::down}, {"PageDown", PcKey::page_down},
    {"Insert", PcKey::insert}, {"Delete", PcKey::del},
    {"MetaLeft", PcKey::left_windows}, {"MetaRight", PcKey::right_windows},
    {"ContextMenu", PcKey::menu}, {"Pause", PcKey::pause},
};

}  // namespace

uint16_t page_pc_key(std::string_view code)
{
    for (const CodeKey& entry : CODE_KEYS)
        if (entry.code == code)
            return pc_key_code(entry.key);
    return 0;
}
