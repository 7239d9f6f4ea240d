// Joysticks and gamepads that SDL offers (its own virtual devices here, on
// the offscreen video driver) drive joystick A of the game port: the game's
// own axis readings, calibration and buttons see them; unplugging
// disconnects; a device plugged in later is taken up.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

#include "devices/joystick.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "rules/game_state.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/window_readback.h"

namespace {

constexpr uint64_t MS = 1000;

class SdlJoystickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(start_offscreen_window());
        pc_set_close_handler([] {});
        // SDL passes joystick input only to a focused window; the offscreen one never is.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        settle();
        game = GameState{};
    }
    void TearDown() override
    {
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        machine_shutdown_for_test();
    }
    // SDL's events reach the machine at its next idle.
    static void settle()
    {
        pc_wait_until_us(pc_now_us() + 2 * MS);
        pc_wait_until_us(pc_now_us() + 2 * MS);
    }
};

// A device as SDL shows it: a gamepad it knows, or a plain stick.
struct DeviceCase {
    const char* name;
    SDL_JoystickType type;
    int axes;
    int buttons;
    int hats;
    // Where its stick, buttons and d-pad are.
    int x_axis;
    int y_axis;
    int button_1;
    int button_2;
    int dpad_up_button;  // -1: the d-pad is hat 0
};
void PrintTo(const DeviceCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.axes << " axes, " << c.buttons << " buttons, " << c.hats << " hats)";
}

const DeviceCase GAMEPAD{"Gamepad",
                         SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                         SDL_CONTROLLER_AXIS_MAX,
                         SDL_CONTROLLER_BUTTON_MAX,
                         0,
                         SDL_CONTROLLER_AXIS_LEFTX,
                         SDL_CONTROLLER_AXIS_LEFTY,
                         SDL_CONTROLLER_BUTTON_A,
                         SDL_CONTROLLER_BUTTON_B,
                         SDL_CONTROLLER_BUTTON_DPAD_UP};
const DeviceCase PLAIN_STICK{"PlainStick", SDL_JOYSTICK_TYPE_FLIGHT_STICK, 3, 4, 1, 0, 1, 0, 1, -1};

class SdlDeviceTest : public SdlJoystickTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(SdlDeviceTest, TheDeviceIsJoystickAOnTheGamePortUntilUnplugged)
{
    const DeviceCase c = GetParam();
    EXPECT_EQ(joy_x(), JOY_NO_ANSWER) << "nothing plugged in";
    const int device = SDL_JoystickAttachVirtual(c.type, c.axes, c.buttons, c.hats);
    ASSERT_GE(device, 0) << SDL_GetError();
    EXPECT_EQ(SDL_IsGameController(device) == SDL_TRUE, c.type == SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    SDL_Joystick* stick = SDL_JoystickOpen(device);
    ASSERT_NE(stick, nullptr);
    settle();

    // Centred: well above 0 and with room on both sides; the full range stays
    // far inside the 1279 port reads after which an axis does not answer.
    joy_calibrate();
    EXPECT_EQ(game.joy_present, 1);
    EXPECT_NEAR(game.joy_centre_x, 86, 1);
    EXPECT_NEAR(game.joy_centre_y, 86, 1);
    SDL_JoystickSetVirtualAxis(stick, c.x_axis, SDL_JOYSTICK_AXIS_MAX);
    SDL_JoystickSetVirtualAxis(stick, c.y_axis, SDL_JOYSTICK_AXIS_MIN);
    settle();
    EXPECT_NEAR(joy_x(), 169, 2) << "full right";
    EXPECT_NEAR(joy_y(), 3, 1) << "full up";
    const JoyCursorKeys keys = joy_cursor_keys();
    EXPECT_EQ(keys.horizontal, 333);
    EXPECT_EQ(keys.vertical, 328);

    // The d-pad steers like the stick at full deflection.
    SDL_JoystickSetVirtualAxis(stick, c.x_axis, 0);
    SDL_JoystickSetVirtualAxis(stick, c.y_axis, 0);
    if (c.dpad_up_button >= 0)
        SDL_JoystickSetVirtualButton(stick, c.dpad_up_button, SDL_PRESSED);
    else
        SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_UP);
    settle();
    EXPECT_NEAR(joy_x(), 86, 1);
    EXPECT_NEAR(joy_y(), 3, 1) << "d-pad up";

    SDL_JoystickSetVirtualButton(stick, c.button_1, SDL_PRESSED);
    settle();
    EXPECT_EQ(joy_buttons(), JOY_BUTTON_1);
    SDL_JoystickSetVirtualButton(stick, c.button_2, SDL_PRESSED);
    settle();
    EXPECT_EQ(joy_buttons(), JOY_BUTTON_1 | JOY_BUTTON_2);
    SDL_JoystickSetVirtualButton(stick, c.button_1, SDL_RELEASED);
    settle();
    EXPECT_EQ(joy_buttons(), JOY_BUTTON_2);

    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(device);
    settle();
    EXPECT_EQ(joy_x(), JOY_NO_ANSWER) << "unplugged";
    EXPECT_EQ(joy_buttons(), 0) << "the buttons of a missing port read as released";
    joy_cursor_keys();
    EXPECT_EQ(game.joy_present, 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, SdlDeviceTest, ::testing::Values(GAMEPAD, PLAIN_STICK),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

TEST_F(SdlJoystickTest, AStickPluggedInLaterIsFoundByTheNextCalibration)
{
    joy_calibrate();
    EXPECT_EQ(game.joy_present, 0);
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 2, 2, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    settle();
    joy_calibrate();
    EXPECT_EQ(game.joy_present, 1);
}

TEST_F(SdlJoystickTest, WhenTheStickInUseIsUnpluggedAnotherOnePluggedInTakesOver)
{
    const int first = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 2, 2, 0);
    ASSERT_GE(first, 0) << SDL_GetError();
    settle();
    const int second = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(second, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(second);
    ASSERT_NE(pad, nullptr);
    settle();
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    settle();
    EXPECT_EQ(joy_buttons(), 0) << "the first stick found is the one in use";
    SDL_JoystickDetachVirtual(first);
    settle();
    EXPECT_NE(joy_x(), JOY_NO_ANSWER) << "the gamepad is joystick A now";
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
    settle();
    EXPECT_NE(joy_buttons() & JOY_BUTTON_2, 0);
    SDL_JoystickClose(pad);
}

}  // namespace
