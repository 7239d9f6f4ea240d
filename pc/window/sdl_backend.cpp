// The window backend (SDL2): its table of operations for the core, its
// waiting, and the wall clock it follows. Virtual time follows the wall
// clock here; while the game idles this backend sleeps (in SDL's event wait,
// on the display connection itself, or between polls a few milliseconds
// apart where that wait would spin), so a waiting game costs next to no
// processor time.
//
// Host input is translated the moment SDL reports it (also while waiting)
// into a small queue (keyboard_mouse.cpp), and handed to the core only in
// pump(). wait() returns early only when such input is pending, so window
// traffic (exposes, resizes, focus) never changes the virtual timeline.
#include <algorithm>

#include "pc/machine.h"
#include "pc/window/audio_pace.h"
#include "pc/window/display_wait.h"
#include "pc/window/window.h"
#include "pc/window/window_trace.h"

namespace {

// Behind the wall clock by more than this (a stall: the window dragged, the
// process stopped), the lost time is dropped instead of run through at speed.
constexpr uint64_t MAX_LAG_US = 250000;
// The longest single sleep, so that the core sees signals promptly.
constexpr uint64_t MAX_SLEEP_US = 100000;
// SDL's event wait sleeps on the display connection only with the video
// drivers that support it, and only while no joystick must be polled;
// otherwise it polls every millisecond. There this backend polls itself,
// this often, which costs a quarter of that and adds at most this latency.
constexpr int POLL_PERIOD_MS = 4;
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
    bool clock_anchored = false;
    uint64_t anchor_virtual_us = 0;
    uint64_t anchor_wall_us = 0;
    uint64_t display_checked_us = 0;  // wall clock of the last look at the display's events
    uint64_t sdl_pumped_us = 0;       // wall clock of the last SDL_PumpEvents
};
Waiting waiting;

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
        window_queue_push({HostInputKind::close});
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
        window_queue_push({HostInputKind::close});
        break;
    case SDL_WINDOWEVENT:
        window_event(event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        window_key_event(event.key);
        break;
    case SDL_MOUSEMOTION:
        window_mouse_motion(event.motion.xrel, event.motion.yrel);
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
    while (window_queue_has_room() && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        translate(event);
}

void pump_sdl(uint64_t wall)
{
    SDL_PumpEvents();
    waiting.sdl_pumped_us = waiting.display_checked_us = wall;
}

// One look at the X connection (waiting at most timeout_ms for it), and a
// pump when it has news or SDL's own period is over.
void look_at_display(int timeout_ms)
{
    const bool news = display_wait_for_input(timeout_ms);
    const uint64_t wall = window_wall_us();
    if (news || wall - waiting.sdl_pumped_us >= SDL_PUMP_PERIOD_US)
        pump_sdl(wall);
    waiting.display_checked_us = wall;
}

// ---- the Backend ----------------------------------------------------------------

uint64_t wait(uint64_t now_us, uint64_t deadline_us)
{
    window_update_capture();  // a stage may have begun or ended since the last pump
    if (!waiting.clock_anchored || now_us < waiting.anchor_virtual_us) {
        waiting.anchor_virtual_us = now_us;
        waiting.anchor_wall_us = window_wall_us();
        waiting.clock_anchored = true;
    }
    // Nothing the machine does between two retraces is seen or heard before
    // the second: the frame goes to the window and the audio to its queue
    // only at a retrace start. So the sleep lasts until the next retrace (or
    // host input), and the deadlines before it (timer interrupts, OPL timers,
    // key repeats, script lines) are then handed out at once, in their
    // order: one wake-up per retrace instead of one per event, on the same
    // virtual timeline.
    const uint64_t wake_us = std::max(deadline_us, vga_next_retrace_start_us());
    const bool native_wait = window_native_event_wait();
    for (;;) {
        const uint64_t wall = window_wall_us();
        const uint64_t reached_us = waiting.anchor_virtual_us + (wall - waiting.anchor_wall_us);
        if (!window_queue_empty())
            return std::clamp(reached_us, now_us, deadline_us);
        if (reached_us >= wake_us) {
            if (reached_us - deadline_us > MAX_LAG_US) {
                waiting.anchor_virtual_us = deadline_us;
                waiting.anchor_wall_us = wall;
            }
            return deadline_us;
        }
        const uint64_t sleep_us = std::min(wake_us - reached_us, MAX_SLEEP_US);
        // Rounded up: waking a little late costs nothing (the next deadline
        // is measured from the anchor), waking early would spin.
        const int timeout_ms = static_cast<int>((sleep_us + US_PER_MS - 1) / US_PER_MS);
        if (!window_queue_has_room())
            return std::clamp(reached_us, now_us, deadline_us);
        if (native_wait && !window_controller_open() && display_wait_active()) {
            look_at_display(timeout_ms);
            take_sdl_events();
            continue;
        }
        SDL_Event event;
        if (native_wait && !window_controller_open()) {
            const int got = SDL_WaitEventTimeout(&event, timeout_ms);
            waiting.display_checked_us = window_wall_us();
            if (got == 1)
                translate(event);
            continue;
        }
        while (window_queue_has_room() && SDL_PollEvent(&event) == 1)
            translate(event);
        waiting.display_checked_us = window_wall_us();
        if (window_queue_empty())
            SDL_Delay(static_cast<uint32_t>(std::min(timeout_ms, POLL_PERIOD_MS)));
    }
}

void pump()
{
    const uint64_t wall = window_wall_us();
    const bool look_due = wall - waiting.display_checked_us >= DISPLAY_CHECK_PERIOD_US;
    if (window_controller_open() || (look_due && !display_wait_active()))
        pump_sdl(wall);
    else if (look_due)
        look_at_display(0);
    take_sdl_events();
    window_update_capture();
    window_queue_deliver();
    window_pause_if_owed();
}

void close()
{
    window_trace_finish();
    window_audio_close();
    window_controller_close();
    window_video_close();
    SDL_Quit();
}

const Backend SDL_BACKEND_WITH_AUDIO{wait, pump, window_present, window_audio, close};
const Backend SDL_BACKEND_SILENT{wait, pump, window_present, nullptr, close};

}  // namespace

uint64_t window_wall_us()
{
    const uint64_t counter = SDL_GetPerformanceCounter();
    const uint64_t frequency = waiting.counter_frequency;
    return counter / frequency * US_PER_SECOND + counter % frequency * US_PER_SECOND / frequency;
}

// Code that polls ports in a loop (a counted delay, a stick that does not
// answer; the OPL's slow register waits of the music's start take some
// 330 ms) runs the virtual clock ahead of the wall clock without ever
// waiting; its retraces would come in a burst. Each retrace's audio and
// frame are held back to its wall moment instead, as the real machine's
// would be. The audio comes first: a chunk handed over before the hold
// would reach the queue a retrace early all through such a span, the
// pacing would shorten the chunks to match, and at the span's end the
// queue would run dry.
void window_hold_back()
{
    if (!waiting.clock_anchored)
        return;
    const uint64_t hold_us = audio_pace_hold_back_us(machine_now(), waiting.anchor_virtual_us,
                                                     waiting.anchor_wall_us, window_wall_us());
    if (hold_us > 0)
        SDL_Delay(static_cast<uint32_t>(hold_us / US_PER_MS));
}

bool window_lateness_us(int64_t& lateness_us)
{
    if (!waiting.clock_anchored)
        return false;
    // The wall moment of this moment on the virtual clock's anchor.
    const int64_t due_us = static_cast<int64_t>(waiting.anchor_wall_us + (machine_now() - waiting.anchor_virtual_us));
    lateness_us = static_cast<int64_t>(window_wall_us()) - due_us;
    return true;
}

const Backend* sdl_backend_open(const HostOptions& options)
{
    window_trace_start();
    waiting = Waiting{};
    window_input_reset();
    window_controller_reset();
    if (!window_video_open(options)) {
        close();
        return nullptr;
    }
    waiting.counter_frequency = std::max<uint64_t>(SDL_GetPerformanceFrequency(), 1);
    // A controller is a welcome extra: without the subsystem the game runs on.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    window_audio_open();
    window_video_first_draw();
    return window_audio_playing() ? &SDL_BACKEND_WITH_AUDIO : &SDL_BACKEND_SILENT;
}
