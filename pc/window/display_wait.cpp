// Waiting on the X display connection itself, for the window backend.
//
// Between two retraces the window backend sleeps until the next one or until
// the player does something. SDL's own event wait asks the display for news
// with some twenty system calls on each wake-up (it pumps before and after
// its sleep), and so does every SDL_PumpEvents: at 70 wake-ups a second that
// was a quarter of the processor time of a waiting menu. Here a wake-up costs
// one poll() on the connection; SDL pumps only when the display has sent
// something.
//
// Xlib may already hold events that it read while waiting for a reply (the
// XSync of each present, for one): those are in its queue, not on the
// socket, so its queue is asked first. Asking it costs no system call; only
// the poll() itself reads the socket's state.
#include "pc/window/display_wait.h"

#include <SDL2/SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace {

// The most other files one wait watches.
constexpr size_t MOST_ALSO = 32;

Display* display = nullptr;

}  // namespace

bool display_wait_open(SDL_Window* window)
{
    display_wait_close();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return false;
    if (ConnectionNumber(info.info.x11.display) < 0)
        return false;
    display = info.info.x11.display;
    return true;
}

void display_wait_close()
{
    display = nullptr;
}

bool display_wait_active()
{
    return display != nullptr;
}

bool display_wait_for_input(int timeout_ms, pollfd* also, size_t also_count)
{
    if (!display)
        return true;
    // Requests SDL left in Xlib's buffer go out now, as its pump would send them.
    XFlush(display);
    if (XEventsQueued(display, QueuedAlready) > 0)
        return true;
    std::array<pollfd, MOST_ALSO + 1> watched{};
    watched[0] = {ConnectionNumber(display), POLLIN, 0};
    const size_t count = std::min(also_count, MOST_ALSO);
    std::copy(also, also + count, watched.begin() + 1);
    const int ready = ::poll(watched.data(), count + 1, timeout_ms < 0 ? 0 : timeout_ms);
    for (size_t i = 0; i < count; ++i)
        also[i].revents = ready > 0 ? watched[i + 1].revents : 0;
    // A signal ends the wait like a timeout (the core then sees it); a
    // broken connection is for SDL's pump to report.
    if (ready < 0)
        return errno != EINTR;
    return watched[0].revents != 0;
}
