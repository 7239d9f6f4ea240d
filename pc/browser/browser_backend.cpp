// The browser backend: the virtual PC in a page, compiled with emscripten.
//
// The game's blocking loop runs as it does natively; where the machine idles,
// wait() gives the browser its turn (ASYNCIFY unwinds the game's stack into
// page_sleep and winds it up again when the sleep ends). Virtual time follows
// the page's clock: a wait sleeps until the wall reaches its deadline or
// input arrives. A wait whose deadline has already passed still yields now
// and then, so no loop of the game holds the page.
//
// With --headless the backend keeps the headless backend's timing (virtual
// time jumps to each deadline, no audio, the machine closes when the script
// or replay is over) and yields to the browser about once a display frame,
// showing the latest frame then: a recorded game replays in seconds, and
// takes exactly the path it takes natively.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "pc/backend.h"
#include "pc/dac_colour.h"
#include "pc/input_policy.h"
#include "pc/machine.h"
#include "pc/safe_file.h"
#include "pc/vga.h"
#include "pc/wall_clock.h"
#include "pc/browser/browser.h"
#include "pc/browser/browser_backend.h"

namespace {

constexpr size_t DAC_BYTES = 256 * 3;
// A busy game still yields this often (about one display frame).
constexpr uint64_t YIELD_EVERY_US = 16000;

struct Page {
    const Backend* headless = nullptr;  // --headless: its pump decides the close
    // Virtual time against the page's clock; behind it by more than the
    // wall clock's limit (a tab whose timers the browser slowed in the
    // background), the clock is taken up from where the game is instead of
    // racing through the missed time.
    WallClock clock;
    uint64_t last_yield_page_us = 0;
    std::array<uint8_t, FRAME_PIXELS * 4> rgba{};
    std::array<uint8_t, FRAME_PIXELS> shown_frame{};
    std::array<uint8_t, DAC_BYTES> shown_dac{};
    bool shown_any = false;
    // --headless: the newest frame, shown at the next yield.
    const uint8_t* owed_frame = nullptr;
    const uint8_t* owed_dac = nullptr;
};
Page page;

// Only a frame that changed goes to the page (which puts it on the canvas
// at its next animation frame): a waiting screen costs a comparison of the
// palette per retrace, and of the frame only where the game may have drawn.
void show(const uint8_t* frame, const uint8_t* dac_rgb6)
{
    if (page.shown_any && std::memcmp(page.shown_dac.data(), dac_rgb6, DAC_BYTES) == 0 &&
        (!vga_frame_may_have_changed() || std::memcmp(page.shown_frame.data(), frame, FRAME_PIXELS) == 0))
        return;
    std::memcpy(page.shown_frame.data(), frame, FRAME_PIXELS);
    std::memcpy(page.shown_dac.data(), dac_rgb6, DAC_BYTES);
    page.shown_any = true;
    frame_to_rgba(frame, dac_rgb6, page.rgba.data());
    page_present(page.rgba.data());
}

void yield_now()
{
    if (page.owed_frame) {
        show(page.owed_frame, page.owed_dac);
        page.owed_frame = nullptr;
    }
    page_sleep(0);
    page.last_yield_page_us = page_now_us();
}

// As in the window: nothing the machine does between two retraces is seen
// or heard before the second, so a wait sleeps until the next retrace (or
// input), and the deadlines before it are then handed out at once: one turn
// of the browser per retrace, on the same virtual timeline.
uint64_t realtime_wait(uint64_t now_us, uint64_t deadline_us)
{
    uint64_t page_us = page_now_us();
    wall_clock_anchor_if_needed(page.clock, now_us, page_us);
    const uint64_t wake_us = std::max(deadline_us, vga_next_retrace_start_us());
    for (;;) {
        const uint64_t reached_us = wall_clock_virtual_at(page.clock, page_us);
        if (input_policy_pending())
            return std::clamp(reached_us, now_us, deadline_us);
        if (reached_us >= wake_us) {
            wall_clock_drop_lag(page.clock, deadline_us, page_us);
            if (page_us - page.last_yield_page_us >= YIELD_EVERY_US)
                yield_now();
            return deadline_us;
        }
        page_sleep(static_cast<double>(wake_us - reached_us) / 1000.0);
        page_us = page.last_yield_page_us = page_now_us();
    }
}

void realtime_present(const uint8_t* frame, const uint8_t* dac_rgb6)
{
    show(frame, dac_rgb6);
}

// A retrace's chunk is held back to its wall moment before it goes out:
// where the game ran ahead of the clock (busy polling costs virtual time,
// not wall time) the queue would otherwise fill faster than it plays.
void realtime_audio(const int16_t* samples, size_t count)
{
    const uint64_t hold_us = wall_clock_hold_back_us(page.clock, machine_now(), page_now_us());
    if (hold_us > 0) {
        page_sleep(static_cast<double>(hold_us) / 1000.0);
        page.last_yield_page_us = page_now_us();
    }
    page_audio(samples, count);
}

void browser_close()
{
    page_closed();
}

uint64_t headless_timed_wait(uint64_t now_us, uint64_t deadline_us)
{
    if (page_now_us() - page.last_yield_page_us >= YIELD_EVERY_US)
        yield_now();
    return page.headless->wait(now_us, deadline_us);
}

void headless_timed_pump()
{
    page.headless->pump();
}

void headless_timed_present(const uint8_t* frame, const uint8_t* dac_rgb6)
{
    page.owed_frame = frame;
    page.owed_dac = dac_rgb6;
}

void headless_timed_close()
{
    if (page.owed_frame)
        show(page.owed_frame, page.owed_dac);
    page.owed_frame = nullptr;
    page.headless->close();
    page_closed();
}

constexpr Backend REALTIME{realtime_wait, browser_input_pump, realtime_present, realtime_audio, browser_close};
constexpr Backend HEADLESS_TIMED{headless_timed_wait, headless_timed_pump, headless_timed_present, nullptr,
                                 headless_timed_close};

}  // namespace

void frame_to_rgba(const uint8_t* frame, const uint8_t* dac_rgb6, uint8_t* rgba)
{
    for (size_t i = 0; i < FRAME_PIXELS; ++i) {
        const uint8_t* entry = dac_rgb6 + frame[i] * 3;
        rgba[i * 4 + 0] = dac_widen_6_to_8(entry[0]);
        rgba[i * 4 + 1] = dac_widen_6_to_8(entry[1]);
        rgba[i * 4 + 2] = dac_widen_6_to_8(entry[2]);
        rgba[i * 4 + 3] = 255;
    }
}

const Backend* browser_backend_open(const HostOptions& options)
{
    // emscripten's file system starts with a umask of 0777, which would give
    // every file the game writes (the table, a state dump, a WAV) no
    // permissions at all; a page's files get the usual 0644.
    ::umask(022);
    safe_write_set_held_hooks({page_table_save_begins, page_table_save_ends});
    page = Page{};
    page.last_yield_page_us = page_now_us();
    if (options.headless) {
        page.headless = headless_backend_open(options);
        return &HEADLESS_TIMED;
    }
    browser_input_open();
    return &REALTIME;
}

// For the page's tests and for bug reports: the game state as a script's
// `state` JSON (docs/script.md), as it is now, in /tmp/dorvane-state.json. Called by the page
// between two turns of the game; 0 when the game has no state writer yet.
extern "C" EMSCRIPTEN_KEEPALIVE int dorvane_write_state()
{
    const StateWriter writer = machine_state_writer_get();
    if (!writer)
        return 0;
    std::FILE* out = std::fopen("/tmp/dorvane-state.json", "w");
    if (!out)
        return 0;
    writer(out);
    return std::fclose(out) == 0 ? 1 : 0;
}
