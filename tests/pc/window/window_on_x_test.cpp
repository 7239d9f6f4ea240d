// The window on a real X server (an Xvfb of the test's own), driven as a
// player's devices drive it, through XTest: during a stage an absolute
// pointing device (a pen, a remote desktop) puts the game's pointer where it
// points and a mouse moves it one game pixel per shown pixel, kept on the
// picture; and under a real window manager (openbox) Alt-Enter goes to the
// desktop's fullscreen with the picture at 4:3 and back to the window's own
// size. Without Xvfb (or openbox) on the machine the tests are skipped; the
// project's packages include them.
#include "tests/support/machine_fixture.h"

#include <SDL2/SDL.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/window/sdl_backend.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the test framework's names.
#include <SDL2/SDL_syswm.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "tests/support/x_server.h"

namespace {

constexpr uint64_t MS = 1000;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;

struct Pixel {
    int x, y;
    bool operator==(const Pixel&) const = default;
};
void PrintTo(const Pixel& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}

Pixel driver_pixel()
{
    MouseRegs where{3, 0, 0, 0};
    pc_int33(where);
    return {where.cx / 2, where.dx};
}

class WindowOnX : public ::testing::Test {
protected:
    static void start_server(const char* screen, bool with_window_manager)
    {
        display_name = start_xvfb(xvfb_pid, screen);
        if (!display_name.empty() && with_window_manager)
            wm_pid = start_window_manager(display_name);
    }
    static void TearDownTestSuite()
    {
        stop_process(wm_pid);
        stop_process(xvfb_pid);
    }
    void start_window(bool needs_window_manager, HostOptions options = HostOptions{})
    {
        if (display_name.empty())
            GTEST_SKIP() << "Xvfb is not installed";
        if (needs_window_manager && wm_pid <= 0)
            GTEST_SKIP() << "openbox is not installed";
        setenv("DISPLAY", display_name.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        options.headless = false;
        options.open_backend = sdl_backend_open;
        ASSERT_TRUE(host_start(options));
        started = true;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_EQ(SDL_GetWindowWMInfo(sdl_window(), &info), SDL_TRUE);
        game_window = info.info.x11.window;
        other = XOpenDisplay(display_name.c_str());
        ASSERT_NE(other, nullptr);
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(other, &event_base, &error_base, &major, &minor));
        // The window's own start-up traffic (map, expose, the manager's frame) passes.
        run_for_ms(200);
    }
    void TearDown() override
    {
        if (other)
            XCloseDisplay(other);
        if (started)
            machine_shutdown_for_test();
        unsetenv("SDL_VIDEODRIVER");
    }

    // The machine runs (and its window takes what the X server sent) for a while.
    static void run_for_ms(uint64_t ms) { pc_wait_until_us(pc_now_us() + ms * MS); }
    // What the other client asked for has reached the server, and the window.
    void sent()
    {
        XSync(other, False);
        run_for_ms(40);
    }
    // The window's top left corner on the screen.
    Pixel window_origin()
    {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(other, game_window, DefaultRootWindow(other), 0, 0, &x, &y, &child);
        return {x, y};
    }
    // Where the X server's pointer is, in the window's points.
    Pixel host_pointer()
    {
        Window root = 0, child = 0;
        int root_x = 0, root_y = 0, x = 0, y = 0;
        unsigned mask = 0;
        XQueryPointer(other, game_window, &root, &child, &root_x, &root_y, &x, &y, &mask);
        return {x, y};
    }
    void point_at(int x, int y)
    {
        const Pixel origin = window_origin();
        XTestFakeMotionEvent(other, -1, origin.x + x, origin.y + y, CurrentTime);
        sent();
    }
    void move_by(int dx, int dy)
    {
        XTestFakeRelativeMotionEvent(other, dx, dy, CurrentTime);
        sent();
    }

    static inline pid_t xvfb_pid = -1;
    static inline pid_t wm_pid = -1;
    static inline std::string display_name;
    bool started = false;
    Window game_window = 0;
    Display* other = nullptr;
};

// ---- the pointer during a stage ---------------------------------------------------

class PointerOnX : public WindowOnX {
protected:
    static void SetUpTestSuite() { start_server("1024x768x24", false); }
};

// Each step in turn, in a stage, in the default 960 x 720 window (three
// points a game pixel across, 3.6 down); then the driver's pointer is at
// the pixel given.
TEST_F(PointerOnX, AbsoluteDevicesPointAndAMouseMovesByTheShownPixelsInAStage)
{
    start_window(false);
    MouseRegs reset{0, 0, 0, 0};
    pc_int33(reset);
    ASSERT_EQ(reset.ax, 0xFFFF);
    point_at(5, 5);
    XSetInputFocus(other, game_window, RevertToParent, CurrentTime);
    sent();
    pc_set_stage_active(true);
    run_for_ms(100);
    ASSERT_TRUE(sdl_mouse_captured());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "the host's cursor is hidden over the picture";
    MouseRegs centre{4, 0, 320, 100};  // as a stage's start puts the pointer
    pc_int33(centre);
    run_for_ms(40);
    EXPECT_EQ(host_pointer(), (Pixel{481, 361})) << "the host's pointer was put where the game's is";
    EXPECT_EQ(driver_pixel(), (Pixel{160, 100}));

    enum class Move { absolute, relative };
    const struct {
        Move move;
        int x, y;  // a point of the window, or the motion in screen pixels
        Pixel pixel;
        const char* why;
    } steps[] = {
        {Move::absolute, 301, 181, {100, 50}, "a pen points"},
        {Move::relative, 30, 36, {110, 60}, "a mouse moves ten game pixels each way"},
        {Move::relative, -3, 0, {109, 60}, "and one back"},
        {Move::absolute, 900, 700, {300, 194}, "the pen again, far from the mouse's place"},
        {Move::relative, 500, 500, {319, 199}, "the mouse runs into the picture's corner"},
        {Move::relative, -30, -36, {309, 189}, "it was kept on the picture: back by ten at once"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.why);
        if (s.move == Move::absolute)
            point_at(s.x, s.y);
        else
            move_by(s.x, s.y);
        EXPECT_EQ(driver_pixel(), s.pixel);
    }

    // The game moves its pointer itself (the keys' cursor): the hand goes on from there.
    MouseRegs place{4, 0, 100, 50};
    pc_int33(place);
    run_for_ms(40);
    EXPECT_EQ(host_pointer(), (Pixel{151, 181}));
    move_by(6, 0);
    EXPECT_EQ(driver_pixel(), (Pixel{52, 50}));

    pc_set_stage_active(false);
    run_for_ms(40);
    EXPECT_FALSE(sdl_mouse_captured());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    point_at(601, 361);
    EXPECT_EQ(driver_pixel(), (Pixel{200, 100})) << "outside a stage the pen points too";
}

// ---- Alt-Enter under a window manager ----------------------------------------------

class AltEnterOnX : public WindowOnX {
protected:
    // Wider than 4:3, so that the fullscreen picture has bars beside it.
    static void SetUpTestSuite() { start_server("1280x720x24", true); }

    bool fullscreen_state()
    {
        const Atom state = XInternAtom(other, "_NET_WM_STATE", False);
        const Atom fullscreen = XInternAtom(other, "_NET_WM_STATE_FULLSCREEN", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(other, game_window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                               &data) == Success &&
            data) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; ++i)
                found = found || atoms[i] == fullscreen;
        }
        if (data)
            XFree(data);
        return found;
    }
    Pixel window_size()
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(other, game_window, &attributes);
        return {attributes.width, attributes.height};
    }
    // Alt-Enter as the keyboard gives it, then the machine runs until the
    // window manager has done what it asks (or two seconds have passed).
    void alt_enter_until(bool fullscreen, Pixel size)
    {
        const KeyCode alt = XKeysymToKeycode(other, XK_Alt_L);
        const KeyCode enter = XKeysymToKeycode(other, XK_Return);
        XTestFakeKeyEvent(other, alt, True, CurrentTime);
        XTestFakeKeyEvent(other, enter, True, CurrentTime);
        XTestFakeKeyEvent(other, enter, False, CurrentTime);
        XTestFakeKeyEvent(other, alt, False, CurrentTime);
        sent();
        for (int i = 0; i < 100 && !(fullscreen_state() == fullscreen && window_size() == size); ++i)
            run_for_ms(20);
        run_for_ms(100);  // the picture of the new size is drawn
    }
    // A row of the X screen, as 0xRRGGBB.
    std::vector<uint32_t> screen_row(int y)
    {
        const int w = DisplayWidth(other, DefaultScreen(other));
        XImage* image =
            XGetImage(other, DefaultRootWindow(other), 0, y, static_cast<unsigned>(w), 1, AllPlanes, ZPixmap);
        std::vector<uint32_t> row;
        if (!image)
            return row;
        for (int x = 0; x < w; ++x)
            row.push_back(static_cast<uint32_t>(XGetPixel(image, x, 0)) & 0xFFFFFFu);
        XDestroyImage(image);
        return row;
    }
};

// The manager's fullscreen (_NET_WM_STATE_FULLSCREEN) fills the 1280 x 720
// screen, the picture at 4:3 (960 x 720) between black bars; Alt-Enter
// again gives the window back its 640 x 480.
TEST_F(AltEnterOnX, AltEnterGoesToTheDesktopsFullscreenAndBackToTheWindowsSize)
{
    HostOptions options;
    options.window_scale = 2;
    options.window_scale_given = true;
    start_window(true, options);
    // The whole screen (colour 0 everywhere) white: the picture shows where it is.
    pc_outb(DAC_WRITE_INDEX, 0);
    for (int i = 0; i < 3; ++i)
        pc_outb(DAC_DATA, 63);
    XSetInputFocus(other, game_window, RevertToParent, CurrentTime);
    sent();
    ASSERT_EQ(window_size(), (Pixel{640, 480}));
    EXPECT_FALSE(fullscreen_state());

    alt_enter_until(true, {1280, 720});
    EXPECT_TRUE(fullscreen_state()) << "the window manager was asked for its fullscreen";
    EXPECT_EQ(window_size(), (Pixel{1280, 720}));
    EXPECT_EQ(window_origin(), (Pixel{0, 0}));
    const std::vector<uint32_t> row = screen_row(360);
    ASSERT_EQ(row.size(), 1280u);
    const struct {
        int x;
        uint32_t colour;
    } looks[] = {{0, 0}, {159, 0}, {160, 0xFFFFFF}, {640, 0xFFFFFF}, {1119, 0xFFFFFF}, {1120, 0}, {1279, 0}};
    for (const auto& look : looks)
        EXPECT_EQ(row[static_cast<size_t>(look.x)], look.colour) << "at x " << look.x;

    alt_enter_until(false, {640, 480});
    EXPECT_FALSE(fullscreen_state());
    EXPECT_EQ(window_size(), (Pixel{640, 480})) << "the window's own size came back";
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl_window(), &w, &h);
    EXPECT_EQ(Pixel({w, h}), (Pixel{640, 480}));
    SDL_GetRendererOutputSize(SDL_GetRenderer(sdl_window()), &w, &h);
    EXPECT_EQ(Pixel({w, h}), (Pixel{640, 480})) << "the picture is drawn at the window's size";
}

}  // namespace
