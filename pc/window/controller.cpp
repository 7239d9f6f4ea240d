// The window's game controller: the first joystick or gamepad SDL offers (at
// start or plugged in later) is joystick A of the game port; unplugging it
// disconnects the port, or hands it to another device still plugged in. A
// gamepad SDL knows gives its left stick, its d-pad (as the stick at full
// deflection) and A, B as buttons 1, 2; another device its first two axes,
// first hat and first two buttons (the rule is the host input policy's,
// pc/input_policy.h).
#include <algorithm>

#include "pc/input_policy.h"
#include "pc/window/input_files.h"
#include "pc/window/window.h"

namespace {

// SDL's axis range.
constexpr int SDL_AXIS_MAX = 32767;

struct Controller {
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;  // a stick SDL cannot map as a controller
    SDL_JoystickID instance = -1;
    int stick_x_permille = 0;
    int stick_y_permille = 0;
};
Controller pad;

int axis_permille(int16_t value)
{
    return std::clamp(static_cast<int>(value) * INPUT_POLICY_STICK_LIMIT / SDL_AXIS_MAX, -INPUT_POLICY_STICK_LIMIT,
                      INPUT_POLICY_STICK_LIMIT);
}

void push_stick()
{
    input_policy_pad_stick(pad.stick_x_permille, pad.stick_y_permille);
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
    pad.stick_x_permille = pad.stick_y_permille = 0;
    // Its own file wakes the wait (a virtual one has none: read at each pump).
    input_files_watch_controller(
        SDL_JoystickPath(pad.controller ? SDL_GameControllerGetJoystick(pad.controller) : pad.joystick));
    input_policy_pad_connect(true);
}

void close_device(SDL_JoystickID instance)
{
    if (instance != pad.instance)
        return;
    window_controller_close();
    input_policy_pad_connect(false);
    // Another device still plugged in takes over the game port.
    for (int device_index = 0; device_index < SDL_NumJoysticks() && !window_controller_open(); ++device_index)
        open_device(device_index);
}

void controller_button(uint8_t button, bool down)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        input_policy_pad_button(1, down);
        break;
    case SDL_CONTROLLER_BUTTON_B:
        input_policy_pad_button(2, down);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        input_policy_pad_dpad(-1, 0, down);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        input_policy_pad_dpad(1, 0, down);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        input_policy_pad_dpad(0, -1, down);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        input_policy_pad_dpad(0, 1, down);
        break;
    default:
        break;
    }
}

void joystick_hat(uint8_t value)
{
    input_policy_pad_hat((value & SDL_HAT_LEFT)        ? -1
                             : (value & SDL_HAT_RIGHT) ? 1
                                                       : 0,
                         (value & SDL_HAT_UP)         ? -1
                             : (value & SDL_HAT_DOWN) ? 1
                                                      : 0);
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
    if (window_controller_open())
        input_files_watch_controller(nullptr);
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
            input_policy_pad_button(event.jbutton.button + 1, event.type == SDL_JOYBUTTONDOWN);
        return true;
    case SDL_JOYHATMOTION:
        if (event.jhat.which == pad.instance && pad.joystick && event.jhat.hat == 0)
            joystick_hat(event.jhat.value);
        return true;
    default:
        return false;
    }
}
