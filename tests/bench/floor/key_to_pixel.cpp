// Key (or click) to the first changed pixel on the X screen, as a player
// would see it: presses a key through XTest and polls the screen until a
// pixel of the program's window differs from how it was just before, for
// tests/bench/report.sh. The X server's own share and the retrace's are in
// the figure; only what this program does between the press and a look is
// not (a look at a 960 x 720 window takes well under a millisecond).
//
//   dorvane_key_to_pixel NAME PRESSES KEY[,KEY...]
//
// NAME: a part of the window's title (the biggest such window); the keys
// are X keysym names, pressed in turn (Right,Left keeps a cursor in place);
// "click" is a click of the left button wherever the pointer is,
// "click@FX:FY" one at that place of the window (FX, FY its fractions of
// the window's width and height), the pointer moved there first by an
// absolute XTest motion. Between two presses it waits until the window has
// been still for 300 ms (and the pointer is where the click wants it), then
// a part of a retrace that differs from press to press: the stillness is
// seen by looks 20 ms apart, which would otherwise put every press at much
// the same point of the screen's 70 Hz retrace and measure that one point.
// Prints one line: to_pixel_ms median=M p90=P misses=N.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto STILL_FOR = std::chrono::milliseconds(300);
constexpr auto GIVE_UP_AFTER = std::chrono::milliseconds(500);
constexpr auto LOOK_PERIOD = std::chrono::microseconds(250);
// One retrace of the 70 Hz screen (both the game's and the DOS emulator's).
constexpr double RETRACE_US = 1e6 / 70.086;
// The press's place in the retrace: press N at the fraction N * 0.618...
// (mod 1), which spreads any number of presses evenly over it.
constexpr double PHASE_STEP = 0.6180339887498949;

struct Found {
    Window window = 0;
    unsigned area = 0;
};

void find(Display* display, Window at, const char* name, Found& found)
{
    char* title = nullptr;
    XWindowAttributes attributes;
    if (XFetchName(display, at, &title) && title) {
        if (std::strstr(title, name) && XGetWindowAttributes(display, at, &attributes) &&
            attributes.map_state == IsViewable) {
            const auto area = static_cast<unsigned>(attributes.width * attributes.height);
            if (area > found.area)
                found = {at, area};
        }
        XFree(title);
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, at, &root, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i)
        find(display, children[i], name, found);
    if (children)
        XFree(children);
}

struct Picture {
    std::vector<char> bytes;
};

bool look(Display* display, Window window, int width, int height, Picture& into)
{
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image)
        return false;
    const size_t size = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height);
    into.bytes.assign(image->data, image->data + size);
    XDestroyImage(image);
    return true;
}

// Where a "click@FX:FY" clicks, in the window's pixels; false for another key.
bool click_place(const std::string& key, int width, int height, int& x, int& y)
{
    double fx = 0, fy = 0;
    if (key.rfind("click@", 0) != 0 || std::sscanf(key.c_str() + 6, "%lf:%lf", &fx, &fy) != 2)
        return false;
    x = static_cast<int>(fx * width);
    y = static_cast<int>(fy * height);
    return true;
}

// The pointer is at x, y of the window.
bool pointer_at(Display* display, Window window, int x, int y)
{
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, at_x = 0, at_y = 0;
    unsigned mask = 0;
    return XQueryPointer(display, window, &root, &child, &root_x, &root_y, &at_x, &at_y, &mask) && at_x == x &&
        at_y == y;
}

void move_pointer(Display* display, Window window, int x, int y)
{
    int root_x = 0, root_y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(display, -1, root_x, root_y, CurrentTime);
    XSync(display, False);
}

double ms_since(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s NAME PRESSES KEY[,KEY...]\n", argv[0]);
        return 2;
    }
    const char* name = argv[1];
    const int presses = std::atoi(argv[2]);
    std::vector<std::string> keys;
    for (std::string list = argv[3]; !list.empty();) {
        const size_t comma = list.find(',');
        keys.push_back(list.substr(0, comma));
        list = comma == std::string::npos ? "" : list.substr(comma + 1);
    }
    Display* display = XOpenDisplay(nullptr);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!display || !XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        std::fprintf(stderr, "%s: no X display with XTest\n", argv[0]);
        return 1;
    }
    Found found;
    find(display, DefaultRootWindow(display), name, found);
    if (!found.window) {
        std::fprintf(stderr, "%s: no window called %s\n", argv[0], name);
        return 1;
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(display, found.window, &attributes);
    XSetInputFocus(display, found.window, RevertToParent, CurrentTime);
    XSync(display, False);

    std::vector<double> latencies_ms;
    int misses = 0;
    Picture before, now;
    for (int press = 0; press < presses; ++press) {
        const std::string& key = keys[static_cast<size_t>(press) % keys.size()];
        int click_x = 0, click_y = 0;
        const bool placed = click_place(key, attributes.width, attributes.height, click_x, click_y);
        // (A program may move the pointer itself when it first comes: the
        // move is made again until the pointer stays.)
        for (int tries = 0; placed && tries < 5 && !pointer_at(display, found.window, click_x, click_y); ++tries) {
            move_pointer(display, found.window, click_x, click_y);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Still for a while: what changes next is the press's doing.
        auto still_since = Clock::now();
        look(display, found.window, attributes.width, attributes.height, before);
        while (Clock::now() - still_since < STILL_FOR) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!look(display, found.window, attributes.width, attributes.height, now))
                return 1;
            if (now.bytes != before.bytes) {
                before = now;
                still_since = Clock::now();
            }
        }
        const double phase = std::fmod(PHASE_STEP * press, 1.0);
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(phase * RETRACE_US)));
        const auto pressed = Clock::now();
        if (key == "click" || placed) {
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
        } else {
            const KeySym sym = XStringToKeysym(key.c_str());
            const KeyCode code = XKeysymToKeycode(display, sym);
            XTestFakeKeyEvent(display, code, True, CurrentTime);
            XTestFakeKeyEvent(display, code, False, CurrentTime);
        }
        XFlush(display);
        bool changed = false;
        while (!changed && Clock::now() - pressed < GIVE_UP_AFTER) {
            if (!look(display, found.window, attributes.width, attributes.height, now))
                return 1;
            changed = now.bytes != before.bytes;
            if (!changed)
                std::this_thread::sleep_for(LOOK_PERIOD);
        }
        if (changed)
            latencies_ms.push_back(ms_since(pressed));
        else
            ++misses;
    }
    std::sort(latencies_ms.begin(), latencies_ms.end());
    const auto at = [&](double share) {
        return latencies_ms.empty()
            ? 0.0
            : latencies_ms[std::min(latencies_ms.size() - 1,
                                    static_cast<size_t>(share * static_cast<double>(latencies_ms.size())))];
    };
    std::printf("to_pixel_ms median=%.1f p90=%.1f misses=%d\n", at(0.5), at(0.9), misses);
    XCloseDisplay(display);
    return 0;
}
