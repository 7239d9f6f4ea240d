// The window's keyboard and mouse: SDL's keys and mouse become host input
// the moment SDL reports them (also while waiting), through the host's input
// policy (pc/input_policy.h: its queue, held keys, focus and owed pause),
// handed to the core's input door only in pump(). The mouse is captured
// (relative mode) only while a stage is played, the window has the focus and
// the pointer is over it.
#include <algorithm>

#include "pc/input_policy.h"
#include "pc/keymap.h"
#include "pc/machine.h"
#include "pc/window/sdl_backend.h"
#include "pc/window/window.h"
#include "pc/window/window_keys.h"

namespace {

constexpr int MOUSE_BUTTON_LEFT = 0;
constexpr int MOUSE_BUTTON_RIGHT = 1;
constexpr int MOUSE_BUTTON_MIDDLE = 2;

struct Input {
    bool mouse_captured = false;  // what this backend asked SDL for last
    bool window_focused = false;
    bool mouse_inside = false;
    int64_t motion_rest_x = 0;  // parts of a game pixel, see window_mouse_motion
    int64_t motion_rest_y = 0;
};
Input input;

int mouse_button_index(uint8_t sdl_button)
{
    switch (sdl_button) {
    case SDL_BUTTON_LEFT:
        return MOUSE_BUTTON_LEFT;
    case SDL_BUTTON_RIGHT:
        return MOUSE_BUTTON_RIGHT;
    case SDL_BUTTON_MIDDLE:
        return MOUSE_BUTTON_MIDDLE;
    default:
        return -1;
    }
}

}  // namespace

void window_input_reset()
{
    input = Input{};
    input_policy_reset();
}

// ---- the mouse ----------------------------------------------------------------------

void window_update_capture()
{
    const bool want = machine_stage_active() && input.window_focused && input.mouse_inside;
    if (want == input.mouse_captured)
        return;
    input.mouse_captured = want;
    SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
}

// Hand motion in window points becomes motion in game pixels: one game pixel
// per screen pixel of the shown frame. The rest carries over to the next
// event, kept exactly as a numerator over the scale's denominator.
void window_mouse_motion(int xrel, int yrel)
{
    int window_w = 0, window_h = 0, out_w = 0, out_h = 0;
    SDL_Rect frame_rect{};
    if (!window_video_scale(window_w, window_h, out_w, out_h, frame_rect))
        return;
    // game pixels = points * (drawable / points) * (frame pixels / drawable pixels of the frame)
    const int64_t denominator_x = static_cast<int64_t>(window_w) * frame_rect.w;
    const int64_t denominator_y = static_cast<int64_t>(window_h) * frame_rect.h;
    if (denominator_x <= 0 || denominator_y <= 0)
        return;
    input.motion_rest_x += static_cast<int64_t>(xrel) * out_w * FRAME_W;
    input.motion_rest_y += static_cast<int64_t>(yrel) * out_h * FRAME_H;
    const int dx = static_cast<int>(input.motion_rest_x / denominator_x);
    const int dy = static_cast<int>(input.motion_rest_y / denominator_y);
    input.motion_rest_x -= dx * denominator_x;
    input.motion_rest_y -= dy * denominator_y;
    input_policy_mouse_motion(dx, dy);
}

// A touch screen's finger, at x, y of the window (0 to 1 each), becomes a
// pixel of the frame where it is shown (the nearest one on the letterbox).
bool finger_pixel(float x, float y, int& x_pixel, int& y_pixel)
{
    int window_w = 0, window_h = 0, out_w = 0, out_h = 0;
    SDL_Rect frame_rect{};
    if (!window_video_scale(window_w, window_h, out_w, out_h, frame_rect) || frame_rect.w <= 0 || frame_rect.h <= 0)
        return false;
    const double drawable_x = static_cast<double>(x) * out_w - frame_rect.x;
    const double drawable_y = static_cast<double>(y) * out_h - frame_rect.y;
    x_pixel = std::clamp(static_cast<int>(drawable_x * FRAME_W / frame_rect.w), 0, FRAME_W - 1);
    y_pixel = std::clamp(static_cast<int>(drawable_y * FRAME_H / frame_rect.h), 0, FRAME_H - 1);
    return true;
}

void window_touch_event(const SDL_TouchFingerEvent& finger)
{
    int x = 0, y = 0;
    if (!finger_pixel(finger.x, finger.y, x, y))
        return;
    const auto id = static_cast<uint64_t>(finger.fingerId);
    if (finger.type == SDL_FINGERDOWN)
        input_policy_touch_down(id, x, y);
    else if (finger.type == SDL_FINGERMOTION)
        input_policy_touch_move(id, x, y);
    else if (finger.type == SDL_FINGERUP)
        input_policy_touch_up(id, x, y);
}

void window_mouse_button(const SDL_MouseButtonEvent& button)
{
    // The mouse SDL makes of a touch: the finger itself is taken instead.
    if (button.which == SDL_TOUCH_MOUSEID)
        return;
    const int index = mouse_button_index(button.button);
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    input_policy_mouse_button(index, down);
    if (down && !input.mouse_inside) {
        input.mouse_inside = true;
        window_update_capture();
    }
}

void window_input_window_event(const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        input.window_focused = true;
        input_policy_focus_gained();
        input.mouse_inside = SDL_GetMouseFocus() == sdl_window();
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        input.window_focused = false;
        input_policy_focus_lost();
        break;
    case SDL_WINDOWEVENT_ENTER:
        input.mouse_inside = true;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        input.mouse_inside = false;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The rest of a pixel was measured at the old scale.
        input.motion_rest_x = input.motion_rest_y = 0;
        break;
    default:
        break;
    }
}

bool sdl_mouse_captured()
{
    return input.mouse_captured;
}

// ---- the keyboard -------------------------------------------------------------------

void window_key_event(const SDL_KeyboardEvent& key)
{
    const SDL_Scancode scancode = key.keysym.scancode;
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return;
    if (key.type == SDL_KEYUP) {
        input_policy_key_up(static_cast<uint32_t>(scancode));
        return;
    }
    // The machine repeats held keys at the BIOS typematic rate itself.
    if (key.repeat != 0)
        return;
    // The window's own keys never reach the game.
    if ((key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT) != 0) {
        window_toggle_fullscreen();
        return;
    }
    if (scancode == SDL_SCANCODE_F12) {
        window_save_numbered_screenshot();
        return;
    }
    KeyStroke stroke;
    if (!window_key_stroke(key.keysym, stroke))
        return;
    input_policy_key_down(static_cast<uint32_t>(scancode), stroke.key_id, stroke.ascii, stroke.scan);
}
