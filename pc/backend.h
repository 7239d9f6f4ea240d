// How the virtual PC meets the host: the window backend (SDL2) and the
// headless one both fill in a Backend. The machine's core (virtual clock,
// interrupt delivery, device models, script runner, captures) calls it; the
// backend never touches game state.
//
// Time: the core owns virtual time. When the machine idles it asks the
// backend to wait until the next event's virtual time; the headless backend
// returns at once (time jumps), the window backend sleeps until the wall
// clock reaches that moment or host input arrives, and returns the virtual
// time it reached. Host input is then handed to the core through the host_*
// functions of pc/host.h from pump(), stamped with the current time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/host.h"

constexpr uint32_t AUDIO_RATE_HZ = 49716;  // the YM3812's native rate: 3579545 / 72

struct Backend {
    // Wait until deadline_us or until host input is pending; now_us <= result <= deadline_us.
    uint64_t (*wait)(uint64_t now_us, uint64_t deadline_us);
    // Hand pending host input to the core (host_key_down, host_mouse_motion, ...).
    void (*pump)();
    // A vertical retrace began: show the frame (64000 palette indices) through
    // the DAC (256 entries of 6-bit red, green, blue).
    void (*present)(const uint8_t* frame, const uint8_t* dac_rgb6);
    // Mixed OPL2 + speaker samples, mono, AUDIO_RATE_HZ; null when the backend plays no audio.
    void (*audio)(const int16_t* samples, size_t count);
    // The machine is ending: close the window and audio.
    void (*close)();
};

// The backends.
const Backend* headless_backend_open(const HostOptions& options);
const Backend* sdl_backend_open(const HostOptions& options);  // nullptr (after one line on stderr) on failure
// The web build's only backend (pc/browser/): the page, or with --headless the
// headless timing that yields to the browser.
const Backend* browser_backend_open(const HostOptions& options);

// ---- shared between the core and the backends ------------------------------------
// The VGA DAC as it is now: 256 entries of red, green, blue (0..63).
const uint8_t* machine_dac_rgb6();
// What the game last said with pc_set_stage_active.
bool machine_stage_active();

// ---- the input script (pc/script.cpp) ---------------------------------------
// Parses the whole file of harness.md's script format into a timeline that
// starts at the current virtual time. On a bad script prints one line
// ("dorvane: FILE:LINE: what is wrong") to stderr and returns false.
bool script_load(const char* path);
// Virtual time of the next scripted event; UINT64_MAX when none is left.
uint64_t script_next_time_us();
// Runs every scripted event due at now_us (input through host_*, shot, state, quit).
void script_run_due(uint64_t now_us);
// True once every line of the script has run.
bool script_done();
