// The window's keyboard and mouse: SDL's keys and mouse become host input
// the moment SDL reports them (also while waiting), through the host's input
// policy (pc/input_policy.h: its queue, held keys, focus and owed pause),
// handed to the core's input door only in pump(). The mouse is caught (kept
// inside the picture, the host's cursor hidden) only while a stage is
// played, the window has the focus and the pointer is over it.
#include <algorithm>

#include "pc/input_policy.h"
#include "pc/keymap.h"
#include "pc/machine.h"
#include "pc/mouse_driver.h"
#include "pc/replay.h"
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
    bool confinement_stale = false;  // the window's size changed while caught
    // The frame pixel last handed on as the pointer's place (or put under
    // the host's pointer to follow the game's own move of it).
    bool pointed = false;
    int pointed_x = 0;
    int pointed_y = 0;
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

// The window's sizes, the frame's rectangle among them non-empty.
struct Scale {
    int window_w = 0, window_h = 0;  // points
    int out_w = 0, out_h = 0;        // drawable pixels
    SDL_Rect frame_rect{};           // drawable pixels
};
bool current_scale(Scale& scale)
{
    return window_video_scale(scale.window_w, scale.window_h, scale.out_w, scale.out_h, scale.frame_rect) &&
        scale.window_w > 0 && scale.window_h > 0 && scale.frame_rect.w > 0 && scale.frame_rect.h > 0;
}

// A point of the drawable (in its pixels) as the frame pixel shown there
// (the nearest one on the letterbox).
void drawable_pixel(const Scale& scale, double drawable_x, double drawable_y, int& x_pixel, int& y_pixel)
{
    const double frame_x = (drawable_x - scale.frame_rect.x) * FRAME_W / scale.frame_rect.w;
    const double frame_y = (drawable_y - scale.frame_rect.y) * FRAME_H / scale.frame_rect.h;
    x_pixel = static_cast<int>(std::clamp(frame_x, 0.0, FRAME_W - 1.0));
    y_pixel = static_cast<int>(std::clamp(frame_y, 0.0, FRAME_H - 1.0));
}

// The frame's rectangle in window points: where the caught pointer stays.
SDL_Rect frame_in_points(const Scale& scale)
{
    const auto points = [](int pixels, int window, int out) {
        return static_cast<int>(static_cast<int64_t>(pixels) * window / out);
    };
    return {points(scale.frame_rect.x, scale.window_w, scale.out_w),
            points(scale.frame_rect.y, scale.window_h, scale.out_h),
            std::max(points(scale.frame_rect.w, scale.window_w, scale.out_w), 1),
            std::max(points(scale.frame_rect.h, scale.window_h, scale.out_h), 1)};
}

// The game moved its pointer itself (the keys' cursor, a stage's start, the
// driver's range): the host's pointer goes to the middle of that pixel, so
// that the hand goes on from where the game's pointer is, as a mouse read
// by its motion would.
void follow_the_games_pointer()
{
    int x = 0, y = 0;
    Scale scale;
    // (Not while a recording plays: its pointer is not the hand's.)
    if (!input.mouse_captured || replay_playing() || !input_policy_empty() || !mouse_driver_pixel(x, y) ||
        !current_scale(scale))
        return;
    if (input.pointed && x == input.pointed_x && y == input.pointed_y)
        return;
    const double drawable_x = scale.frame_rect.x + (x + 0.5) * scale.frame_rect.w / FRAME_W;
    const double drawable_y = scale.frame_rect.y + (y + 0.5) * scale.frame_rect.h / FRAME_H;
    input.pointed = true;
    input.pointed_x = x;
    input.pointed_y = y;
    // SDL on X11 does not warp a pointer kept in a rectangle (its barriers
    // stay up): the rectangle is taken away for the warp. (The motion the
    // warp makes comes back as the same pixel: not handed on.)
    SDL_Window* window = sdl_window();
    SDL_SetWindowMouseRect(window, nullptr);
    SDL_WarpMouseInWindow(window, static_cast<int>(drawable_x * scale.window_w / scale.out_w),
                          static_cast<int>(drawable_y * scale.window_h / scale.out_h));
    const SDL_Rect rect = frame_in_points(scale);
    SDL_SetWindowMouseRect(window, &rect);
}

void confine(bool caught)
{
    SDL_Window* window = sdl_window();
    Scale scale;
    if (caught && current_scale(scale)) {
        const SDL_Rect rect = frame_in_points(scale);
        SDL_SetWindowMouseRect(window, &rect);
    } else {
        SDL_SetWindowMouseRect(window, nullptr);
    }
    SDL_SetWindowMouseGrab(window, caught ? SDL_TRUE : SDL_FALSE);
    input.confinement_stale = false;
}

}  // namespace

void window_input_reset()
{
    input = Input{};
    input_policy_reset();
}

// ---- the mouse ----------------------------------------------------------------------

// Not SDL's relative mode: on X11 it reads XInput2's raw motion, in which an
// absolute device (a pen, a remote desktop, XTest) moves nothing, and SDL's
// motion event carries no word of which kind of device moved. So every
// motion is taken where it points, the frame pixel under the host's pointer;
// a mouse then moves the game's pointer one game pixel per shown pixel, as
// before. During a stage the pointer is caught instead: grabbed and kept on
// the picture (SDL_SetWindowMouseRect), the host's cursor hidden, and put
// where the game's pointer is whenever the game moves that itself.
void window_update_capture()
{
    const bool want = machine_stage_active() && input.window_focused && input.mouse_inside;
    if (want != input.mouse_captured) {
        input.mouse_captured = want;
        confine(want);
        SDL_ShowCursor(want ? SDL_DISABLE : SDL_ENABLE);
    } else if (want && input.confinement_stale) {
        confine(true);
    }
    follow_the_games_pointer();
}

void window_mouse_at(int x_points, int y_points)
{
    Scale scale;
    if (!current_scale(scale))
        return;
    int x = 0, y = 0;
    drawable_pixel(scale, static_cast<double>(x_points) * scale.out_w / scale.window_w,
                   static_cast<double>(y_points) * scale.out_h / scale.window_h, x, y);
    // A move within the pixel (or the warp of follow_the_games_pointer) changes nothing.
    if (input.pointed && x == input.pointed_x && y == input.pointed_y)
        return;
    input.pointed = true;
    input.pointed_x = x;
    input.pointed_y = y;
    input_policy_pointer_at(x, y);
}

// A touch screen's finger, at x, y of the window (0 to 1 each), becomes a
// pixel of the frame where it is shown (the nearest one on the letterbox).
bool finger_pixel(float x, float y, int& x_pixel, int& y_pixel)
{
    Scale scale;
    if (!current_scale(scale))
        return false;
    drawable_pixel(scale, static_cast<double>(x) * scale.out_w, static_cast<double>(y) * scale.out_h, x_pixel, y_pixel);
    return true;
}

void window_touch_event(const SDL_TouchFingerEvent& finger)
{
    int x = 0, y = 0;
    if (!finger_pixel(finger.x, finger.y, x, y))
        return;
    const auto id = static_cast<uint64_t>(finger.fingerId);
    input.pointed = false;  // the finger moves the pointer itself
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
        // The picture moved: so does where the caught pointer stays.
        input.confinement_stale = true;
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
