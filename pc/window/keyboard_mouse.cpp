// The window's keyboard and mouse: SDL's keys and mouse become host input
// the moment SDL reports them (also while waiting), kept in a small queue
// and handed to the core's input door only in pump(). The mouse is captured
// (relative mode) only while a stage is played, the window has the focus and
// the pointer is over it; a stage that loses the focus is paused with P.
#include <array>

#include "pc/keymap.h"
#include "pc/machine.h"
#include "pc/window/sdl_backend.h"
#include "pc/window/window.h"

namespace {

constexpr size_t QUEUE_CAPACITY = 256;

constexpr int MOUSE_BUTTON_LEFT = 0;
constexpr int MOUSE_BUTTON_RIGHT = 1;
constexpr int MOUSE_BUTTON_MIDDLE = 2;

struct Input {
    // Input waiting for pump().
    std::array<HostInput, QUEUE_CAPACITY> queue{};
    size_t queued = 0;
    bool mouse_captured = false;  // what this backend asked SDL for last
    bool window_focused = false;
    bool pause_owed = false;  // the stage lost the focus and has not paused yet
    bool mouse_inside = false;
    int64_t motion_rest_x = 0;  // parts of a game pixel, see window_mouse_motion
    int64_t motion_rest_y = 0;
    // Keys whose press reached the core, so each release pairs with a press.
    std::array<bool, SDL_NUM_SCANCODES> key_held{};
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

// Keys and buttons held when the focus goes would otherwise stay down (and
// repeat) in the machine: they are let go.
void release_everything()
{
    for (size_t scancode = 0; scancode < input.key_held.size(); ++scancode) {
        if (input.key_held[scancode]) {
            input.key_held[scancode] = false;
            window_queue_push({HostInputKind::key_up, static_cast<uint16_t>(scancode)});
        }
    }
    const uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
    for (uint8_t b : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE})
        if (buttons & SDL_BUTTON(b))
            window_queue_push({HostInputKind::mouse_button, 0, 0, 0, mouse_button_index(b), 0});
}

// A stage that loses the window's focus is paused as the player would pause
// it, with P through the console: the game's own pause_stage runs, with its
// wipe and picture, and the countdown stops. Outside a stage, and during the
// pause (where P would end it), the focus may go and come freely.
void type_p()
{
    KeyStroke p;
    if (!keymap_from_char('p', p))
        return;
    window_queue_push({HostInputKind::key_down, p.key_id, p.ascii, p.scan});
    window_queue_push({HostInputKind::key_up, p.key_id});
}

void pause_stage_for_lost_focus()
{
    if (!machine_stage_active())
        return;
    input.pause_owed = true;
    type_p();
}

}  // namespace

void window_input_reset()
{
    input = Input{};
}

// ---- the queue ------------------------------------------------------------------------

bool window_queue_push(const HostInput& event)
{
    if (input.queued >= QUEUE_CAPACITY)
        return false;
    input.queue[input.queued++] = event;
    return true;
}

bool window_queue_empty()
{
    return input.queued == 0;
}

bool window_queue_has_room()
{
    return input.queued + SDL_NUM_SCANCODES / 8 < QUEUE_CAPACITY;
}

void window_queue_deliver()
{
    for (size_t i = 0; i < input.queued; ++i)
        host_input(input.queue[i]);
    input.queued = 0;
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
    if (dx == 0 && dy == 0)
        return;
    // Consecutive motions merge, so a fast hand does not fill the queue.
    if (input.queued > 0 && input.queue[input.queued - 1].kind == HostInputKind::mouse_motion) {
        input.queue[input.queued - 1].a += dx;
        input.queue[input.queued - 1].b += dy;
        return;
    }
    window_queue_push({HostInputKind::mouse_motion, 0, 0, 0, dx, dy});
}

void window_mouse_button(const SDL_MouseButtonEvent& button)
{
    const int index = mouse_button_index(button.button);
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    if (index >= 0)
        window_queue_push({HostInputKind::mouse_button, 0, 0, 0, index, down ? 1 : 0});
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
        input.mouse_inside = SDL_GetMouseFocus() == sdl_window();
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        input.window_focused = false;
        release_everything();
        pause_stage_for_lost_focus();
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

// The play loop takes one key a pass and throws away those typed behind it:
// a P that found keys waiting (a held cursor key's repeats) is lost. While
// the stage goes on without the focus, P is typed again whenever the
// console is empty; the pause, or the focus coming back, ends that.
void window_pause_if_owed()
{
    if (input.pause_owed && (!machine_stage_active() || input.window_focused))
        input.pause_owed = false;
    if (input.pause_owed && !console_has_byte()) {
        type_p();
        window_queue_deliver();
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
        if (input.key_held[scancode]) {
            input.key_held[scancode] = false;
            window_queue_push({HostInputKind::key_up, static_cast<uint16_t>(scancode)});
        }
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
    if (!keymap_translate(key.keysym.sym, scancode, key.keysym.mod, stroke))
        return;
    if (input.key_held[scancode])
        return;
    input.key_held[scancode] = true;
    window_queue_push({HostInputKind::key_down, stroke.key_id, stroke.ascii, stroke.scan});
}
