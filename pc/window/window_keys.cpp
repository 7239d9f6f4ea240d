// SDL names a physical key by its scancode and what the layout prints on it
// by its keycode; the PC names both by its own key codes (pc/keymap.h). The
// tables below are the whole translation, so nothing of SDL reaches the core
// or a recording.
#include "pc/window/window_keys.h"

namespace {

struct ScancodeKey {
    SDL_Scancode scancode;
    PcKey key;
};

constexpr ScancodeKey SCANCODE_KEYS[] = {
    {SDL_SCANCODE_ESCAPE, PcKey::escape},
    {SDL_SCANCODE_1, PcKey::digit_1},
    {SDL_SCANCODE_2, PcKey::digit_2},
    {SDL_SCANCODE_3, PcKey::digit_3},
    {SDL_SCANCODE_4, PcKey::digit_4},
    {SDL_SCANCODE_5, PcKey::digit_5},
    {SDL_SCANCODE_6, PcKey::digit_6},
    {SDL_SCANCODE_7, PcKey::digit_7},
    {SDL_SCANCODE_8, PcKey::digit_8},
    {SDL_SCANCODE_9, PcKey::digit_9},
    {SDL_SCANCODE_0, PcKey::digit_0},
    {SDL_SCANCODE_MINUS, PcKey::minus},
    {SDL_SCANCODE_EQUALS, PcKey::equals},
    {SDL_SCANCODE_BACKSPACE, PcKey::backspace},
    {SDL_SCANCODE_TAB, PcKey::tab},
    {SDL_SCANCODE_Q, PcKey::q},
    {SDL_SCANCODE_W, PcKey::w},
    {SDL_SCANCODE_E, PcKey::e},
    {SDL_SCANCODE_R, PcKey::r},
    {SDL_SCANCODE_T, PcKey::t},
    {SDL_SCANCODE_Y, PcKey::y},
    {SDL_SCANCODE_U, PcKey::u},
    {SDL_SCANCODE_I, PcKey::i},
    {SDL_SCANCODE_O, PcKey::o},
    {SDL_SCANCODE_P, PcKey::p},
    {SDL_SCANCODE_LEFTBRACKET, PcKey::left_bracket},
    {SDL_SCANCODE_RIGHTBRACKET, PcKey::right_bracket},
    {SDL_SCANCODE_RETURN, PcKey::enter},
    {SDL_SCANCODE_LCTRL, PcKey::left_ctrl},
    {SDL_SCANCODE_A, PcKey::a},
    {SDL_SCANCODE_S, PcKey::s},
    {SDL_SCANCODE_D, PcKey::d},
    {SDL_SCANCODE_F, PcKey::f},
    {SDL_SCANCODE_G, PcKey::g},
    {SDL_SCANCODE_H, PcKey::h},
    {SDL_SCANCODE_J, PcKey::j},
    {SDL_SCANCODE_K, PcKey::k},
    {SDL_SCANCODE_L, PcKey::l},
    {SDL_SCANCODE_SEMICOLON, PcKey::semicolon},
    {SDL_SCANCODE_APOSTROPHE, PcKey::apostrophe},
    {SDL_SCANCODE_GRAVE, PcKey::grave},
    {SDL_SCANCODE_LSHIFT, PcKey::left_shift},
    {SDL_SCANCODE_BACKSLASH, PcKey::backslash},
    // The key beside Enter on the ISO layout sends the same code as backslash.
    {SDL_SCANCODE_NONUSHASH, PcKey::backslash},
    {SDL_SCANCODE_Z, PcKey::z},
    {SDL_SCANCODE_X, PcKey::x},
    {SDL_SCANCODE_C, PcKey::c},
    {SDL_SCANCODE_V, PcKey::v},
    {SDL_SCANCODE_B, PcKey::b},
    {SDL_SCANCODE_N, PcKey::n},
    {SDL_SCANCODE_M, PcKey::m},
    {SDL_SCANCODE_COMMA, PcKey::comma},
    {SDL_SCANCODE_PERIOD, PcKey::period},
    {SDL_SCANCODE_SLASH, PcKey::slash},
    {SDL_SCANCODE_RSHIFT, PcKey::right_shift},
    {SDL_SCANCODE_KP_MULTIPLY, PcKey::keypad_multiply},
    {SDL_SCANCODE_LALT, PcKey::left_alt},
    {SDL_SCANCODE_SPACE, PcKey::space},
    {SDL_SCANCODE_CAPSLOCK, PcKey::caps_lock},
    {SDL_SCANCODE_F1, PcKey::f1},
    {SDL_SCANCODE_F2, PcKey::f2},
    {SDL_SCANCODE_F3, PcKey::f3},
    {SDL_SCANCODE_F4, PcKey::f4},
    {SDL_SCANCODE_F5, PcKey::f5},
    {SDL_SCANCODE_F6, PcKey::f6},
    {SDL_SCANCODE_F7, PcKey::f7},
    {SDL_SCANCODE_F8, PcKey::f8},
    {SDL_SCANCODE_F9, PcKey::f9},
    {SDL_SCANCODE_F10, PcKey::f10},
    {SDL_SCANCODE_NUMLOCKCLEAR, PcKey::num_lock},
    {SDL_SCANCODE_SCROLLLOCK, PcKey::scroll_lock},
    {SDL_SCANCODE_KP_7, PcKey::keypad_7},
    {SDL_SCANCODE_KP_8, PcKey::keypad_8},
    {SDL_SCANCODE_KP_9, PcKey::keypad_9},
    {SDL_SCANCODE_KP_MINUS, PcKey::keypad_minus},
    {SDL_SCANCODE_KP_4, PcKey::keypad_4},
    {SDL_SCANCODE_KP_5, PcKey::keypad_5},
    {SDL_SCANCODE_KP_6, PcKey::keypad_6},
    {SDL_SCANCODE_KP_PLUS, PcKey::keypad_plus},
    {SDL_SCANCODE_KP_1, PcKey::keypad_1},
    {SDL_SCANCODE_KP_2, PcKey::keypad_2},
    {SDL_SCANCODE_KP_3, PcKey::keypad_3},
    {SDL_SCANCODE_KP_0, PcKey::keypad_0},
    {SDL_SCANCODE_KP_PERIOD, PcKey::keypad_period},
    {SDL_SCANCODE_SYSREQ, PcKey::sys_req},
    {SDL_SCANCODE_NONUSBACKSLASH, PcKey::iso_backslash},
    {SDL_SCANCODE_F11, PcKey::f11},
    {SDL_SCANCODE_F12, PcKey::f12},
    {SDL_SCANCODE_INTERNATIONAL2, PcKey::katakana_hiragana},
    {SDL_SCANCODE_INTERNATIONAL1, PcKey::ro},
    {SDL_SCANCODE_INTERNATIONAL4, PcKey::henkan},
    {SDL_SCANCODE_INTERNATIONAL5, PcKey::muhenkan},
    {SDL_SCANCODE_INTERNATIONAL3, PcKey::yen},
    {SDL_SCANCODE_KP_COMMA, PcKey::keypad_comma},
    {SDL_SCANCODE_KP_ENTER, PcKey::keypad_enter},
    {SDL_SCANCODE_RCTRL, PcKey::right_ctrl},
    {SDL_SCANCODE_KP_DIVIDE, PcKey::keypad_divide},
    {SDL_SCANCODE_PRINTSCREEN, PcKey::print_screen},
    {SDL_SCANCODE_RALT, PcKey::right_alt},
    {SDL_SCANCODE_HOME, PcKey::home},
    {SDL_SCANCODE_UP, PcKey::up},
    {SDL_SCANCODE_PAGEUP, PcKey::page_up},
    {SDL_SCANCODE_LEFT, PcKey::left},
    {SDL_SCANCODE_RIGHT, PcKey::right},
    {SDL_SCANCODE_END, PcKey::end},
    {SDL_SCANCODE_DOWN, PcKey::down},
    {SDL_SCANCODE_PAGEDOWN, PcKey::page_down},
    {SDL_SCANCODE_INSERT, PcKey::insert},
    {SDL_SCANCODE_DELETE, PcKey::del},
    {SDL_SCANCODE_LGUI, PcKey::left_windows},
    {SDL_SCANCODE_RGUI, PcKey::right_windows},
    {SDL_SCANCODE_APPLICATION, PcKey::menu},
    {SDL_SCANCODE_PAUSE, PcKey::pause},
};

// The meanings a layout gives keys that type no character: SDL's keycodes
// of the keys the console has a code for (keymap_translate).
struct KeycodeMeaning {
    SDL_Keycode sym;
    PcKey key;
};

constexpr KeycodeMeaning KEYCODE_MEANINGS[] = {
    {SDLK_RETURN, PcKey::enter},
    {SDLK_BACKSPACE, PcKey::backspace},
    {SDLK_ESCAPE, PcKey::escape},
    {SDLK_TAB, PcKey::tab},
    {SDLK_F1, PcKey::f1},
    {SDLK_F2, PcKey::f2},
    {SDLK_F3, PcKey::f3},
    {SDLK_F4, PcKey::f4},
    {SDLK_F5, PcKey::f5},
    {SDLK_F6, PcKey::f6},
    {SDLK_F7, PcKey::f7},
    {SDLK_F8, PcKey::f8},
    {SDLK_F9, PcKey::f9},
    {SDLK_F10, PcKey::f10},
    {SDLK_F11, PcKey::f11},
    {SDLK_F12, PcKey::f12},
    {SDLK_UP, PcKey::up},
    {SDLK_DOWN, PcKey::down},
    {SDLK_LEFT, PcKey::left},
    {SDLK_RIGHT, PcKey::right},
    {SDLK_HOME, PcKey::home},
    {SDLK_END, PcKey::end},
    {SDLK_PAGEUP, PcKey::page_up},
    {SDLK_PAGEDOWN, PcKey::page_down},
    {SDLK_INSERT, PcKey::insert},
    {SDLK_DELETE, PcKey::del},
    {SDLK_KP_7, PcKey::keypad_7},
    {SDLK_KP_8, PcKey::keypad_8},
    {SDLK_KP_9, PcKey::keypad_9},
    {SDLK_KP_4, PcKey::keypad_4},
    {SDLK_KP_5, PcKey::keypad_5},
    {SDLK_KP_6, PcKey::keypad_6},
    {SDLK_KP_1, PcKey::keypad_1},
    {SDLK_KP_2, PcKey::keypad_2},
    {SDLK_KP_3, PcKey::keypad_3},
    {SDLK_KP_0, PcKey::keypad_0},
    {SDLK_KP_PERIOD, PcKey::keypad_period},
    {SDLK_KP_DIVIDE, PcKey::keypad_divide},
    {SDLK_KP_MULTIPLY, PcKey::keypad_multiply},
    {SDLK_KP_MINUS, PcKey::keypad_minus},
    {SDLK_KP_PLUS, PcKey::keypad_plus},
    {SDLK_KP_ENTER, PcKey::keypad_enter},
    {SDLK_PAUSE, PcKey::pause},
};

uint8_t mods_of(uint16_t sdl_mod)
{
    uint8_t mods = 0;
    if (sdl_mod & KMOD_SHIFT)
        mods |= KEY_MOD_SHIFT;
    if (sdl_mod & KMOD_CTRL)
        mods |= KEY_MOD_CTRL;
    if (sdl_mod & KMOD_ALT)
        mods |= KEY_MOD_ALT;
    if (sdl_mod & KMOD_CAPS)
        mods |= KEY_MOD_CAPS_LOCK;
    if (sdl_mod & KMOD_NUM)
        mods |= KEY_MOD_NUM_LOCK;
    return mods;
}

}  // namespace

uint16_t window_pc_key(SDL_Scancode scancode)
{
    for (const ScancodeKey& entry : SCANCODE_KEYS)
        if (entry.scancode == scancode)
            return pc_key_code(entry.key);
    return 0;
}

bool window_key_stroke(const SDL_Keysym& keysym, KeyStroke& out)
{
    HostKey key;
    key.key_id = window_pc_key(keysym.scancode);
    if (key.key_id == 0)
        return false;
    // SDL gives a printable key its layout's unshifted character as keycode.
    if (keysym.sym >= ' ' && keysym.sym <= '~') {
        key.character = static_cast<char>(keysym.sym);
    } else {
        for (const KeycodeMeaning& entry : KEYCODE_MEANINGS)
            if (entry.sym == keysym.sym)
                key.meaning = entry.key;
    }
    return keymap_translate(key, mods_of(keysym.mod), out);
}
