// The window backend in the real machine, on SDL's offscreen video driver:
// SDL's keyboard, mouse and window events reach the console, the mouse
// driver and the close request as a player's input would; waiting keeps to
// its contract.
#include <SDL2/SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "pc/input_policy.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/window/sdl_backend.h"
#include "tests/support/game_port_timing.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/window_keys.h"
#include "tests/support/window_readback.h"

namespace {

constexpr uint64_t MS = 1000;
int close_requests = 0;

class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(start_offscreen_window());
        close_requests = 0;
        pc_set_close_handler([] { ++close_requests; });
        // Let the window's own start-up traffic pass.
        pc_wait_until_us(pc_now_us() + 5 * MS);
        drain();
    }
    void TearDown() override { machine_shutdown_for_test(); }

    static std::vector<uint8_t> drain()
    {
        std::vector<uint8_t> bytes;
        while (pc_kbhit())
            bytes.push_back(pc_getch());
        return bytes;
    }
    // Hands SDL events to the machine: the next idle pumps them.
    static void settle() { pc_wait_until_us(pc_now_us() + 2 * MS); }
};

TEST_F(SdlBackendTest, KeysReachTheConsoleAsThePcDeliversThem)
{
    push_key(SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, true);
    push_key(SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, false);
    push_key(SDLK_s, SDL_SCANCODE_S, KMOD_LSHIFT, true);
    push_key(SDLK_s, SDL_SCANCODE_S, KMOD_NONE, false);
    push_key(SDLK_x, SDL_SCANCODE_X, KMOD_LALT, true);
    push_key(SDLK_x, SDL_SCANCODE_X, KMOD_LALT, false);
    settle();
    EXPECT_EQ(drain(), (std::vector<uint8_t>{0, 59, 'S', 0, 45}));
}

TEST_F(SdlBackendTest, SdlsOwnKeyRepeatIsIgnored)
{
    push_key(SDLK_a, SDL_SCANCODE_A, KMOD_NONE, true);
    push_key(SDLK_a, SDL_SCANCODE_A, KMOD_NONE, true, true);
    push_key(SDLK_a, SDL_SCANCODE_A, KMOD_NONE, true, true);
    push_key(SDLK_a, SDL_SCANCODE_A, KMOD_NONE, false);
    settle();
    EXPECT_EQ(drain(), (std::vector<uint8_t>{'a'}));
}

TEST_F(SdlBackendTest, AHeldKeyRepeatsAtTheTypematicRateUntilReleased)
{
    pc_set_typematic(0, 0);  // 250 ms, then 30 a second
    push_key(SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, true);
    settle();
    pc_wait_until_us(pc_now_us() + 400 * MS);
    const auto held = drain();
    EXPECT_GT(held.size(), 2u * 2) << "the press and at least one repeat, two bytes each";
    push_key(SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, false);
    settle();
    drain();
    pc_wait_until_us(pc_now_us() + 300 * MS);
    EXPECT_TRUE(drain().empty()) << "the release stopped the repeat";
}

TEST_F(SdlBackendTest, AltEnterIsTheWindowsAndNotTheGames)
{
    push_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, true);
    push_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, false);
    push_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, true);
    push_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, false);
    push_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, true);
    push_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, false);
    settle();
    EXPECT_EQ(drain(), (std::vector<uint8_t>{13}));
}

TEST_F(SdlBackendTest, LosingTheFocusLetsGoOfHeldKeys)
{
    pc_set_typematic(0, 0);
    push_key(SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, true);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    focus.window.windowID = 1;
    ASSERT_EQ(SDL_PushEvent(&focus), 1);
    settle();
    EXPECT_EQ(drain(), (std::vector<uint8_t>{0, 75}));
    pc_wait_until_us(pc_now_us() + 500 * MS);
    EXPECT_TRUE(drain().empty()) << "a key held when the focus went must not repeat";
}

// The host's pointer at a point of the window, as SDL reports a motion.
void point_at(int x, int y)
{
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(the_window());
    motion.motion.x = x;
    motion.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
}

// Where the driver's mouse is, in game pixels.
struct Pixel {
    int x, y;
    bool operator==(const Pixel&) const = default;
};
Pixel driver_pixel()
{
    MouseRegs where{3, 0, 0, 0};
    pc_int33(where);
    return {where.cx / 2, where.dx};
}

// The pointer goes to the frame pixel under the host's pointer, wherever it
// was: an absolute device points, and a mouse, whose host pointer moves
// three points a game pixel across and 3.6 down in the default 960 x 720
// window, moves it one game pixel per shown pixel.
TEST_F(SdlBackendTest, TheMousePointsAtTheFramePixelUnderTheHostsPointer)
{
    MouseRegs reset{0, 0, 0, 0};
    pc_int33(reset);
    ASSERT_EQ(reset.ax, 0xFFFF);
    const struct {
        int x, y;  // window points
        Pixel pixel;
        const char* why;
    } cases[] = {
        {300, 180, {100, 50}, "three points a pixel across, 3.6 down"},
        {302, 183, {100, 50}, "still within that pixel"},
        {303, 184, {101, 51}, "the next pixel both ways"},
        {333, 220, {111, 61}, "a hand's motion of 30 and 36 points: ten game pixels"},
        {0, 0, {0, 0}, "the corner"},
        {959, 719, {319, 199}, "the far corner"},
        {1500, -40, {319, 0}, "beyond the window: the nearest pixel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        point_at(c.x, c.y);
        settle();
        EXPECT_EQ(driver_pixel(), c.pixel);
    }
    MouseRegs place{4, 0, 100, 60};
    pc_int33(place);
    point_at(300, 180);
    settle();
    EXPECT_EQ(driver_pixel(), (Pixel{100, 50})) << "pointing again where the game moved the pointer away from";
}

// The frame keeps 4:3 at any window size, centred with black bars; the
// pointer is measured on the frame, not on the window.
TEST_F(SdlBackendTest, TheFrameIsLetterboxedToFourByThreeAndThePointerIsMeasuredOnIt)
{
    MouseRegs reset{0, 0, 0, 0};
    pc_int33(reset);
    SDL_Window* window = the_window();
    ASSERT_NE(window, nullptr);
    const struct {
        int window_w, window_h;
        int x, y;          // the point over frame pixel (10, 10)
        int bar_x, bar_y;  // a point on a black bar (or the frame's corner)
        Pixel bar_pixel;
    } cases[] = {
        {640, 480, 20, 24, 0, 0, {0, 0}},              // frame 640 x 480
        {1280, 480, 340, 24, 100, 479, {0, 199}},      // wide: frame 640 x 480 between bars left and right
        {640, 960, 20, 264, 639, 100, {319, 0}},       // tall: frame 640 x 480 between bars above and below
        {1600, 1200, 50, 60, 1599, 1199, {319, 199}},  // frame 1600 x 1200
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.window_w) + " x " + std::to_string(c.window_h));
        SDL_SetWindowSize(window, c.window_w, c.window_h);
        pc_wait_until_us(pc_now_us() + 20 * MS);
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        ASSERT_EQ(w, c.window_w) << "the video driver did not resize";
        point_at(c.x, c.y);
        settle();
        EXPECT_EQ(driver_pixel(), (Pixel{10, 10}));
        point_at(c.bar_x, c.bar_y);
        settle();
        EXPECT_EQ(driver_pixel(), c.bar_pixel);
    }
}

TEST_F(SdlBackendTest, MouseButtonsReachTheDriver)
{
    MouseRegs reset{0, 0, 0, 0};
    pc_int33(reset);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    button.button.state = SDL_PRESSED;
    ASSERT_EQ(SDL_PushEvent(&button), 1);
    settle();
    MouseRegs where{3, 0, 0, 0};
    pc_int33(where);
    EXPECT_EQ(where.bx, 2u);
    button.type = SDL_MOUSEBUTTONUP;
    button.button.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&button), 1);
    // The release waits until the press has been seen for two retraces.
    pc_wait_until_us(pc_now_us() + INPUT_POLICY_CLICK_HOLD_US);
    settle();
    pc_int33(where);
    EXPECT_EQ(where.bx, 0u);
}

TEST_F(SdlBackendTest, ClosingTheWindowRequestsTheOrderlyShutdown)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    settle();
    EXPECT_EQ(close_requests, 1);
}

// The close button: the window goes at once, and the game's way out (in
// virtual time as ever) no longer waits for the wall clock or the sound device.
TEST_F(SdlBackendTest, AClosedWindowGoesAtOnceAndTheWayOutRunsUnpaced)
{
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(the_window());
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    settle();
    EXPECT_EQ(close_requests, 1);
    EXPECT_NE(SDL_GetWindowFlags(the_window()) & SDL_WINDOW_HIDDEN, 0u);
    EXPECT_FALSE(sdl_audio_device_open()) << "the sound device is closed";
    // Half a minute of the machine's time: far less of the wall's.
    const auto wall_start = std::chrono::steady_clock::now();
    pc_wait_until_us(pc_now_us() + 30 * US_PER_SECOND);
    EXPECT_LT(std::chrono::steady_clock::now() - wall_start, std::chrono::seconds(10));
}

TEST_F(SdlBackendTest, WaitingReachesTheDeadlineAndNeverPassesIt)
{
    const Backend* backend = machine_backend();
    ASSERT_NE(backend, nullptr);
    const uint64_t now = pc_now_us();
    for (const uint64_t step_us : {0ull, 1ull, 999ull, 3000ull, 14270ull}) {
        const uint64_t reached = backend->wait(now, now + step_us);
        EXPECT_LE(reached, now + step_us);
        EXPECT_GE(reached, now);
    }
    // With nothing happening the wait ends at the deadline itself.
    EXPECT_EQ(backend->wait(now + 20 * MS, now + 25 * MS), now + 25 * MS);
}

// Ten waits of 20 ms of virtual time in a row, timed on the wall clock. A
// single wait may be shorter (the one before it woke late: the schedule is
// kept from the anchor), so only the sum is judged, with room for load.
std::chrono::steady_clock::duration time_ten_waits(const Backend* backend, uint64_t& now)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(backend->wait(now, now + 20 * MS), now + 20 * MS);
        now += 20 * MS;
    }
    return std::chrono::steady_clock::now() - start;
}

TEST_F(SdlBackendTest, VirtualTimeFollowsTheWallClockAndAStallIsNotRunThroughAtSpeed)
{
    constexpr auto AT_LEAST = std::chrono::milliseconds(100);  // of 200
    const Backend* backend = machine_backend();
    uint64_t now = backend->wait(pc_now_us(), pc_now_us() + 5 * MS);
    EXPECT_GE(time_ten_waits(backend, now), AT_LEAST);

    // The process stalls for a second: the game is late and gets its
    // deadline at once, but the lost second is dropped, not raced through.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(backend->wait(now, now + 10 * MS), now + 10 * MS);
    now += 10 * MS;
    EXPECT_GE(time_ten_waits(backend, now), AT_LEAST);
}

TEST_F(SdlBackendTest, InputEndsAWaitEarlyAndPumpDeliversIt)
{
    const Backend* backend = machine_backend();
    const uint64_t now = pc_now_us();
    push_key(SDLK_q, SDL_SCANCODE_Q, KMOD_NONE, true);
    const uint64_t reached = backend->wait(now, now + 10000 * MS);
    EXPECT_LT(reached, now + 10000 * MS) << "a key must not wait ten seconds";
    EXPECT_GE(reached, now);
    backend->pump();
    EXPECT_EQ(drain(), (std::vector<uint8_t>{'q'}));
}

// A game controller (SDL's virtual one) appears at the game port: its
// first stick is the stick, A and B are buttons 1 and 2, the d-pad steers too.
TEST_F(SdlBackendTest, AGameControllerIsTheJoystickOnTheGamePort)
{
    constexpr uint16_t GAME_PORT = 0x201;
    EXPECT_EQ(pc_inb(GAME_PORT), 0xFF) << "nothing connected: open bus";
    // SDL passes joystick input only to a focused window; the offscreen one never is.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    settle();
    settle();
    SDL_Joystick* stick = SDL_JoystickOpen(device);
    ASSERT_NE(stick, nullptr);
    EXPECT_EQ(pc_inb(GAME_PORT) & 0x30, 0x30) << "connected, buttons up";

    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    settle();
    settle();
    EXPECT_EQ(pc_inb(GAME_PORT) & 0x30, 0x20) << "A is button 1";
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
    settle();
    settle();
    EXPECT_EQ(pc_inb(GAME_PORT) & 0x30, 0x10) << "B is button 2";

    // The stick's position shows as the length of the axis one-shots.
    const uint64_t centred_us = one_shot_us(0x01);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, SDL_JOYSTICK_AXIS_MAX);
    settle();
    settle();
    EXPECT_GT(one_shot_us(0x01), centred_us + 300) << "stick right: a longer x one-shot";
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 0);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_PRESSED);
    settle();
    settle();
    EXPECT_LT(one_shot_us(0x02) + 300, centred_us) << "d-pad up: a short y one-shot";

    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(device);
    settle();
    settle();
    EXPECT_EQ(pc_inb(GAME_PORT), 0xFF) << "unplugged";
}

// The times this thread has gone to sleep so far.
long sleeps_so_far()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// The offscreen driver has no event wait of SDL's, and SDL reads an open
// controller only when pumped: the backend sleeps until the next retrace
// all the same (a wait that polled every few milliseconds sleeps three
// times as often or more), with or without a controller.
TEST_F(SdlBackendTest, AWaitSleepsUntilTheRetraceEvenWhereSdlCannotWait)
{
    // A quarter second: some 18 retraces.
    constexpr uint64_t WAITED_US = 250 * MS;
    constexpr uint64_t RETRACE_US = INPUT_POLICY_CLICK_HOLD_US / 2;
    constexpr long MOST_SLEEPS = 2 * static_cast<long>(WAITED_US / RETRACE_US) + 4;
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    for (const bool controller : {false, true}) {
        SCOPED_TRACE(controller ? "a controller open" : "no controller");
        int device = -1;
        SDL_Joystick* stick = nullptr;
        if (controller) {
            device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                               SDL_CONTROLLER_BUTTON_MAX, 0);
            ASSERT_GE(device, 0) << SDL_GetError();
            settle();
            stick = SDL_JoystickOpen(device);
            ASSERT_NE(stick, nullptr);
            EXPECT_EQ(pc_inb(0x201) & 0x30, 0x30) << "the controller is at the game port";
        }
        const long before = sleeps_so_far();
        pc_wait_until_us(pc_now_us() + WAITED_US);
        EXPECT_LE(sleeps_so_far() - before, MOST_SLEEPS);
        if (controller) {
            // Still read: a button pressed now is seen by the next wait.
            SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
            settle();
            settle();
            EXPECT_EQ(pc_inb(0x201) & 0x30, 0x20) << "A is button 1";
            SDL_JoystickClose(stick);
            SDL_JoystickDetachVirtual(device);
            settle();
        }
    }
}

// SDL's software renderer, whose picture follows the window's size on the
// offscreen driver (its GL surface keeps the size it was made with).
class SdlSoftwareRendererTest : public SdlBackendTest {
protected:
    void SetUp() override
    {
        setenv("SDL_RENDER_DRIVER", "software", 1);
        SdlBackendTest::SetUp();
    }
    void TearDown() override
    {
        SdlBackendTest::TearDown();
        unsetenv("SDL_RENDER_DRIVER");
    }
};

TEST_F(SdlSoftwareRendererTest, TheWindowShowsTheFrameThroughTheDacAtFourByThree)
{
    SDL_SetWindowSize(the_window(), 1280, 720);  // wide: bars left and right
    pc_wait_until_us(pc_now_us() + 20 * MS);
    const Backend* backend = machine_backend();
    // Colour 1 in the frame's top-left pixel, 2 in its bottom-right one,
    // 3 everywhere else; colour 0 is black.
    std::vector<uint8_t> frame(64000, 3), dac(768, 0);
    frame[0] = 1;
    frame[63999] = 2;
    const uint8_t colours[4][3] = {{0, 0, 0}, {63, 0, 0}, {0, 63, 0}, {32, 16, 8}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            dac[i * 3 + c] = colours[i][c];
    backend->present(frame.data(), dac.data());
    const Shown shown = read_window();
    ASSERT_EQ(shown.w, 1280);
    ASSERT_EQ(shown.h, 720);
    // The frame is 960 x 720 in the middle: x 160..1119. One frame pixel is
    // 3 window pixels across and 3.6 down.
    EXPECT_EQ(shown.at(0, 0), 0x000000u) << "bar";
    EXPECT_EQ(shown.at(159, 700), 0x000000u) << "bar";
    EXPECT_EQ(shown.at(1120, 10), 0x000000u) << "bar";
    EXPECT_EQ(shown.at(1279, 719), 0x000000u) << "bar";
    EXPECT_EQ(shown.at(160, 0), 0xFF0000u) << "top-left frame pixel";
    EXPECT_EQ(shown.at(162, 2), 0xFF0000u) << "top-left frame pixel";
    EXPECT_EQ(shown.at(163, 0), 0x824120u) << "its neighbour, colour 3 widened";
    EXPECT_EQ(shown.at(1119, 719), 0x00FF00u) << "bottom-right frame pixel";
    EXPECT_EQ(shown.at(1117, 719), 0x00FF00u) << "bottom-right frame pixel";
    EXPECT_EQ(shown.at(1116, 710), 0x824120u) << "its neighbour";
    EXPECT_EQ(shown.at(640, 360), 0x824120u);

    // Tall: bars above and below, the frame 640 x 480 from y 240.
    SDL_SetWindowSize(the_window(), 640, 960);
    pc_wait_until_us(pc_now_us() + 20 * MS);
    frame[0] = 2;
    backend->present(frame.data(), dac.data());
    const Shown tall = read_window();
    ASSERT_EQ(tall.w, 640);
    ASSERT_EQ(tall.h, 960);
    EXPECT_EQ(tall.at(0, 239), 0x000000u) << "bar";
    EXPECT_EQ(tall.at(0, 240), 0x00FF00u) << "the frame's first pixel, now colour 2";
    EXPECT_EQ(tall.at(639, 719), 0x00FF00u) << "its last pixel";
    EXPECT_EQ(tall.at(639, 720), 0x000000u) << "bar";
}

}  // namespace
