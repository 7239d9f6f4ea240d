// The window's game controller: the first joystick or gamepad SDL offers (at
// start or plugged in later) is joystick A of the game port; unplugging it
// disconnects the port, or hands it to another device still plugged in. A
// gamepad SDL knows gives its left stick, its d-pad (as the stick at full
// deflection) and A, B as buttons 1, 2; another device its first two axes,
// first hat and first two buttons.
#include <algorithm>

#include "pc/window/window.h"

namespace {

// SDL's axis range and the host's.
constexpr int SDL_AXIS_MAX = 32767;
constexpr int STICK_LIMIT = 1000;

struct Controller {
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;  // a stick SDL cannot map as a controller
    SDL_JoystickID instance = -1;
    int stick_x_permille = 0;
    int stick_y_permille = 0;
    int dpad_x = 0;  // -1, 0, 1
    int dpad_y = 0;
};
Controller pad;

int axis_permille(int16_t value)
{
    return std::clamp(static_cast<int>(value) * STICK_LIMIT / SDL_AXIS_MAX, -STICK_LIMIT, STICK_LIMIT);
}

void push_stick()
{
    const int x = pad.dpad_x != 0 ? pad.dpad_x * STICK_LIMIT : pad.stick_x_permille;
    const int y = pad.dpad_y != 0 ? pad.dpad_y * STICK_LIMIT : pad.stick_y_permille;
    window_queue_push({HostInputKind::joy_stick, 0, 0, 0, x, y});
}

void push_button(int button, bool down)
{
    window_queue_push({HostInputKind::joy_button, 0, 0, 0, button, down ? 1 : 0});
}

void open_device(int device_index)
{
    if (window_controller_open())
        return;
    if (SDL_IsGameController(device_index)) {
        pad.controller = SDL_GameControllerOpen(device_index);
        if (!pad.controller)
            return;
        pad.instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad.controller));
    } else {
        pad.joystick = SDL_JoystickOpen(device_index);
        if (!pad.joystick)
            return;
        pad.instance = SDL_JoystickInstanceID(pad.joystick);
    }
    pad.stick_x_permille = pad.stick_y_permille = pad.dpad_x = pad.dpad_y = 0;
    window_queue_push({HostInputKind::joy_connect, 0, 0, 0, 1, 0});
}

void close_device(SDL_JoystickID instance)
{
    if (instance != pad.instance)
        return;
    window_controller_close();
    window_queue_push({HostInputKind::joy_connect, 0, 0, 0, 0, 0});
    // Another device still plugged in takes over the game port.
    for (int device_index = 0; device_index < SDL_NumJoysticks() && !window_controller_open(); ++device_index)
        open_device(device_index);
}

// A d-pad direction pressed or released: the axis follows the latest press,
// and a release only clears the direction it ends.
void dpad_press(int& axis, int direction, bool down)
{
    if (down)
        axis = direction;
    else if (axis == direction)
        axis = 0;
    push_stick();
}

void controller_button(uint8_t button, bool down)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        push_button(1, down);
        break;
    case SDL_CONTROLLER_BUTTON_B:
        push_button(2, down);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        dpad_press(pad.dpad_x, -1, down);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        dpad_press(pad.dpad_x, 1, down);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        dpad_press(pad.dpad_y, -1, down);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        dpad_press(pad.dpad_y, 1, down);
        break;
    default:
        break;
    }
}

void joystick_hat(uint8_t value)
{
    pad.dpad_x = (value & SDL_HAT_LEFT) ? -1 : (value & SDL_HAT_RIGHT) ? 1 : 0;
    pad.dpad_y = (value & SDL_HAT_UP) ? -1 : (value & SDL_HAT_DOWN) ? 1 : 0;
    push_stick();
}

}  // namespace

void window_controller_reset()
{
    pad = Controller{};
}

bool window_controller_open()
{
    return pad.controller != nullptr || pad.joystick != nullptr;
}

void window_controller_close()
{
    if (pad.controller)
        SDL_GameControllerClose(pad.controller);
    if (pad.joystick)
        SDL_JoystickClose(pad.joystick);
    pad.controller = nullptr;
    pad.joystick = nullptr;
    pad.instance = -1;
}

bool window_controller_event(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_JOYDEVICEADDED:
        open_device(event.jdevice.which);
        return true;
    case SDL_JOYDEVICEREMOVED:
        close_device(event.jdevice.which);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        if (event.caxis.which != pad.instance || !pad.controller)
            return true;
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            pad.stick_x_permille = axis_permille(event.caxis.value);
        else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
            pad.stick_y_permille = axis_permille(event.caxis.value);
        else
            return true;
        push_stick();
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (event.cbutton.which == pad.instance && pad.controller)
            controller_button(event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    case SDL_JOYAXISMOTION:
        if (event.jaxis.which != pad.instance || !pad.joystick || event.jaxis.axis > 1)
            return true;
        (event.jaxis.axis == 0 ? pad.stick_x_permille : pad.stick_y_permille) = axis_permille(event.jaxis.value);
        push_stick();
        return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (event.jbutton.which == pad.instance && pad.joystick && event.jbutton.button < 2)
            push_button(event.jbutton.button + 1, event.type == SDL_JOYBUTTONDOWN);
        return true;
    case SDL_JOYHATMOTION:
        if (event.jhat.which == pad.instance && pad.joystick && event.jhat.hat == 0)
            joystick_hat(event.jhat.value);
        return true;
    default:
        return false;
    }
}
