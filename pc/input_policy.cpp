// The host input policy (pc/input_policy.h): one queue, the held keys and
// buttons, the owed pause and the game controller's state, in one struct.
#include "pc/input_policy.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "pc/backend.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/keymap.h"

namespace {

constexpr int MOUSE_BUTTONS = 3;  // left, right, middle: the host_mouse_button numbers
constexpr int PAD_BUTTONS = 2;

struct HeldKey {
    uint32_t host_key;
    uint16_t key_id;
};

// The controller as the backend reports it, and what was handed on of it.
struct Pad {
    int stick_x_permille = 0;
    int stick_y_permille = 0;
    int dpad_x = 0;  // -1, 0, 1
    int dpad_y = 0;
    int sent_x = 0;
    int sent_y = 0;
    std::array<bool, PAD_BUTTONS> button_down{};
};

// The finger a touch screen follows (the first one down; others do nothing).
struct Touch {
    bool down = false;
    uint64_t finger = 0;
    uint64_t down_at_us = 0;  // virtual time
    int start_x = 0;
    int start_y = 0;
    bool dragging = false;    // moved too far for a tap or a long press
    bool long_press = false;  // the right button is down for it
};

struct Policy {
    std::array<HostInput, INPUT_POLICY_QUEUE_CAPACITY> queue{};
    size_t queued = 0;
    void (*wake)() = nullptr;
    std::array<HeldKey, INPUT_POLICY_HELD_KEYS> held{};
    size_t held_count = 0;
    std::array<bool, MOUSE_BUTTONS> button_down{};
    bool focused = true;
    bool pause_owed = false;  // the stage lost the player and has not paused yet
    // When each mouse button's press last went through the door (virtual time).
    std::array<uint64_t, MOUSE_BUTTONS> pressed_at_us{};
    Touch touch;
    Pad pad;
};
Policy policy;

HeldKey* find_held(uint32_t host_key)
{
    for (size_t i = 0; i < policy.held_count; ++i)
        if (policy.held[i].host_key == host_key)
            return &policy.held[i];
    return nullptr;
}

void release_key(HeldKey* key)
{
    input_policy_push({HostInputKind::key_up, key->key_id});
    *key = policy.held[--policy.held_count];
}

// The play loop takes one key a pass and throws away those typed behind it:
// a P that found keys waiting (a held cursor key's repeats) is lost, so it
// is typed again while it is owed.
void type_p()
{
    KeyStroke p;
    if (!keymap_from_char('p', p))
        return;
    input_policy_push({HostInputKind::key_down, p.key_id, p.ascii, p.scan});
    input_policy_push({HostInputKind::key_up, p.key_id});
}

// A button's release waits at the front of the queue (and all behind it)
// until its press is old enough for the game to have seen it.
bool held_back(const HostInput& input, uint64_t now_us)
{
    return input.kind == HostInputKind::mouse_button && input.b == 0 && input.a >= 0 && input.a < MOUSE_BUTTONS &&
        now_us < policy.pressed_at_us[input.a] + INPUT_POLICY_CLICK_HOLD_US;
}

void deliver()
{
    const uint64_t now_us = machine_now();
    size_t sent = 0;
    for (; sent < policy.queued && !held_back(policy.queue[sent], now_us); ++sent) {
        const HostInput& input = policy.queue[sent];
        if (input.kind == HostInputKind::mouse_button && input.b != 0 && input.a >= 0 && input.a < MOUSE_BUTTONS)
            policy.pressed_at_us[input.a] = now_us;
        host_input(input);
    }
    std::copy(policy.queue.begin() + static_cast<std::ptrdiff_t>(sent),
              policy.queue.begin() + static_cast<std::ptrdiff_t>(policy.queued), policy.queue.begin());
    policy.queued -= sent;
}

// A finger held still long enough is the right button.
void check_long_press()
{
    Touch& touch = policy.touch;
    if (!touch.down || touch.dragging || touch.long_press ||
        machine_now() < touch.down_at_us + INPUT_POLICY_LONG_PRESS_US)
        return;
    touch.long_press = true;
    input_policy_mouse_button(1, true);
}

void push_stick()
{
    Pad& pad = policy.pad;
    const int x = pad.dpad_x != 0 ? pad.dpad_x * INPUT_POLICY_STICK_LIMIT : pad.stick_x_permille;
    const int y = pad.dpad_y != 0 ? pad.dpad_y * INPUT_POLICY_STICK_LIMIT : pad.stick_y_permille;
    if (x == pad.sent_x && y == pad.sent_y)
        return;
    pad.sent_x = x;
    pad.sent_y = y;
    input_policy_push({HostInputKind::joy_stick, 0, 0, 0, x, y});
}

int clamp_stick(int permille)
{
    return std::clamp(permille, -INPUT_POLICY_STICK_LIMIT, INPUT_POLICY_STICK_LIMIT);
}

}  // namespace

void input_policy_reset(void (*wake)())
{
    policy = Policy{};
    policy.wake = wake;
}

// ---- the queue ---------------------------------------------------------------

bool input_policy_push(const HostInput& input)
{
    if (policy.queued > 0) {
        HostInput& last = policy.queue[policy.queued - 1];
        if (input.kind == HostInputKind::mouse_motion && last.kind == HostInputKind::mouse_motion) {
            last.a += input.a;
            last.b += input.b;
            return true;
        }
        if (input.kind == HostInputKind::mouse_position && last.kind == HostInputKind::mouse_position) {
            last = input;
            return true;
        }
    }
    if (policy.queued >= policy.queue.size())
        return false;
    policy.queue[policy.queued++] = input;
    if (policy.wake)
        policy.wake();
    return true;
}

bool input_policy_pending()
{
    return policy.queued > 0 && !held_back(policy.queue[0], machine_now());
}

bool input_policy_empty()
{
    return policy.queued == 0;
}

bool input_policy_has_room()
{
    return policy.queued + INPUT_POLICY_HELD_KEYS + MOUSE_BUTTONS + 2 < policy.queue.size();
}

void input_policy_pump()
{
    check_long_press();
    deliver();
    if (policy.pause_owed && (!machine_stage_active() || policy.focused))
        policy.pause_owed = false;
    // (Not behind a held-back release: the P typed already waits there.)
    if (policy.pause_owed && !console_has_byte() && policy.queued == 0) {
        type_p();
        deliver();
    }
}

// ---- keys ------------------------------------------------------------------

void input_policy_key_down(uint32_t host_key, uint16_t key_id, uint8_t ascii, uint8_t scan)
{
    if (find_held(host_key) || policy.held_count == policy.held.size())
        return;
    policy.held[policy.held_count++] = {host_key, key_id};
    input_policy_push({HostInputKind::key_down, key_id, ascii, scan});
}

void input_policy_key_up(uint32_t host_key)
{
    if (HeldKey* key = find_held(host_key))
        release_key(key);
}

// ---- the mouse ---------------------------------------------------------------

void input_policy_mouse_motion(int dx_pixels, int dy_pixels)
{
    if (dx_pixels != 0 || dy_pixels != 0)
        input_policy_push({HostInputKind::mouse_motion, 0, 0, 0, dx_pixels, dy_pixels});
}

void input_policy_mouse_position(int x_pixel, int y_pixel)
{
    input_policy_push({HostInputKind::mouse_position, 0, 0, 0, x_pixel, y_pixel});
}

void input_policy_mouse_button(int button, bool down)
{
    if (button < 0 || button >= MOUSE_BUTTONS || policy.button_down[button] == down)
        return;
    policy.button_down[button] = down;
    input_policy_push({HostInputKind::mouse_button, 0, 0, 0, button, down ? 1 : 0});
}

void input_policy_pointer_at(int x_pixel, int y_pixel)
{
    input_policy_mouse_position(x_pixel, y_pixel);
}

// ---- touch -------------------------------------------------------------------

void input_policy_touch_down(uint64_t finger, int x_pixel, int y_pixel)
{
    Touch& touch = policy.touch;
    if (touch.down)
        return;
    touch = Touch{true, finger, machine_now(), x_pixel, y_pixel, false, false};
    input_policy_pointer_at(x_pixel, y_pixel);
}

void input_policy_touch_move(uint64_t finger, int x_pixel, int y_pixel)
{
    Touch& touch = policy.touch;
    if (!touch.down || touch.finger != finger)
        return;
    const int distance = std::max(std::abs(x_pixel - touch.start_x), std::abs(y_pixel - touch.start_y));
    if (distance > INPUT_POLICY_TAP_SLOP_PIXELS)
        touch.dragging = true;
    input_policy_pointer_at(x_pixel, y_pixel);
}

void input_policy_touch_up(uint64_t finger, int x_pixel, int y_pixel)
{
    Touch& touch = policy.touch;
    if (!touch.down || touch.finger != finger)
        return;
    input_policy_touch_move(finger, x_pixel, y_pixel);
    check_long_press();
    if (touch.long_press) {
        input_policy_mouse_button(1, false);
    } else if (!touch.dragging) {
        input_policy_mouse_button(0, true);
        input_policy_mouse_button(0, false);
    }
    touch = Touch{};
}

void input_policy_touch_cancel(uint64_t finger)
{
    Touch& touch = policy.touch;
    if (!touch.down || touch.finger != finger)
        return;
    if (touch.long_press)
        input_policy_mouse_button(1, false);
    touch = Touch{};
}

// ---- the focus ---------------------------------------------------------------

// Keys and buttons held when the focus goes would otherwise stay down (and
// repeat) in the machine.
void input_policy_release_everything()
{
    policy.touch = Touch{};
    while (policy.held_count > 0)
        release_key(&policy.held[policy.held_count - 1]);
    for (int button = 0; button < MOUSE_BUTTONS; ++button)
        input_policy_mouse_button(button, false);
}

// A stage that loses the player is paused as the player would pause it,
// with P through the console: the game's own pause runs, with its wipe and
// picture, and the countdown stops. Outside a stage, and during the pause
// (where P would end it), the focus may go and come freely.
void input_policy_focus_lost()
{
    policy.focused = false;
    input_policy_release_everything();
    if (!machine_stage_active())
        return;
    policy.pause_owed = true;
    type_p();
}

void input_policy_focus_gained()
{
    policy.focused = true;
}

// ---- the game controller -------------------------------------------------------

void input_policy_pad_connect(bool connected)
{
    // The game port keeps the last stick and buttons: a controller that goes
    // leaves them centred and up for the next one.
    Pad& pad = policy.pad;
    pad.stick_x_permille = pad.stick_y_permille = pad.dpad_x = pad.dpad_y = 0;
    push_stick();
    for (int button = 1; button <= PAD_BUTTONS; ++button)
        input_policy_pad_button(button, false);
    input_policy_push({HostInputKind::joy_connect, 0, 0, 0, connected ? 1 : 0, 0});
}

void input_policy_pad_stick(int x_permille, int y_permille)
{
    policy.pad.stick_x_permille = clamp_stick(x_permille);
    policy.pad.stick_y_permille = clamp_stick(y_permille);
    push_stick();
}

void input_policy_pad_dpad(int dx, int dy, bool down)
{
    const auto press = [down](int& axis, int direction) {
        if (direction == 0)
            return;
        if (down)
            axis = direction;
        else if (axis == direction)
            axis = 0;
    };
    press(policy.pad.dpad_x, std::clamp(dx, -1, 1));
    press(policy.pad.dpad_y, std::clamp(dy, -1, 1));
    push_stick();
}

void input_policy_pad_hat(int dx, int dy)
{
    policy.pad.dpad_x = std::clamp(dx, -1, 1);
    policy.pad.dpad_y = std::clamp(dy, -1, 1);
    push_stick();
}

void input_policy_pad_button(int button, bool down)
{
    if (button < 1 || button > PAD_BUTTONS || policy.pad.button_down[button - 1] == down)
        return;
    policy.pad.button_down[button - 1] = down;
    input_policy_push({HostInputKind::joy_button, 0, 0, 0, button, down ? 1 : 0});
}
