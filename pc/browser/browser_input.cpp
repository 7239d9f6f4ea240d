// The page's keyboard, mouse, touch, gamepad and visibility, through emscripten's
// html5.h, turned into the virtual PC's input. Events go into the host's
// input policy (pc/input_policy.h) as they come (the game is asleep in
// page_sleep then), which hands them through the one input door in pump(),
// at the machine's own moment, as the window's.
//
// Keys become the input script's key names (keymap_from_name), so a key in
// the page gives what the same key gives in a script and in the window; the
// key's place (KeyboardEvent.code) becomes the PC key (page_keys.cpp). The
// browser's own meaning of a key the game takes (F5 reload, F1 help, F3 find,
// F10 and Alt menus, Backspace back) is suppressed, and only while the
// canvas has the focus: the handlers sit on the canvas. Ctrl combinations
// still reach the browser (its shortcuts stay), and the game gets them too.
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "pc/browser/browser.h"
#include "pc/browser/page_keys.h"
#include "pc/input_policy.h"
#include "pc/keymap.h"

namespace {

constexpr const char* CANVAS = "#screen";
constexpr int FRAME_W = 320;
constexpr int FRAME_H = 200;
// The standard mapping's buttons: A, B, and the d-pad up, down, left, right.
constexpr int PAD_BUTTONS = 2;
constexpr std::array<int, 4> DPAD_BUTTONS{12, 13, 14, 15};
constexpr std::array<std::array<int, 2>, 4> DPAD_DIRECTIONS{{{0, -1}, {0, 1}, {-1, 0}, {1, 0}}};

// What the page's gamepad showed at the last sample.
struct Input {
    bool gamepad_seen = false;
    bool joy_connected = false;
    std::array<bool, PAD_BUTTONS> joy_buttons{};
    std::array<bool, DPAD_BUTTONS.size()> dpad{};
};
Input input;

// ---- keyboard ---------------------------------------------------------------

struct CodeName {
    std::string_view code;
    std::string_view name;
};

// The page's key codes (KeyboardEvent.code) of keys that are not a character.
constexpr std::array<CodeName, 28> NAMED_CODES{{
    {"F1", "F1"},
    {"F2", "F2"},
    {"F3", "F3"},
    {"F4", "F4"},
    {"F5", "F5"},
    {"F6", "F6"},
    {"F7", "F7"},
    {"F8", "F8"},
    {"F9", "F9"},
    {"F10", "F10"},
    {"F11", "F11"},
    {"F12", "F12"},
    {"Enter", "Enter"},
    {"NumpadEnter", "Enter"},
    {"Backspace", "Backspace"},
    {"Escape", "Escape"},
    {"Tab", "Tab"},
    {"ArrowUp", "Up"},
    {"ArrowDown", "Down"},
    {"ArrowLeft", "Left"},
    {"ArrowRight", "Right"},
    {"Home", "Home"},
    {"End", "End"},
    {"PageUp", "PgUp"},
    {"PageDown", "PgDn"},
    {"Insert", "Insert"},
    {"Delete", "Delete"},
    {"Space", "Space"},
}};

// F11 (the browser's fullscreen) and F12 (its tools) stay the browser's.
bool browser_keeps(std::string_view code)
{
    return code == "F11" || code == "F12";
}

bool meaning_of(const EmscriptenKeyboardEvent& event, KeyStroke& stroke)
{
    const std::string_view code(event.code);
    bool delivers = true;
    const bool letter = code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z';
    if (letter && (event.altKey || event.ctrlKey)) {
        char name[7] = {};
        std::snprintf(name, sizeof name, "%s-%c", event.altKey ? "Alt" : "Ctrl", code[3]);
        return keymap_from_name(name, stroke, delivers) && delivers;
    }
    for (const CodeName& named : NAMED_CODES)
        if (named.code == code)
            return keymap_from_name(named.name, stroke, delivers) && delivers;
    const std::string_view key(event.key);
    return key.size() == 1 && keymap_from_char(key[0], stroke);
}

// What the key gives the console, named as the physical key it is.
bool stroke_for(const EmscriptenKeyboardEvent& event, KeyStroke& stroke)
{
    if (!meaning_of(event, stroke))
        return false;
    stroke.key_id = page_pc_key(event.code);
    return stroke.key_id != 0;
}

// The page names a physical key by its KeyboardEvent.code; the policy
// pairs a release with its press by a number: the code's FNV-1a hash (the
// page's few hundred codes give distinct ones).
uint32_t host_key_of(std::string_view code)
{
    uint32_t hash = 2166136261u;
    for (const char c : code)
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    return hash;
}

EM_BOOL on_key_down(int, const EmscriptenKeyboardEvent* event, void*)
{
    const std::string_view code(event->code);
    if (browser_keeps(code))
        return EM_FALSE;
    const bool alt_alone = code == "AltLeft" || code == "AltRight";
    KeyStroke stroke;
    if (!stroke_for(*event, stroke))
        return alt_alone ? EM_TRUE : EM_FALSE;
    if (!event->repeat)
        input_policy_key_down(host_key_of(code), stroke.key_id, stroke.ascii, stroke.scan);
    return event->ctrlKey ? EM_FALSE : EM_TRUE;
}

EM_BOOL on_key_up(int, const EmscriptenKeyboardEvent* event, void*)
{
    const std::string_view code(event->code);
    input_policy_key_up(host_key_of(code));
    return browser_keeps(code) || event->ctrlKey ? EM_FALSE : EM_TRUE;
}

// ---- mouse ---------------------------------------------------------------------

// The pointer's place on the canvas, in screen pixels: the canvas shows the
// whole frame (the letterbox lies around it), so its size is the frame's.
EM_BOOL on_mouse_move(int, const EmscriptenMouseEvent* event, void*)
{
    double css_w = 0, css_h = 0;
    if (emscripten_get_element_css_size(CANVAS, &css_w, &css_h) != EMSCRIPTEN_RESULT_SUCCESS || css_w <= 0 ||
        css_h <= 0)
        return EM_FALSE;
    const int x = std::clamp(static_cast<int>(std::floor(event->targetX * FRAME_W / css_w)), 0, FRAME_W - 1);
    const int y = std::clamp(static_cast<int>(std::floor(event->targetY * FRAME_H / css_h)), 0, FRAME_H - 1);
    input_policy_mouse_position(x, y);
    return EM_FALSE;
}

// The page numbers buttons 0 left, 1 middle, 2 right.
int button_of(unsigned short page_button)
{
    switch (page_button) {
    case 0:
        return 0;
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return -1;
    }
}

EM_BOOL on_mouse_button(int type, const EmscriptenMouseEvent* event, void*)
{
    const int button = button_of(event->button);
    if (button < 0)
        return EM_FALSE;
    const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    if (down)
        on_mouse_move(type, event, nullptr);
    input_policy_mouse_button(button, down);
    return EM_TRUE;
}

// ---- touch ------------------------------------------------------------------

// Fingers on the canvas, in screen pixels; what a tap, a long press and a
// drag mean is the input policy's. Taking the event (EM_TRUE) keeps the
// browser from making mouse events of it as well.
EM_BOOL on_touch(int type, const EmscriptenTouchEvent* event, void*)
{
    double css_w = 0, css_h = 0;
    if (emscripten_get_element_css_size(CANVAS, &css_w, &css_h) != EMSCRIPTEN_RESULT_SUCCESS || css_w <= 0 ||
        css_h <= 0)
        return EM_FALSE;
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& touch = event->touches[i];
        if (!touch.isChanged)
            continue;
        const int x = std::clamp(static_cast<int>(std::floor(touch.targetX * FRAME_W / css_w)), 0, FRAME_W - 1);
        const int y = std::clamp(static_cast<int>(std::floor(touch.targetY * FRAME_H / css_h)), 0, FRAME_H - 1);
        const auto finger = static_cast<uint64_t>(static_cast<uint32_t>(touch.identifier));
        switch (type) {
        case EMSCRIPTEN_EVENT_TOUCHSTART:
            input_policy_touch_down(finger, x, y);
            break;
        case EMSCRIPTEN_EVENT_TOUCHMOVE:
            input_policy_touch_move(finger, x, y);
            break;
        case EMSCRIPTEN_EVENT_TOUCHCANCEL:
            input_policy_touch_cancel(finger);
            break;
        default:
            input_policy_touch_up(finger, x, y);
            break;
        }
    }
    return EM_TRUE;
}

// ---- focus ------------------------------------------------------------------

// Keys and buttons held when the canvas loses the keyboard are let go; a
// stage whose tab goes to the background is paused as well (the policy's
// rules, pc/input_policy.h).
EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void*)
{
    input_policy_release_everything();
    return EM_FALSE;
}

EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* event, void*)
{
    if (event->hidden)
        input_policy_focus_lost();
    else
        input_policy_focus_gained();
    return EM_FALSE;
}

// ---- gamepad -------------------------------------------------------------------

EM_BOOL on_gamepad(int, const EmscriptenGamepadEvent*, void*)
{
    input.gamepad_seen = true;
    page_wake();
    return EM_FALSE;
}

int permille(double axis)
{
    return std::clamp(static_cast<int>(std::lround(axis * INPUT_POLICY_STICK_LIMIT)), -INPUT_POLICY_STICK_LIMIT,
                      INPUT_POLICY_STICK_LIMIT);
}

// The first gamepad the page offers is joystick A: its left stick (or first
// two axes), its d-pad (standard mapping) and its first two buttons (A and
// B of a standard pad); the page gives their states, the policy changes.
void sample_gamepad()
{
    if (!input.gamepad_seen || emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS)
        return;
    EmscriptenGamepadEvent pad{};
    bool found = false;
    const int count = emscripten_get_num_gamepads();
    for (int index = 0; index < count && !found; ++index)
        found = emscripten_get_gamepad_status(index, &pad) == EMSCRIPTEN_RESULT_SUCCESS && pad.connected;
    if (found != input.joy_connected) {
        input.joy_connected = found;
        input.joy_buttons = {};
        input.dpad = {};
        input_policy_pad_connect(found);
    }
    if (!found)
        return;
    const bool standard = std::strcmp(pad.mapping, "standard") == 0;
    auto pressed = [&](int b) { return b < pad.numButtons && pad.digitalButton[b]; };
    input_policy_pad_stick(pad.numAxes > 0 ? permille(pad.axis[0]) : 0, pad.numAxes > 1 ? permille(pad.axis[1]) : 0);
    for (size_t d = 0; d < DPAD_BUTTONS.size(); ++d) {
        const bool now = standard && pressed(DPAD_BUTTONS[d]);
        if (now != input.dpad[d]) {
            input.dpad[d] = now;
            input_policy_pad_dpad(DPAD_DIRECTIONS[d][0], DPAD_DIRECTIONS[d][1], now);
        }
    }
    for (int b = 0; b < PAD_BUTTONS; ++b) {
        if (pressed(b) != input.joy_buttons[b]) {
            input.joy_buttons[b] = pressed(b);
            input_policy_pad_button(b + 1, pressed(b));
        }
    }
}

}  // namespace

void browser_input_open()
{
    input = Input{};
    input_policy_reset(page_wake);
    emscripten_set_keydown_callback(CANVAS, nullptr, EM_TRUE, on_key_down);
    emscripten_set_keyup_callback(CANVAS, nullptr, EM_TRUE, on_key_up);
    emscripten_set_mousemove_callback(CANVAS, nullptr, EM_TRUE, on_mouse_move);
    emscripten_set_mousedown_callback(CANVAS, nullptr, EM_TRUE, on_mouse_button);
    // A button let go outside the canvas is still let go.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_mouse_button);
    emscripten_set_touchstart_callback(CANVAS, nullptr, EM_TRUE, on_touch);
    emscripten_set_touchmove_callback(CANVAS, nullptr, EM_TRUE, on_touch);
    emscripten_set_touchend_callback(CANVAS, nullptr, EM_TRUE, on_touch);
    emscripten_set_touchcancel_callback(CANVAS, nullptr, EM_TRUE, on_touch);
    emscripten_set_blur_callback(CANVAS, nullptr, EM_TRUE, on_blur);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, on_visibility);
    emscripten_set_gamepadconnected_callback(nullptr, EM_TRUE, on_gamepad);
    emscripten_set_gamepaddisconnected_callback(nullptr, EM_TRUE, on_gamepad);
}

void browser_input_pump()
{
    sample_gamepad();
    input_policy_pump();
}
