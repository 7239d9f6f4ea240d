// The window backend (SDL2): its table of operations for the core, its
// waiting, and the wall clock it follows. Virtual time follows the wall
// clock here; while the game idles this backend sleeps (on the display
// connection itself and the open controller's file, in SDL's event wait,
// or, on video drivers without one, on the input devices' files), so a
// waiting game costs next to no processor time.
//
// The machine runs on the wall clock and never ahead of it: the backend
// sleeps until the next retrace's wall moment (or the game's deadline, when
// that is later) or host input, and on waking hands out the deadlines
// before it at once (nothing the machine does between two retraces is seen
// before the second). Input thus reaches the game at the machine's next
// moment after it arrives, and a changed frame is shown at its own retrace.
// The sound is rendered on SDL's audio thread from the machine's log
// (pc/window/audio_out.cpp), a fixed latency behind: the machine never waits
// for the device, and the device's pulls never wake this thread.
//
// Host input is translated the moment SDL reports it (also while waiting)
// into the host's input policy (pc/input_policy.h), and handed to the core only in
// pump(). wait() returns early only when such input is pending, so window
// traffic (exposes, resizes, focus) never changes the virtual timeline.
#include <algorithm>
#include <array>

#include "pc/audio_mix.h"
#include "pc/input_policy.h"
#include "pc/machine.h"
#include "pc/wall_clock.h"
#include "pc/window/display_wait.h"
#include "pc/window/input_files.h"
#include "pc/window/sdl_backend.h"
#include "pc/window/window.h"
#include "pc/window/window_trace.h"

namespace {

// The longest single sleep, so that the core sees signals promptly.
constexpr uint64_t MAX_SLEEP_US = 100000;
// SDL's event wait sleeps on the display connection only with the video
// drivers that support it, and only while it need not read joysticks
// itself (otherwise it polls every millisecond): SDL's own reading of them
// is turned off (SDL_HINT_AUTO_UPDATE_JOYSTICKS), and this backend reads
// them when it pumps, and sleeps on the controller's file
// (pc/window/input_files.h). Without such a wait the backend sleeps on the
// input devices' files that SDL reads.
constexpr char INPUT_DEVICE_DIRECTORY[] = "/dev/input";
// Asking the display for new events costs a few system calls, and after each
// wake-up the machine idles again several times within a millisecond (one
// deadline after the other): pump() asks again only after this long, and
// otherwise hands over what SDL already holds. (An open joystick is read
// only when SDL pumps: then every pump() asks.)
constexpr uint64_t DISPLAY_CHECK_PERIOD_US = 1000;
// On X11 the backend waits on the display connection itself
// (pc/window/display_wait.h) and lets SDL pump only when the display has sent
// something, and every SDL_PUMP_PERIOD_MS.
constexpr uint64_t SDL_PUMP_PERIOD_US = SDL_PUMP_PERIOD_MS * 1000;

// Virtual time against the wall clock, and the looks at the display.
struct Waiting {
    uint64_t counter_frequency = 1;
    WallClock clock;                  // virtual time against SDL's performance counter
    uint64_t display_checked_us = 0;  // wall clock of the last look at the display's events
    uint64_t sdl_pumped_us = 0;       // wall clock of the last SDL_PumpEvents
    bool closing = false;             // the window was closed (see begin_closing)
};
Waiting waiting;

// The player closed the window (or asked the program to end): the game's
// own way out (music off, the mouse reset, text mode) still runs, but
// unseen, unheard and at the machine's own speed: the window goes at once
// and the waits no longer follow the wall clock. (The highscore table is on
// disk already: the game saves it when a name is entered.)
void begin_closing()
{
    if (waiting.closing)
        return;
    waiting.closing = true;
    window_audio_close();
    window_video_hide();
}

void window_event(const SDL_WindowEvent& event)
{
    window_input_window_event(event);
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
        window_redraw_later();
        break;
    case SDL_WINDOWEVENT_CLOSE:
        input_policy_push({HostInputKind::close});
        begin_closing();
        break;
    default:
        break;
    }
    window_update_capture();
    window_redraw_if_owed();
}

// Turns one SDL event into queued host input (or into the window's own business).
void translate(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        input_policy_push({HostInputKind::close});
        begin_closing();
        break;
    case SDL_WINDOWEVENT:
        window_event(event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        window_key_event(event.key);
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID)  // a touch: its finger is taken
            window_mouse_at(event.motion.x, event.motion.y);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        window_touch_event(event.tfinger);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        window_mouse_button(event.button);
        break;
    default:
        window_controller_event(event);
        break;
    }
}

// Hands SDL's queued events to translate().
void take_sdl_events()
{
    SDL_Event event;
    while (input_policy_has_room() && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        translate(event);
}

// SDL's pump, joysticks included (and their plugging in and out).
void pump_sdl(uint64_t wall)
{
    SDL_JoystickUpdate();
    SDL_PumpEvents();
    waiting.sdl_pumped_us = waiting.display_checked_us = wall;
}

// One look at the X connection and the controller's file (waiting at most
// timeout_ms for them), and a pump when one has news or SDL's own period
// is over.
void look_at_display(int timeout_ms)
{
    std::array<pollfd, INPUT_FILES_MOST> files{};
    const size_t count = input_files_poll_set(files.data(), files.size());
    const bool news = display_wait_for_input(timeout_ms, files.data(), count);
    const bool device_news = input_files_drain(files.data(), count);
    const uint64_t wall = window_wall_us();
    if (news || device_news || wall - waiting.sdl_pumped_us >= SDL_PUMP_PERIOD_US)
        pump_sdl(wall);
    waiting.display_checked_us = wall;
}

// Sleeps at most timeout_ms for host input, translating what SDL reports.
void sleep_for_input(int timeout_ms, bool native_wait)
{
    if (display_wait_active()) {
        look_at_display(timeout_ms);
        take_sdl_events();
        return;
    }
    if (native_wait) {
        // SDL sleeps on the display; a controller is read at the next pump.
        SDL_Event event;
        const int got = SDL_WaitEventTimeout(&event, timeout_ms);
        waiting.display_checked_us = window_wall_us();
        if (got == 1)
            translate(event);
        return;
    }
    pump_sdl(window_wall_us());
    take_sdl_events();
    if (!input_policy_pending() && input_files_wait(timeout_ms))
        pump_sdl(window_wall_us());
    take_sdl_events();
}

// ---- the wait, step by step ------------------------------------------------------

// What a wait is for: where it may end.
struct WaitPlan {
    uint64_t now_us;
    uint64_t deadline_us;
    uint64_t retrace_us;  // the deadline, or the next retrace when it comes later
    bool native_wait;     // SDL's event wait (or ours) sleeps on the display
};

// One look at the clocks, at each round of the wait.
struct WaitLook {
    uint64_t wall_us;
    uint64_t reached_us;  // the virtual moment the wall clock has reached
};

// Reads the wall clock.
WaitLook look_at_the_clocks()
{
    WaitLook look{};
    look.wall_us = window_wall_us();
    look.reached_us = wall_clock_virtual_at(waiting.clock, look.wall_us);
    return look;
}

// Input ends the wait where the wall clock is.
uint64_t input_moment_us(const WaitPlan& plan, const WaitLook& look)
{
    return std::clamp(look.reached_us, plan.now_us, plan.deadline_us);
}

// The machine may run on to the deadline once the wall clock has reached
// the retrace the deadline falls before.
bool deadline_reached(const WaitPlan& plan, const WaitLook& look)
{
    return look.reached_us >= plan.retrace_us;
}

// How long to sleep for input: until the retrace.
uint64_t sleep_length_us(const WaitPlan& plan, const WaitLook& look)
{
    return std::min(plan.retrace_us - look.reached_us, MAX_SLEEP_US);
}

// The sound's side learns how far the log is complete and where the wall
// clock's anchor is.
void tell_the_sound(uint64_t now_us)
{
    if (!window_audio_playing())
        return;
    audio_render_to(now_us);
    window_audio_anchor(static_cast<int64_t>(waiting.clock.anchor_virtual_us) -
                        static_cast<int64_t>(waiting.clock.anchor_wall_us));
}

// Rounded up: waking a little late costs nothing (the next deadline is
// measured from the anchor), waking early would spin.
int whole_ms(uint64_t duration_us)
{
    return static_cast<int>((duration_us + US_PER_MS - 1) / US_PER_MS);
}

// ---- the Backend ----------------------------------------------------------------

uint64_t wait(uint64_t now_us, uint64_t deadline_us)
{
    if (window_closing())
        return deadline_us;
    switch (window_race_step()) {
    case WindowRace::running:
        return deadline_us;
    case WindowRace::ended:
        waiting.clock.anchored = false;
        break;
    case WindowRace::none:
        break;
    }
    window_update_capture();  // a stage may have begun or ended since the last pump
    wall_clock_anchor_if_needed(waiting.clock, now_us, window_wall_us());
    tell_the_sound(now_us);
    const WaitPlan plan{now_us, deadline_us, std::max(deadline_us, vga_next_retrace_start_us()),
                        window_native_event_wait()};
    for (;;) {
        const WaitLook look = look_at_the_clocks();
        if (input_policy_pending() || !input_policy_has_room())
            return input_moment_us(plan, look);
        if (deadline_reached(plan, look)) {
            if (wall_clock_drop_lag(waiting.clock, deadline_us, look.wall_us))
                tell_the_sound(now_us);
            return deadline_us;
        }
        sleep_for_input(whole_ms(sleep_length_us(plan, look)), plan.native_wait);
    }
}

void pump()
{
    const uint64_t wall = window_wall_us();
    window_video_title_due(wall);
    const bool look_due = wall - waiting.display_checked_us >= DISPLAY_CHECK_PERIOD_US;
    if (window_controller_open() || (look_due && !display_wait_active()))
        pump_sdl(wall);
    else if (look_due)
        look_at_display(0);
    take_sdl_events();
    window_update_capture();
    input_policy_pump();
}

void close()
{
    window_audio_trace();
    window_trace_finish();
    window_audio_close();
    window_controller_close();
    input_files_close();
    window_video_close();
    SDL_Quit();
}

const Backend SDL_BACKEND_WITH_AUDIO{wait, pump, window_present, window_audio, close};
const Backend SDL_BACKEND_SILENT{wait, pump, window_present, nullptr, close};

}  // namespace

bool window_closing()
{
    if (!waiting.closing && machine_closing())
        begin_closing();
    return waiting.closing;
}

uint64_t window_wall_us()
{
    const uint64_t counter = SDL_GetPerformanceCounter();
    const uint64_t frequency = waiting.counter_frequency;
    return counter / frequency * US_PER_SECOND + counter % frequency * US_PER_SECOND / frequency;
}

// Code that polls ports in a loop (a counted delay, a stick that does not
// answer; the OPL's slow register waits of the music's start take some
// 330 ms) runs the virtual clock ahead of the wall without ever waiting. A
// frame that changed is held back to its wall moment, as the real machine
// would show it, and so is every retrace, so that such a span does not come
// out in a burst.
void window_hold_back()
{
    const uint64_t hold_us = wall_clock_hold_back_us(waiting.clock, machine_now(), window_wall_us());
    if (hold_us > 0)
        SDL_Delay(static_cast<uint32_t>(hold_us / US_PER_MS));
}

uint64_t window_wall_moment_now_us()
{
    return wall_clock_wall_moment_us(waiting.clock, machine_now(), window_wall_us());
}

void sdl_catch_up_with_the_machine()
{
    const uint64_t due_us = window_wall_moment_now_us();
    const uint64_t wall = window_wall_us();
    if (due_us > wall)
        SDL_Delay(static_cast<uint32_t>((due_us - wall + US_PER_MS - 1) / US_PER_MS));
}

const Backend* sdl_backend_open(const HostOptions& options)
{
    window_trace_start();
    waiting = Waiting{};
    window_race_reset(options.resume);
    window_input_reset();
    window_controller_reset();
    if (!window_video_open(options)) {
        close();
        return nullptr;
    }
    waiting.counter_frequency = std::max<uint64_t>(SDL_GetPerformanceFrequency(), 1);
    input_files_close();
    if (!window_native_event_wait())
        input_files_watch_directory(INPUT_DEVICE_DIRECTORY);
    // A controller is a welcome extra: without the subsystem the game runs on.
    // It is read when this backend pumps, never by SDL's event wait.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    window_audio_open();
    window_video_first_draw();
    return window_audio_playing() ? &SDL_BACKEND_WITH_AUDIO : &SDL_BACKEND_SILENT;
}
