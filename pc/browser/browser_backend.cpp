// The browser backend: the virtual PC in a page, compiled with emscripten.
//
// The game's blocking loop runs as it does natively; where the machine idles,
// wait() gives the browser its turn (ASYNCIFY unwinds the game's stack into
// page_sleep and winds it up again when the sleep ends). Virtual time follows
// the page's clock: a wait sleeps until the wall reaches its deadline or
// input arrives. A wait whose deadline has already passed still yields now
// and then, so no loop of the game holds the page.
//
// A replay watched in the page can run at another pace (paused, 2x, 8x, or
// as fast as it goes to jump to its end): only the wall moments of the
// virtual instants change, never the virtual timeline, so the game takes the
// same path at every pace. Sound is heard at the 1x pace only.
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
#include <string>
#include <sys/stat.h>

#include "pc/audio_mix.h"
#include "pc/backend.h"
#include "pc/browser/browser.h"
#include "pc/browser/browser_backend.h"
#include "pc/dac_colour.h"
#include "pc/daily_seed.h"
#include "pc/input_policy.h"
#include "pc/machine.h"
#include "pc/opl2.h"
#include "pc/replay.h"
#include "pc/replay_link.h"
#include "pc/safe_file.h"
#include "pc/vga.h"
#include "pc/wall_clock.h"

namespace {

constexpr size_t DAC_BYTES = 256 * 3;
// A busy game still yields this often (about one display frame).
constexpr uint64_t YIELD_EVERY_US = 16000;
// A picture unchanged for this many retraces (half a second) counts as static.
constexpr uint32_t QUIET_RETRACES = 35;

struct Page {
    const Backend* headless = nullptr;  // --headless: its pump decides the close
    // Virtual time against the page's clock; behind it by more than the
    // wall clock's limit (a tab whose timers the browser slowed in the
    // background), the clock is taken up from where the game is instead of
    // racing through the missed time.
    WallClock clock;
    // As fast as it goes (the pace is then not the wall clock's): deadlines
    // are handed out at once and the newest frame is shown at each yield.
    bool racing = false;
    bool heard = true;          // the mix is rendered for the page (the 1x pace)
    bool sound_sent = false;    // the sound goes to the audio worklet as its log
    bool race_to_live = false;  // --resume: the race ends where live input begins
    uint64_t last_yield_page_us = 0;
    std::array<uint8_t, FRAME_PIXELS * 4> rgba{};
    std::array<uint8_t, FRAME_PIXELS> shown_frame{};
    std::array<uint8_t, DAC_BYTES> shown_dac{};
    bool shown_any = false;
    // Retraces since the picture last changed or input came.
    uint32_t quiet_retraces = 0;
    // --headless: the newest frame, shown at the next yield.
    const uint8_t* owed_frame = nullptr;
    const uint8_t* owed_dac = nullptr;
    const char* record_path = nullptr;  // --record: its link at the end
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
    page.quiet_retraces = 0;
    std::memcpy(page.shown_frame.data(), frame, FRAME_PIXELS);
    std::memcpy(page.shown_dac.data(), dac_rgb6, DAC_BYTES);
    page.shown_any = true;
    frame_to_rgba(frame, dac_rgb6, page.rgba.data());
    page_present(page.rgba.data());
}

// The page gets its turn; the sound gathered since the last one goes to the
// worklet first.
void sleep_ms(double ms)
{
    page_sound_hand_over();
    page_sleep(ms);
}

void yield_now()
{
    if (page.owed_frame) {
        show(page.owed_frame, page.owed_dac);
        page.owed_frame = nullptr;
    }
    sleep_ms(0);
    page.last_yield_page_us = page_now_us();
}

// As in the window: nothing the machine does between two retraces is seen
// or heard before the second, so a wait sleeps until the next retrace (or
// input), and the deadlines before it are then handed out at once: one turn
// of the browser per retrace, on the same virtual timeline.
uint64_t realtime_wait(uint64_t now_us, uint64_t deadline_us)
{
    // Sound is rendered at the 1x pace only (a race to the end spends no
    // time on a synthesis nobody hears). Changed here, outside the mix's
    // own hand-over, whose hold may be where the page set the pace.
    // A continued game races to the end of its recording; live, it runs on
    // the page's clock again, from where it is.
    if (page.racing && page.race_to_live && !replay_playing()) {
        page.racing = false;
        page.clock.anchored = false;
        wall_clock_set_pace(page.clock, 1, page_now_us());
    }
    const bool heard = !page.racing && page.clock.pace == 1;
    if (heard != page.heard) {
        if (page.sound_sent)
            page_sound_set_heard(heard);
        else
            audio_set_backend_plays(heard);
        page.heard = heard;
    }
    if (page.racing) {
        if (page_now_us() - page.last_yield_page_us >= YIELD_EVERY_US)
            yield_now();
        return deadline_us;
    }
    uint64_t page_us = page_now_us();
    wall_clock_anchor_if_needed(page.clock, now_us, page_us);
    // Out of a running stage, a picture that has not changed for a while
    // (and no input meanwhile) is likely to stay: the sleep then lasts to
    // the retrace after the next, and the two are run at once, so a static
    // screen with music wakes the page half as often (the sound's log goes
    // over every other retrace, which the worklet's queue bridges). Input
    // ends the sleep at once, as always; the first change after the quiet
    // is shown one retrace late, every later one at its own retrace. A
    // running stage (its clock, its keys) keeps every retrace.
    // (Where the wall has passed the next retrace already, the machine is
    // catching up: no sleep is lengthened then.)
    const uint64_t next_retrace_us = vga_next_retrace_start_us();
    uint64_t wake_us = std::max(deadline_us, next_retrace_us);
    if (page.quiet_retraces >= QUIET_RETRACES && !machine_stage_active() &&
        wall_clock_virtual_at(page.clock, page_us) < next_retrace_us)
        wake_us = std::max(deadline_us, vga_retrace_start_after(next_retrace_us));
    for (;;) {
        const uint64_t reached_us = wall_clock_virtual_at(page.clock, page_us);
        if (input_policy_pending()) {
            page.quiet_retraces = 0;
            return std::clamp(reached_us, now_us, deadline_us);
        }
        if (reached_us >= wake_us) {
            wall_clock_drop_lag(page.clock, deadline_us, page_us);
            if (page_us - page.last_yield_page_us >= YIELD_EVERY_US)
                yield_now();
            return deadline_us;
        }
        // Paused, the sleep lasts until the page wakes it (a new pace, input).
        constexpr double PAUSED_SLEEP_MS = 1000.0;
        sleep_ms(page.clock.pace == 0 ? PAUSED_SLEEP_MS
                                      : static_cast<double>(wake_us - reached_us) / 1000.0 / page.clock.pace);
        page_us = page.last_yield_page_us = page_now_us();
        if (page.racing)
            return deadline_us;
    }
}

// A retrace (its sound has just gone to the worklet) is held back to its
// wall moment before it is shown: where the game ran ahead of the clock
// (busy polling costs virtual time, not wall time) the worklet's queue would
// otherwise fill faster than it plays.
void realtime_present(const uint8_t* frame, const uint8_t* dac_rgb6)
{
    if (page.racing) {
        page.owed_frame = frame;
        page.owed_dac = dac_rgb6;
        return;
    }
    page.owed_frame = nullptr;
    if (page.quiet_retraces < QUIET_RETRACES)
        ++page.quiet_retraces;
    if (page.clock.pace == 1) {
        const uint64_t hold_us = wall_clock_hold_back_us(page.clock, machine_now(), page_now_us());
        if (hold_us > 0) {
            sleep_ms(static_cast<double>(hold_us) / 1000.0);
            page.last_yield_page_us = page_now_us();
        }
    }
    show(frame, dac_rgb6);
}

// The sound goes to the audio worklet as the machine's log (page_sound.cpp),
// rendered there: no samples come this way. Its being there says that the
// page plays sound.
void realtime_audio(const int16_t*, size_t) {}

// The recording is complete by now (the input door closed before the
// backend): the page gets its link for "Share this game".
void hand_over_link()
{
    std::string link;
    if (page.record_path && replay_link_of_file(page.record_path, page.record_path, link))
        page_link(link.c_str());
}

void browser_close()
{
    if (page.owed_frame)
        show(page.owed_frame, page.owed_dac);
    page.owed_frame = nullptr;
    page_sound_hand_over();
    hand_over_link();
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
    hand_over_link();
    page_closed();
}

constexpr Backend REALTIME{realtime_wait, browser_input_pump, realtime_present, realtime_audio, browser_close};
// No audio worklet: the game plays silent, and nothing is rendered.
constexpr Backend REALTIME_SILENT{realtime_wait, browser_input_pump, realtime_present, nullptr, browser_close};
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
    // The page may have set a replay's pace before the game started.
    const bool racing = page.racing;
    const uint32_t pace = page.clock.pace;
    page = Page{};
    page.racing = racing;
    page.clock.pace = pace;
    page.last_yield_page_us = page_now_us();
    page.record_path = options.record_path;
    page.race_to_live = options.resume;
    if (options.replay_path && options.seed_given)
        page_seed(options.seed);
    if (options.headless) {
        page.headless = headless_backend_open(options);
        return &HEADLESS_TIMED;
    }
    browser_input_open();
    page.sound_sent = page_audio_ready();
    if (!page.sound_sent) {
        audio_send_log(nullptr);
        return &REALTIME_SILENT;
    }
    page_sound_open();
    return &REALTIME;
}

void browser_program_ends(int exit_code)
{
    page_exited(exit_code);
}

// The page's replay controls: the pace of virtual time against the page's
// clock, 0 (paused), 1, 2 or 8, or -1 (as fast as it goes: to the end).
extern "C" EMSCRIPTEN_KEEPALIVE void dorvane_set_pace(int pace)
{
    const bool raced = page.racing;
    page.racing = pace < 0;
    if (page.racing)
        return page_wake();
    // After a race virtual time is far ahead of the old anchor: the wall
    // clock is taken up again where the game is, at the next wait.
    if (raced)
        page.clock.anchored = false;
    wall_clock_set_pace(page.clock, static_cast<uint32_t>(pace), page_now_us());
    page_wake();
}

// The deal of the day's seed of a UTC date, as --daily takes it, for the
// page's tests: the page's own function must give the same.
extern "C" EMSCRIPTEN_KEEPALIVE int dorvane_daily_seed(int year, int month, int day)
{
    return daily_seed(year, month, day);
}

// True while a replay has recorded input left (the figures of
// tests/bench/web_bench.mjs: a continued game has reached its end).
extern "C" EMSCRIPTEN_KEEPALIVE int dorvane_replay_pending()
{
    return replay_pending() ? 1 : 0;
}

// For the page's tests: the machine's OPL2 registers (256 bytes), which the
// worklet's chip must have heard.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* dorvane_opl2_registers()
{
    return opl2_registers();
}

// For the page (its status line and key strip) and its tests: the game
// state as a script's `state` JSON (docs/script.md), as it is now, in memory
// (a look five times a second costs no file). Called by the page between
// two turns of the game; 0 when the game has no state writer yet (or the
// state did not fit).
extern "C" EMSCRIPTEN_KEEPALIVE const char* dorvane_state_json()
{
    static std::array<char, 1 << 16> json{};
    const StateWriter writer = machine_state_writer_get();
    if (!writer)
        return nullptr;
    std::FILE* out = ::fmemopen(json.data(), json.size(), "w");
    if (!out)
        return nullptr;
    writer(out);
    const long length = std::ftell(out);
    const bool whole = std::ferror(out) == 0 && length >= 0 && static_cast<size_t>(length) < json.size();
    if (std::fclose(out) != 0 || !whole)
        return nullptr;
    json[static_cast<size_t>(length)] = '\0';
    return json.data();
}
