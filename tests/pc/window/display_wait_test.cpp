// The window backend on a real X server (an Xvfb of the test's own): it
// waits on the display connection itself, and whatever the display sends
// ends the wait at once, also an event that Xlib has already read off the
// connection into its own queue. Without Xvfb on the machine the tests are
// skipped; the project's packages include it.
#include "tests/support/machine_fixture.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/window/display_wait.h"
#include "pc/window/sdl_backend.h"
#include "tests/support/window_keys.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the test framework's names.
#include <SDL2/SDL_syswm.h>

#include "tests/support/x_server.h"

namespace {

constexpr uint64_t MS = 1000;
// Well inside SDL's periodic pump: an event that only that pump finds
// arrives later than this.
constexpr uint64_t PROMPT_US = SDL_PUMP_PERIOD_MS * MS * 4 / 5;

pid_t xvfb_pid = -1;
std::string xvfb_display;
int close_requests = 0;

class DisplayWaitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { xvfb_display = start_xvfb(xvfb_pid); }
    static void TearDownTestSuite() { stop_process(xvfb_pid); }
    void SetUp() override
    {
        if (xvfb_display.empty())
            GTEST_SKIP() << "Xvfb is not installed";
        setenv("DISPLAY", xvfb_display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        HostOptions options;
        options.headless = false;
        options.open_backend = sdl_backend_open;
        ASSERT_TRUE(host_start(options));
        started = true;
        close_requests = 0;
        pc_set_close_handler([] { ++close_requests; });
        // The window's own start-up traffic (map, expose, focus) passes.
        pc_wait_until_us(pc_now_us() + 50 * MS);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_EQ(SDL_GetWindowWMInfo(sdl_window(), &info), SDL_TRUE);
        game_display = info.info.x11.display;
        game_window = info.info.x11.window;
        other = XOpenDisplay(xvfb_display.c_str());
        ASSERT_NE(other, nullptr);
    }
    void TearDown() override
    {
        if (other)
            XCloseDisplay(other);
        if (started)
            machine_shutdown_for_test();
        unsetenv("SDL_VIDEODRIVER");
    }

    void send_client_message(const char* type, const char* argument)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = game_window;
        event.xclient.message_type = XInternAtom(other, type, False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(other, argument, False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(other, game_window, False, NoEventMask, &event);
        // Once the server has answered, it has passed the event on.
        XSync(other, False);
    }
    // What a window manager sends when the player closes the window.
    void send_close_from_another_client() { send_client_message("WM_PROTOCOLS", "WM_DELETE_WINDOW"); }
    // A message SDL ignores: the wait that takes it pumps, so SDL's
    // periodic pump is a whole period away afterwards.
    void restart_the_periodic_pump()
    {
        send_client_message("DORVANE_TEST_NOTHING", "NOTHING");
        const uint64_t now = pc_now_us();
        machine_backend()->wait(now, now + 5 * MS);
    }

    bool started = false;
    Display* game_display = nullptr;
    Window game_window = 0;
    Display* other = nullptr;
};

TEST_F(DisplayWaitTest, TheBackendWaitsOnTheDisplayConnectionItself)
{
    EXPECT_TRUE(display_wait_active());
    // With nothing from the display a wait runs to its deadline.
    const Backend* backend = machine_backend();
    const uint64_t now = pc_now_us();
    EXPECT_EQ(backend->wait(now, now + 30 * MS), now + 30 * MS);
}

enum class Arrival : uint8_t { before_the_wait, read_into_xlib_first, during_the_wait };
struct EventCase {
    const char* name;
    Arrival arrival;
};
void PrintTo(const EventCase& c, std::ostream* os)
{
    *os << c.name;
}
class DisplayEventTest : public DisplayWaitTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(DisplayEventTest, AnEventFromTheDisplayEndsTheWaitAtOnce)
{
    restart_the_periodic_pump();
    const Backend* backend = machine_backend();
    const uint64_t now = pc_now_us();
    std::thread sender;
    if (GetParam().arrival == Arrival::during_the_wait) {
        sender = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            send_close_from_another_client();
        });
    } else {
        send_close_from_another_client();
    }
    if (GetParam().arrival == Arrival::read_into_xlib_first)
        XSync(game_display, False);  // as the XSync of a present would
    const uint64_t reached = backend->wait(now, now + 10000 * MS);
    if (sender.joinable())
        sender.join();
    EXPECT_LT(reached, now + PROMPT_US) << "the close waited for SDL's periodic pump or longer";
    // The next idle of the machine hands the close to the game.
    pc_wait_until_us(pc_now_us() + 2 * MS);
    EXPECT_EQ(close_requests, 1);
}

INSTANTIATE_TEST_SUITE_P(Events, DisplayEventTest,
                         ::testing::Values(EventCase{"SentBeforeTheWait", Arrival::before_the_wait},
                                           EventCase{"InXlibsQueue", Arrival::read_into_xlib_first},
                                           EventCase{"SentDuringTheWait", Arrival::during_the_wait}),
                         [](const ::testing::TestParamInfo<EventCase>& info) { return info.param.name; });

// This X server has no window manager: Alt-Enter's fullscreen fills the
// display with the whole picture, and Alt-Enter again gives the window back
// the size it had (nothing else would).
TEST_F(DisplayWaitTest, AltEnterWithoutAWindowManagerGoesAndComesBackWhole)
{
    SDL_Window* window = sdl_window();
    SDL_SetWindowSize(window, 640, 480);
    pc_wait_until_us(pc_now_us() + 50 * MS);
    const auto alt_enter = [] {
        for (bool down : {true, false})
            push_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, down);
        pc_wait_until_us(pc_now_us() + 100 * MS);
    };
    int w = 0, h = 0, out_w = 0, out_h = 0;
    alt_enter();
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetRendererOutputSize(SDL_GetRenderer(window), &out_w, &out_h);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_EQ(out_w, 1024) << "the picture is drawn on the whole display";
    EXPECT_EQ(out_h, 768);
    alt_enter();
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetRendererOutputSize(SDL_GetRenderer(window), &out_w, &out_h);
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(out_w, 640);
    EXPECT_EQ(out_h, 480);
}

}  // namespace
