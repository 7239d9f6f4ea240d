// The virtual PC's core (pc/machine.cpp): the clock's advance, port
// dispatch, interrupt delivery, idling, power-on, and the hooks of the
// in-process tests. Nothing outside pc/ includes this, except in-process
// tests, which get every device's own header with it. No device model
// includes it: they meet the core through pc/clock.h, pc/interrupts.h and
// pc/backend.h.
//
// Time: the core moves the virtual clock (pc/clock.h). Each device that has something
// happening at a future moment (an IRQ 0, a retrace start, an OPL timer, a key
// repeat) reports that moment through its *_next_*_us() function, and is
// called back with *_run_due(now) once the clock reaches it. A device whose
// next moment changes calls machine_events_changed().
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/audio_mix.h"
#include "pc/backend.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/game_port.h"
#include "pc/interrupts.h"
#include "pc/mouse_driver.h"
#include "pc/opl2.h"
#include "pc/pc.h"
#include "pc/pit.h"
#include "pc/ports.h"
#include "pc/speaker.h"
#include "pc/vga.h"
#include "pc/wav_file.h"

// ---- the core (machine.cpp) -------------------------------------------------------
// Idles (asking the backend to wait) until deadline_us, the next device event
// or host input, whichever comes first; runs what is due and delivers
// interrupts. Returns at once, after delivering, if an interrupt was waiting.
void machine_idle_until(uint64_t deadline_us);

// Start-up, in this order: power on (clock, flag, PIC, vectors, BIOS count,
// far heap, signals), the devices' resets, the backend, the script.
void machine_power_on(const HostOptions& options);
void machine_attach_script();
void machine_close();  // finishes the captures and closes the backend
void machine_set_test_mode();
// A test's player (machine_set_input_source_for_test) has more to do: the
// headless machine does not close yet.
bool machine_input_source_active();

// ---- for tests only ---------------------------------------------------------
// A fresh headless machine (options.headless is forced); the close request is
// counted instead of ending the process. Script, audio-out and the other
// options are honoured.
bool machine_start_for_test(HostOptions options = HostOptions{});
int machine_close_requests_for_test();
// A test's own player, run at the clock's own moments as script lines are:
// next_us() says when it wants to act next (NEVER_US: never), run_due(now)
// acts through the host_* doors. It stays, across power-ons, until replaced
// (nullptr, nullptr removes it). The
// source must call machine_events_changed() when its next moment changes
// other than by running.
void machine_set_input_source_for_test(uint64_t (*next_us)(), void (*run_due)(uint64_t now_us));
// Finishes captures and closes the backend without exiting.
void machine_shutdown_for_test();
// Puts a test's own backend (one that records what it is given) in place of
// the headless one; audio goes to it when it has an audio function. A WAV
// capture of the start is ended.
void machine_set_backend_for_test(const Backend* test_backend);
