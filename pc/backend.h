// How the virtual PC meets the host: the window backend, the browser's and
// the headless one all fill in a Backend. The machine's core (virtual clock,
// interrupt delivery, device models, script runner, captures) calls it; the
// backend never touches game state.
//
// Time: the core owns virtual time. When the machine idles it asks the
// backend to wait until the next event's virtual time; the headless backend
// returns at once (time jumps), the window backend sleeps until the wall
// clock reaches that moment or host input arrives, and returns the virtual
// time it reached. Host input is then handed to the core through its door
// (host_input, pc/host.h) from pump(), stamped with the current time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/host.h"
#include "pc/pc.h"

constexpr uint32_t AUDIO_RATE_HZ = 49716;  // the YM3812's native rate: 3579545 / 72

struct Backend {
    // Wait until deadline_us or until host input is pending; now_us <= result <= deadline_us.
    uint64_t (*wait)(uint64_t now_us, uint64_t deadline_us);
    // Hand pending host input to the core (host_input).
    void (*pump)();
    // A vertical retrace began: show the frame (64000 palette indices) through
    // the DAC (256 entries of 6-bit red, green, blue).
    void (*present)(const uint8_t* frame, const uint8_t* dac_rgb6);
    // Mixed OPL2 + speaker samples, mono, AUDIO_RATE_HZ; null when the backend plays no audio.
    void (*audio)(const int16_t* samples, size_t count);
    // The machine is ending: close the window and audio.
    void (*close)();
};

// The core's own backend; the window's (pc/window/sdl_backend.h) and the
// page's (pc/browser/browser_backend.h) are libraries of their own, which
// the program's main hands to the core (HostOptions::open_backend).
const Backend* headless_backend_open(const HostOptions& options);

// ---- what the core holds for the host (pc/backend.cpp) --------------------------------
// Asked at every poll and wait: the state lives here, inline.
struct HostEdges {
    const Backend* backend = nullptr;
    bool stage_active = false;
    bool close_requested = false;
    bool closing = false;  // the game's close handler runs: its way out is unseen
    std::array<char, PC_BESIDE_PICTURE_CHARS> beside_picture{};
    uint32_t beside_picture_said = 0;  // counts the changes, for a backend to follow
};
inline HostEdges machine_host_edges;

// The backend the machine runs on (nullptr before it is attached).
inline const Backend* machine_backend()
{
    return machine_host_edges.backend;
}
void machine_attach_backend(const Backend* opened);
// The VGA DAC as it is now: 256 entries of red, green, blue (0..63) (pc/vga.cpp).
const uint8_t* machine_dac_rgb6();
// What the game last said with pc_set_stage_active.
inline bool machine_stage_active()
{
    return machine_host_edges.stage_active;
}
// What the game last said with pc_say_beside_picture, and how many times it
// has changed what it says.
inline const char* machine_beside_picture()
{
    return machine_host_edges.beside_picture.data();
}
inline uint32_t machine_beside_picture_changes()
{
    return machine_host_edges.beside_picture_said;
}
// The input door passed a close (window, signal, script, end of input); the
// core takes it at a poll or wait.
inline void machine_request_close()
{
    machine_host_edges.close_requested = true;
}
inline bool machine_close_requested()
{
    return machine_host_edges.close_requested;
}
inline void machine_forget_close_request()
{
    machine_host_edges.close_requested = false;
}
// The game is on its way out after a close (its close handler runs): a
// real-time backend no longer shows, plays or waits for the wall clock.
inline void machine_note_closing()
{
    machine_host_edges.closing = true;
}
inline bool machine_closing()
{
    return machine_host_edges.closing;
}
// The game's state writer (host_set_state_writer), for a script's `state FILE`.
StateWriter machine_state_writer_get();
// Power-on: no backend, no stage, no close request (the state writer stays).
void backend_power_on();
