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

#include <cerrno>

namespace {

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

bool display_wait_for_input(int timeout_ms, int also_fd)
{
    if (!display)
        return true;
    // Requests SDL left in Xlib's buffer go out now, as its pump would send them.
    XFlush(display);
    if (XEventsQueued(display, QueuedAlready) > 0)
        return true;
    pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {also_fd, POLLIN, 0}};
    const int ready = ::poll(watched, also_fd < 0 ? 1 : 2, timeout_ms < 0 ? 0 : timeout_ms);
    // A signal ends the wait like a timeout (the core then sees it); a
    // broken connection is for SDL's pump to report.
    if (ready < 0)
        return errno != EINTR;
    return watched[0].revents != 0;
}
