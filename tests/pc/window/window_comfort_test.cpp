// The window's comforts around the game, in the real machine on SDL's
// offscreen video driver: the size and fullscreen of the command line,
// Alt-Enter, the 4:3 picture at odd sizes, the mouse capture that follows
// the stage, the pause when the focus goes, and F12's screenshots. None of
// them may reach the game as a key.
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/window/sdl_backend.h"
#include "tests/support/case_name.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/window_keys.h"
#include "tests/support/window_readback.h"

namespace {

constexpr uint64_t MS = 1000;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;

bool is_fullscreen()
{
    return (SDL_GetWindowFlags(the_window()) & SDL_WINDOW_FULLSCREEN) != 0;
}

// Hands SDL events to the machine: the next idle pumps them.
void settle()
{
    pc_wait_until_us(pc_now_us() + 2 * MS);
}

std::vector<uint8_t> drain()
{
    std::vector<uint8_t> bytes;
    while (pc_kbhit())
        bytes.push_back(pc_getch());
    return bytes;
}

void tap_key(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod = KMOD_NONE)
{
    push_key(sym, scancode, mod, true);
    push_key(sym, scancode, mod, false);
}

void push_window_event(SDL_WindowEventID what)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    event.window.windowID = SDL_GetWindowID(the_window());
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

class WindowComfortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        HostOptions options = window_options();
        options.headless = false;
        options.open_backend = sdl_backend_open;
        ASSERT_TRUE(host_start(options));
        machine_set_test_mode();
        ASSERT_NE(the_window(), nullptr);
        // Let the window's own start-up traffic pass.
        pc_wait_until_us(pc_now_us() + 5 * MS);
        drain();
    }
    void TearDown() override { machine_shutdown_for_test(); }
    virtual HostOptions window_options() { return HostOptions{}; }
};

// ---- size and fullscreen ------------------------------------------------------------

TEST_F(WindowComfortTest, TheWindowOpensAtThreeTimesThreeTwentyByTwoFortyAndNotFullscreen)
{
    int w = 0, h = 0;
    SDL_GetWindowSize(the_window(), &w, &h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 720);
    EXPECT_FALSE(is_fullscreen());
}

struct ScaleCase {
    int scale;
    int w, h;
};
void PrintTo(const ScaleCase& c, std::ostream* os)
{
    *os << "scale " << c.scale << " opens " << c.w << "x" << c.h;
}

class WindowScaleTest : public WindowComfortTest, public ::testing::WithParamInterface<ScaleCase> {
protected:
    HostOptions window_options() override
    {
        HostOptions options;
        options.window_scale = GetParam().scale;  // --scale N
        options.window_scale_given = true;
        return options;
    }
};

TEST_P(WindowScaleTest, ScaleNOpensTheWindowNTimesThreeTwentyByTwoForty)
{
    int w = 0, h = 0;
    SDL_GetWindowSize(the_window(), &w, &h);
    EXPECT_EQ(w, GetParam().w);
    EXPECT_EQ(h, GetParam().h);
}

INSTANTIATE_TEST_SUITE_P(Scales, WindowScaleTest,
                         ::testing::Values(ScaleCase{1, 320, 240}, ScaleCase{2, 640, 480}, ScaleCase{5, 1600, 1200}),
                         PrintedCaseName{});

class FullscreenStartTest : public WindowComfortTest {
protected:
    HostOptions window_options() override
    {
        HostOptions options;
        options.fullscreen = true;
        return options;
    }
};

TEST_F(FullscreenStartTest, FullscreenStartsInDesktopFullscreenAndAltEnterLeavesIt)
{
    EXPECT_EQ(SDL_GetWindowFlags(the_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
    tap_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    settle();
    EXPECT_FALSE(is_fullscreen());
    EXPECT_TRUE(drain().empty());
}

TEST_F(WindowComfortTest, AltEnterTogglesFullscreenAndReachesNoConsoleKey)
{
    const struct {
        SDL_Keycode sym;
        SDL_Scancode scancode;
        uint16_t mod;
    } presses[] = {
        {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_LALT},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT | KMOD_LSHIFT},
    };
    bool expected = false;
    for (const auto& press : presses) {
        SCOPED_TRACE(press.sym);
        tap_key(press.sym, press.scancode, press.mod);
        settle();
        expected = !expected;
        EXPECT_EQ(is_fullscreen(), expected);
        EXPECT_TRUE(drain().empty()) << "Alt-Enter is the window's";
    }
    // While a stage is played too: the game never sees it.
    pc_set_stage_active(true);
    tap_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    settle();
    EXPECT_EQ(is_fullscreen(), !expected);
    EXPECT_TRUE(drain().empty());
    tap_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE);
    settle();
    EXPECT_EQ(drain(), (std::vector<uint8_t>{13})) << "Enter alone is the game's";
}

// ---- the mouse capture and the focus ---------------------------------------------

// The capture follows the stage, the focus and the pointer: each step of
// the table is applied in turn, and then the capture is as given.
TEST_F(WindowComfortTest, TheMouseIsCapturedOnlyWhileAStageIsPlayedInTheFocusedWindow)
{
    enum class Step { focus_gained, focus_lost, enter, leave, stage_on, stage_off };
    const struct {
        Step step;
        bool captured;
        const char* why;
    } steps[] = {
        {Step::focus_gained, false, "focused, but no stage: the menu leaves the mouse free"},
        {Step::enter, false, "over the window, but no stage"},
        {Step::stage_on, true, "a stage is played"},
        {Step::stage_off, false, "the pause (or the stage's end)"},
        {Step::stage_on, true, "played again"},
        {Step::leave, false, "the pointer left the window"},
        {Step::enter, true, "and came back"},
        {Step::focus_lost, false, "another window has the focus"},
        {Step::stage_off, false, "the pause that the lost focus brings"},
        {Step::focus_gained, false, "focused again: the pause goes on, so does the freedom"},
        {Step::enter, false, "the pointer over the window, in the pause"},
        {Step::stage_on, true, "the player ends the pause"},
    };
    EXPECT_FALSE(sdl_mouse_captured()) << "not before the window has the focus";
    for (const auto& s : steps) {
        SCOPED_TRACE(s.why);
        switch (s.step) {
        case Step::focus_gained:
            push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
            break;
        case Step::focus_lost:
            push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
            break;
        case Step::enter:
            push_window_event(SDL_WINDOWEVENT_ENTER);
            break;
        case Step::leave:
            push_window_event(SDL_WINDOWEVENT_LEAVE);
            break;
        case Step::stage_on:
            pc_set_stage_active(true);
            break;
        case Step::stage_off:
            pc_set_stage_active(false);
            break;
        }
        settle();
        EXPECT_EQ(sdl_mouse_captured(), s.captured);
        // Caught: grabbed and hidden, but never SDL's relative mode, in
        // which an absolute device moves nothing.
        EXPECT_EQ((SDL_GetWindowFlags(the_window()) & SDL_WINDOW_MOUSE_GRABBED) != 0, s.captured);
        EXPECT_FALSE(SDL_GetRelativeMouseMode());
        drain();
    }
}

// The pointer caught in a stage stays on the picture, and the host's pointer
// goes where the game moves its own, so that the hand goes on from there.
TEST_F(WindowComfortTest, TheCaughtPointerStaysOnThePictureAndFollowsTheGamesOwnMoves)
{
    MouseRegs reset{0, 0, 0, 0};
    pc_int33(reset);
    SDL_SetWindowSize(the_window(), 1280, 720);  // frame 960 x 720 between bars 160 wide
    settle();
    push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    push_window_event(SDL_WINDOWEVENT_ENTER);
    pc_set_stage_active(true);
    settle();
    ASSERT_TRUE(sdl_mouse_captured());
    const SDL_Rect* kept = SDL_GetWindowMouseRect(the_window());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->x, 160);
    EXPECT_EQ(kept->y, 0);
    EXPECT_EQ(kept->w, 960);
    EXPECT_EQ(kept->h, 720);
    const struct {
        int x_units, y;      // where the game puts its pointer (INT 33h function 4)
        int host_x, host_y;  // the middle of that pixel, in window points
    } moves[] = {
        {320, 100, 160 + 481, 361},  // a stage's start: the middle of the screen
        {200, 50, 160 + 301, 181},   // the keys' cursor took it elsewhere
        {0, 0, 160 + 1, 1},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(std::to_string(m.x_units) + ", " + std::to_string(m.y));
        MouseRegs place{4, 0, static_cast<uint16_t>(m.x_units), static_cast<uint16_t>(m.y)};
        pc_int33(place);
        settle();
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        EXPECT_EQ(x, m.host_x);
        EXPECT_EQ(y, m.host_y);
        MouseRegs where{3, 0, 0, 0};
        pc_int33(where);
        EXPECT_EQ(where.cx, m.x_units) << "the host's pointer's motion there moves nothing";
        EXPECT_EQ(where.dx, m.y);
    }
    SDL_SetWindowSize(the_window(), 960, 960);  // frame 960 x 720 between bars 120 high
    settle();
    kept = SDL_GetWindowMouseRect(the_window());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->y, 120) << "the picture moved, and so did where the pointer is kept";
    EXPECT_EQ(kept->h, 720);
    pc_set_stage_active(false);
    settle();
    EXPECT_EQ(SDL_GetWindowMouseRect(the_window()), nullptr) << "let go after the stage";
}

// A stage that loses the focus is paused with P through the console; the
// same outside a stage (the menu, the pause itself, a result screen) gives
// the game nothing, and regaining the focus gives nothing either.
TEST_F(WindowComfortTest, LosingTheFocusTypesPOnlyWhileAStageIsPlayed)
{
    const struct {
        bool stage;
        std::vector<uint8_t> console;
    } cases[] = {
        {false, {}},
        {true, {'p'}},
        {false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage ? "in a stage" : "outside a stage");
        pc_set_stage_active(c.stage);
        push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
        settle();
        EXPECT_TRUE(drain().empty()) << "gaining the focus types nothing";
        push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
        settle();
        EXPECT_EQ(drain(), c.console);
    }
    // The P is pressed and let go: it does not repeat.
    pc_set_typematic(0, 0);
    pc_set_stage_active(true);
    push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    settle();
    pc_wait_until_us(pc_now_us() + 500 * MS);
    EXPECT_EQ(drain(), (std::vector<uint8_t>{'p'}));
}

// The play loop throws away keys typed behind the one it takes, a P too:
// while the stage goes on without the focus, a P is typed again whenever
// the console is empty, never two at once; the pause (the stage inactive)
// or the focus coming back ends that.
TEST_F(WindowComfortTest, APThrownAwayIsTypedAgainUntilTheStagePausesOrTheFocusReturns)
{
    pc_set_stage_active(true);
    push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    settle();
    settle();
    EXPECT_EQ(drain(), (std::vector<uint8_t>{'p'})) << "one P while one waits in the console";
    settle();
    EXPECT_EQ(drain(), (std::vector<uint8_t>{'p'})) << "the first was thrown away: another";
    pc_set_stage_active(false);  // the pause began
    settle();
    settle();
    EXPECT_TRUE(drain().empty());
    pc_set_stage_active(true);  // and ended, the window still without the focus
    settle();
    EXPECT_TRUE(drain().empty()) << "a pause ended by the player owes no other";

    push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    settle();
    EXPECT_EQ(drain(), (std::vector<uint8_t>{'p'}));
    push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    settle();
    settle();
    EXPECT_TRUE(drain().empty()) << "the player is back before the pause: no more P";
}

// ---- F12 ------------------------------------------------------------------------------

std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// F12 works in the current directory: each test goes into one of its own.
class ScreenshotKeyTest : public WindowComfortTest {
protected:
    void SetUp() override
    {
        WindowComfortTest::SetUp();
        char here[PATH_MAX];
        ASSERT_NE(::getcwd(here, sizeof here), nullptr);
        home_ = here;
        dir_ = testing::TempDir() + "dorvane_f12_" + testing::UnitTest::GetInstance()->current_test_info()->name() +
            "_" + std::to_string(::getpid());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ASSERT_EQ(::chdir(dir_.c_str()), 0);
        // A picture to take: a slant of colours through a DAC of our own.
        pc_set_video_mode(0x13);
        for (int i = 0; i < 64000; ++i)
            pc_frame_buffer()[i] = static_cast<uint8_t>(i % 251);
        pc_outb(DAC_WRITE_INDEX, 0);
        for (int i = 0; i < 768; ++i)
            pc_outb(DAC_DATA, static_cast<uint8_t>(i * 5 % 64));
    }
    void TearDown() override
    {
        if (!home_.empty()) {
            EXPECT_EQ(::chdir(home_.c_str()), 0);
        }
        if (!HasFailure())
            std::filesystem::remove_all(dir_);
        WindowComfortTest::TearDown();
    }
    std::string home_;
    std::string dir_;
};

TEST_F(ScreenshotKeyTest, FTwelveSavesNumberedShotsEqualToTheHarnessShotAndTheGameSeesNothing)
{
    ASSERT_TRUE(host_save_screenshot("harness.png"));
    tap_key(SDLK_F12, SDL_SCANCODE_F12);
    settle();
    EXPECT_TRUE(drain().empty()) << "F12 is the window's";
    ASSERT_TRUE(exists("dorvane-0001.png"));
    EXPECT_TRUE(file_bytes("dorvane-0001.png") == file_bytes("harness.png")) << "the same bytes as a shot";

    // The next shot takes the next number and shows the screen as it is then.
    pc_frame_buffer()[0] = 200;
    ASSERT_TRUE(host_save_screenshot("harness2.png"));
    tap_key(SDLK_F12, SDL_SCANCODE_F12, KMOD_LSHIFT);
    settle();
    EXPECT_TRUE(drain().empty());
    ASSERT_TRUE(exists("dorvane-0002.png"));
    EXPECT_TRUE(file_bytes("dorvane-0002.png") == file_bytes("harness2.png"));
    EXPECT_TRUE(file_bytes("dorvane-0001.png") == file_bytes("harness.png")) << "the first is kept";
    EXPECT_FALSE(file_bytes("dorvane-0001.png") == file_bytes("dorvane-0002.png"));
}

// Beside each shot its 4:3 picture (1600 x 1200); the window's title says
// where the shot went, for two seconds.
TEST_F(ScreenshotKeyTest, FTwelveSavesTheFourByThreePictureBesideAndTheTitleSaysWhere)
{
    tap_key(SDLK_F12, SDL_SCANCODE_F12);
    settle();
    ASSERT_TRUE(exists("dorvane-0001.png"));
    ASSERT_TRUE(exists("dorvane-0001-4x3.png"));
    const std::string title = SDL_GetWindowTitle(the_window());
    char here[PATH_MAX];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    EXPECT_NE(title.find(std::string(here) + "/dorvane-0001.png"), std::string::npos) << title;
    // The title comes back once the two seconds are over on the wall clock,
    // at the window's next look at the clocks: on a loaded machine that look
    // may come a little after the moment, so the wait goes on in short steps.
    pc_wait_until_us(pc_now_us() + 2000 * MS);
    for (int step = 0; step < 100 && std::string(SDL_GetWindowTitle(the_window())) != "DORVANE"; ++step)
        pc_wait_until_us(pc_now_us() + 50 * MS);
    EXPECT_STREQ(SDL_GetWindowTitle(the_window()), "DORVANE");
    // A 4:3 name that is taken already is left as it is; the shot is still saved.
    std::ofstream("dorvane-0002-4x3.png") << "not ours";
    testing::internal::CaptureStderr();
    tap_key(SDLK_F12, SDL_SCANCODE_F12);
    settle();
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(exists("dorvane-0002.png"));
    EXPECT_EQ(file_bytes("dorvane-0002-4x3.png"), "not ours");
    EXPECT_EQ(error, "dorvane: cannot save the screenshot dorvane-0002-4x3.png\n");
}

// The window's own business (F12, Alt-Enter, the focus outside a stage)
// must not end a wait early: the game would poll once more, and its virtual
// timeline would differ from the same input's in the other backend.
//
// Virtual time may trail the wall clock (by up to a quarter of a second
// after a busy stretch, as on a loaded machine): a wait whose deadline the
// wall clock has already passed ends at once, without a look at the window.
// So the waits go on, each of which must end at its own deadline, until one
// has looked at the window's events: the shot is then saved, and nothing
// but the waits ran meanwhile.
TEST_F(ScreenshotKeyTest, TheWindowsOwnKeysAndFocusDoNotEndAWaitEarly)
{
    constexpr uint64_t STEP_US = 30 * MS;
    constexpr uint64_t VIRTUAL_LIMIT_US = 10000 * MS;  // far beyond any lag
    const Backend* backend = machine_backend();
    push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    tap_key(SDLK_F12, SDL_SCANCODE_F12);
    tap_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    const uint64_t start = pc_now_us();
    uint64_t now = start;
    while (!exists("dorvane-0001.png") && now - start < VIRTUAL_LIMIT_US) {
        const uint64_t reached = backend->wait(now, now + STEP_US);
        ASSERT_EQ(reached, now + STEP_US) << "a wait ended early, " << (now - start) / MS << " ms in";
        now = reached;
    }
    EXPECT_TRUE(exists("dorvane-0001.png")) << "the shot was taken during the waits";
    EXPECT_TRUE(is_fullscreen());
    backend->pump();
    EXPECT_TRUE(drain().empty());
}

// The first free number, and an existing file is never replaced, whatever
// it holds (here: a gap left by a deleted shot, and files that are not ours).
TEST_F(ScreenshotKeyTest, FTwelveTakesTheFirstFreeNumberAndReplacesNothing)
{
    std::ofstream("dorvane-0002.png") << "not a picture";
    std::ofstream("dorvane-0003.png") << "nor this";
    ASSERT_TRUE(host_save_screenshot("harness.png"));
    for (int i = 0; i < 2; ++i)
        tap_key(SDLK_F12, SDL_SCANCODE_F12);
    settle();
    EXPECT_TRUE(file_bytes("dorvane-0001.png") == file_bytes("harness.png"));
    EXPECT_EQ(file_bytes("dorvane-0002.png"), "not a picture");
    EXPECT_EQ(file_bytes("dorvane-0003.png"), "nor this");
    EXPECT_TRUE(file_bytes("dorvane-0004.png") == file_bytes("harness.png"));
    EXPECT_FALSE(exists("dorvane-0005.png"));
    EXPECT_TRUE(drain().empty());
}

// A current directory that is gone (removed while the game runs; even root
// cannot write there): one line says so, and the game goes on.
TEST_F(ScreenshotKeyTest, AShotThatCannotBeSavedIsToldOnOneLineAndTheGameGoesOn)
{
    ASSERT_EQ(::mkdir("gone", 0755), 0);
    ASSERT_EQ(::chdir("gone"), 0);
    ASSERT_EQ(::rmdir((dir_ + "/gone").c_str()), 0);
    testing::internal::CaptureStderr();
    tap_key(SDLK_F12, SDL_SCANCODE_F12);
    tap_key(SDLK_a, SDL_SCANCODE_A);
    settle();
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error.rfind("dorvane: cannot save the screenshot dorvane-0001.png: ", 0), 0u) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_EQ(drain(), (std::vector<uint8_t>{'a'})) << "the key after it arrives";
}

// ---- the picture at odd sizes ---------------------------------------------------------

// SDL's software renderer, whose picture follows the window's size on the
// offscreen driver.
class WindowPictureTest : public WindowComfortTest {
protected:
    void SetUp() override
    {
        setenv("SDL_RENDER_DRIVER", "software", 1);
        WindowComfortTest::SetUp();
    }
    void TearDown() override
    {
        WindowComfortTest::TearDown();
        unsetenv("SDL_RENDER_DRIVER");
    }
    // Whole frame pixels to count (the sharp scaler's picture, blends at its
    // seams, is checked pixel by pixel in video_test.cpp).
    HostOptions window_options() override
    {
        HostOptions options;
        options.scaler = Scaler::nearest;
        return options;
    }
};

// The colours met along a line of window pixels, each run of equal ones once.
std::vector<uint32_t> runs(const Shown& shown, int x0, int y0, int dx, int dy, int count)
{
    std::vector<uint32_t> colours;
    for (int i = 0; i < count; ++i) {
        const uint32_t colour = shown.at(x0 + i * dx, y0 + i * dy);
        if (colours.empty() || colours.back() != colour)
            colours.push_back(colour);
    }
    return colours;
}

// Each size gives the largest 4:3 rectangle, centred, black bars around it.
// Inside, with --scaler nearest, every frame pixel shows (in order, across
// and down) and every window pixel is a frame pixel's colour, never a blend
// of two: whole nearest-neighbour pixels at any scale.
TEST_F(WindowPictureTest, AtOddSizesThePictureIsTheLargestCentredFourByThreeWithWholePixels)
{
    const struct {
        int window_w, window_h;
        int frame_x, frame_y, frame_w, frame_h;
    } cases[] = {
        {321, 241, 0, 0, 321, 240},     // a row left over
        {333, 517, 0, 134, 333, 249},   // tall
        {1001, 333, 278, 0, 444, 333},  // wide
        {799, 601, 0, 1, 799, 599},    {640, 481, 0, 0, 640, 480},
    };
    // Neighbours always differ, across and down: four colours in a slant.
    std::vector<uint8_t> frame(64000), dac(768, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            frame[y * 320 + x] = static_cast<uint8_t>(1 + (x + 2 * y) % 4);
    const uint8_t colours[5][3] = {{0, 0, 0}, {63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 0}};
    const uint32_t rgb[5] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 3; ++c)
            dac[i * 3 + c] = colours[i][c];
    const std::set<uint32_t> frame_colours(rgb + 1, rgb + 5);
    const Backend* backend = machine_backend();
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.window_w) + " x " + std::to_string(c.window_h));
        SDL_SetWindowSize(the_window(), c.window_w, c.window_h);
        pc_wait_until_us(pc_now_us() + 20 * MS);
        // Each present shows the frame with the other DAC entry 0, so that
        // it is really drawn again; entry 0 is not used by the frame.
        dac[0] = first ? 1 : 0;
        first = !first;
        backend->present(frame.data(), dac.data());
        const Shown shown = read_window();
        ASSERT_EQ(shown.w, c.window_w);
        ASSERT_EQ(shown.h, c.window_h);
        for (int y = 0; y < shown.h; ++y) {
            for (int x = 0; x < shown.w; ++x) {
                const bool inside =
                    x >= c.frame_x && x < c.frame_x + c.frame_w && y >= c.frame_y && y < c.frame_y + c.frame_h;
                const uint32_t got = shown.at(x, y);
                if (!inside)
                    ASSERT_EQ(got, 0u) << "a bar at " << x << ", " << y;
                else
                    ASSERT_TRUE(frame_colours.count(got)) << "a blend at " << x << ", " << y << ": " << std::hex << got;
            }
        }
        // Across the frame's middle and down it, every frame pixel appears
        // once, in order: those of one frame row, and of one frame column.
        const std::vector<uint32_t> across = runs(shown, c.frame_x, c.frame_y + c.frame_h / 2, 1, 0, c.frame_w);
        const std::vector<uint32_t> down = runs(shown, c.frame_x + c.frame_w / 2, c.frame_y, 0, 1, c.frame_h);
        bool row_found = false, column_found = false;
        for (int y = 0; y < 200; ++y) {
            std::vector<uint32_t> row;
            for (int x = 0; x < 320; ++x)
                row.push_back(rgb[frame[y * 320 + x]]);
            row_found = row_found || row == across;
        }
        for (int x = 0; x < 320; ++x) {
            std::vector<uint32_t> column;
            for (int y = 0; y < 200; ++y)
                column.push_back(rgb[frame[y * 320 + x]]);
            column_found = column_found || column == down;
        }
        EXPECT_EQ(across.size(), 320u);
        EXPECT_TRUE(row_found) << "a frame row, whole and in order";
        EXPECT_EQ(down.size(), 200u);
        EXPECT_TRUE(column_found) << "a frame column, whole and in order";
    }
}

}  // namespace
