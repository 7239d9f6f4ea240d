// The page's keyboard, mouse, gamepad and visibility, through emscripten's
// html5.h, turned into the virtual PC's input. Events are queued as they come
// (the game is asleep in page_sleep then) and handed through the one input
// door (host_input) in pump(), at the machine's own moment, as the window's.
//
// Keys become the input script's key names (keymap_from_name), so a key in
// the page gives what the same key gives in a script and in the window. The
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

#include "pc/backend.h"
#include "pc/keymap.h"
#include "pc/machine.h"
#include "pc/browser/browser.h"

namespace {

constexpr const char* CANVAS = "#screen";
constexpr int FRAME_W = 320;
constexpr int FRAME_H = 200;
constexpr int STICK_LIMIT = 1000;
constexpr int MOUSE_BUTTONS = 3;  // left, right, middle: the host_mouse_button numbers

std::array<HostInput, 256> queue{};
size_t queued = 0;

// Held keys by the page's physical key code, so that a release finds its press.
struct HeldKey {
    std::array<char, 32> code;
    uint16_t key_id;
};
std::array<HeldKey, 16> held{};
size_t held_count = 0;
std::array<bool, MOUSE_BUTTONS> button_down{};

bool visible = true;
bool pause_owed = false;  // the stage went to the background and has not paused yet

bool gamepad_seen = false;
bool joy_connected = false;
int joy_x = 0, joy_y = 0;
std::array<bool, 2> joy_buttons{};

void push(const HostInput& input)
{
    // Consecutive positions merge: a fast hand does not fill the queue.
    if (input.kind == HostInputKind::mouse_position && queued > 0 &&
        queue[queued - 1].kind == HostInputKind::mouse_position) {
        queue[queued - 1] = input;
        return;
    }
    if (queued == queue.size())
        return;
    queue[queued++] = input;
    page_wake();
}

// ---- keyboard ---------------------------------------------------------------

struct CodeName {
    std::string_view code;
    std::string_view name;
};

// The page's key codes (KeyboardEvent.code) of keys that are not a character.
constexpr std::array<CodeName, 28> NAMED_CODES{{
    {"F1", "F1"}, {"F2", "F2"}, {"F3", "F3"}, {"F4", "F4"}, {"F5", "F5"}, {"F6", "F6"},
    {"F7", "F7"}, {"F8", "F8"}, {"F9", "F9"}, {"F10", "F10"}, {"F11", "F11"}, {"F12", "F12"},
    {"Enter", "Enter"}, {"NumpadEnter", "Enter"}, {"Backspace", "Backspace"}, {"Escape", "Escape"},
    {"Tab", "Tab"}, {"ArrowUp", "Up"}, {"ArrowDown", "Down"}, {"ArrowLeft", "Left"},
    {"ArrowRight", "Right"}, {"Home", "Home"}, {"End", "End"}, {"PageUp", "PgUp"},
    {"PageDown", "PgDn"}, {"Insert", "Insert"}, {"Delete", "Delete"}, {"Space", "Space"},
}};

// F11 (the browser's fullscreen) and F12 (its tools) stay the browser's.
bool browser_keeps(std::string_view code)
{
    return code == "F11" || code == "F12";
}

bool stroke_for(const EmscriptenKeyboardEvent& event, KeyStroke& stroke)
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

HeldKey* find_held(std::string_view code)
{
    for (size_t i = 0; i < held_count; ++i)
        if (code == held[i].code.data())
            return &held[i];
    return nullptr;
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
    // The machine repeats held keys at the BIOS typematic rate itself.
    if (!event->repeat && !find_held(code) && held_count < held.size()) {
        HeldKey& key = held[held_count++];
        std::snprintf(key.code.data(), key.code.size(), "%s", event->code);
        key.key_id = stroke.key_id;
        push({HostInputKind::key_down, stroke.key_id, stroke.ascii, stroke.scan});
    }
    return event->ctrlKey ? EM_FALSE : EM_TRUE;
}

void release_key(HeldKey* key)
{
    push({HostInputKind::key_up, key->key_id});
    *key = held[--held_count];
}

EM_BOOL on_key_up(int, const EmscriptenKeyboardEvent* event, void*)
{
    const std::string_view code(event->code);
    if (HeldKey* key = find_held(code))
        release_key(key);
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
    push({HostInputKind::mouse_position, 0, 0, 0, x, y});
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
    const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    if (button < 0 || button_down[button] == down)
        return EM_FALSE;
    if (down)
        on_mouse_move(type, event, nullptr);
    button_down[button] = down;
    push({HostInputKind::mouse_button, 0, 0, 0, button, down});
    return EM_TRUE;
}

// ---- focus ------------------------------------------------------------------

// Keys and buttons held when the canvas loses the focus would stay down (and
// repeat) in the machine: they are let go.
void release_everything()
{
    while (held_count > 0)
        release_key(&held[held_count - 1]);
    for (int button = 0; button < MOUSE_BUTTONS; ++button) {
        if (button_down[button]) {
            button_down[button] = false;
            push({HostInputKind::mouse_button, 0, 0, 0, button, 0});
        }
    }
}

void type_p()
{
    KeyStroke p;
    if (!keymap_from_char('p', p))
        return;
    push({HostInputKind::key_down, p.key_id, p.ascii, p.scan});
    push({HostInputKind::key_up, p.key_id});
}

EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void*)
{
    release_everything();
    return EM_FALSE;
}

// A stage whose tab goes to the background is paused as the player would
// pause it, with P: the game's own pause runs, and the countdown stops.
// Outside a stage and in the pause nothing is typed.
EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* event, void*)
{
    visible = !event->hidden;
    if (visible)
        return EM_FALSE;
    release_everything();
    if (machine_stage_active()) {
        pause_owed = true;
        type_p();
    }
    return EM_FALSE;
}

// The play loop takes one key a pass and throws away those typed behind it:
// while the stage goes on in the background, P is typed again whenever the
// console is empty; the pause, or the tab coming back, ends that.
void type_owed_pause()
{
    if (pause_owed && (!machine_stage_active() || visible))
        pause_owed = false;
    if (pause_owed && !console_has_byte() && queued == 0)
        type_p();
}

// ---- gamepad -------------------------------------------------------------------

EM_BOOL on_gamepad(int, const EmscriptenGamepadEvent*, void*)
{
    gamepad_seen = true;
    page_wake();
    return EM_FALSE;
}

int permille(double axis)
{
    return std::clamp(static_cast<int>(std::lround(axis * STICK_LIMIT)), -STICK_LIMIT, STICK_LIMIT);
}

// The first gamepad the page offers is joystick A: its left stick (or first
// two axes), its d-pad (the stick at full deflection) and its first two
// buttons (A and B of a standard pad).
void sample_gamepad()
{
    if (!gamepad_seen || emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS)
        return;
    EmscriptenGamepadEvent pad{};
    bool found = false;
    const int count = emscripten_get_num_gamepads();
    for (int index = 0; index < count && !found; ++index)
        found = emscripten_get_gamepad_status(index, &pad) == EMSCRIPTEN_RESULT_SUCCESS && pad.connected;
    if (found != joy_connected) {
        joy_connected = found;
        joy_x = joy_y = 0;
        joy_buttons = {};
        push({HostInputKind::joy_connect, 0, 0, 0, found, 0});
    }
    if (!found)
        return;
    const bool standard = std::strcmp(pad.mapping, "standard") == 0;
    auto pressed = [&](int b) { return b < pad.numButtons && pad.digitalButton[b]; };
    const int dpad_x = standard ? (pressed(14) ? -1 : pressed(15) ? 1 : 0) : 0;
    const int dpad_y = standard ? (pressed(12) ? -1 : pressed(13) ? 1 : 0) : 0;
    const int x = dpad_x != 0 ? dpad_x * STICK_LIMIT : (pad.numAxes > 0 ? permille(pad.axis[0]) : 0);
    const int y = dpad_y != 0 ? dpad_y * STICK_LIMIT : (pad.numAxes > 1 ? permille(pad.axis[1]) : 0);
    if (x != joy_x || y != joy_y) {
        joy_x = x;
        joy_y = y;
        push({HostInputKind::joy_stick, 0, 0, 0, x, y});
    }
    for (int b = 0; b < 2; ++b) {
        if (pressed(b) != joy_buttons[b]) {
            joy_buttons[b] = pressed(b);
            push({HostInputKind::joy_button, 0, 0, 0, b + 1, joy_buttons[b]});
        }
    }
}

}  // namespace

void browser_input_open()
{
    queued = 0;
    held_count = 0;
    button_down = {};
    visible = true;
    pause_owed = false;
    emscripten_set_keydown_callback(CANVAS, nullptr, EM_TRUE, on_key_down);
    emscripten_set_keyup_callback(CANVAS, nullptr, EM_TRUE, on_key_up);
    emscripten_set_mousemove_callback(CANVAS, nullptr, EM_TRUE, on_mouse_move);
    emscripten_set_mousedown_callback(CANVAS, nullptr, EM_TRUE, on_mouse_button);
    // A button let go outside the canvas is still let go.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_mouse_button);
    emscripten_set_blur_callback(CANVAS, nullptr, EM_TRUE, on_blur);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, on_visibility);
    emscripten_set_gamepadconnected_callback(nullptr, EM_TRUE, on_gamepad);
    emscripten_set_gamepaddisconnected_callback(nullptr, EM_TRUE, on_gamepad);
}

bool browser_input_pending()
{
    return queued > 0;
}

void browser_input_pump()
{
    sample_gamepad();
    type_owed_pause();
    for (size_t i = 0; i < queued; ++i)
        host_input(queue[i]);
    queued = 0;
}
