// The input door's side towards the machine's core: the one place where
// input enters the virtual PC (host_input, pc/host.h) also keeps the
// moments and waits that a recording writes down and a replay restores.
// The core asks it at the points below and knows no more of where input
// comes from.
#pragma once

#include <cstdint>

#include "pc/backend.h"
#include "pc/replay.h"

// Start-up: opens the recording when the options ask for one (one line on
// stderr and false when it cannot be written). Close: finishes it.
bool input_door_open(const HostOptions& options);
void input_door_close();

// The core asks these at every moment and wait; they are inline, so the
// door costs the core no more than the calls behind it.

// The door's own moments: input due at a moment of the clock (a replay's).
inline uint64_t input_door_next_us()
{
    return replay_next_clock_us();
}
void input_door_run_due(uint64_t now_us);
// A script line or a test's player acts at the clock's own moment.
inline void input_door_moment_begin()
{
    replay_slot_begin();
}
inline void input_door_moment_end(uint64_t now_us)
{
    replay_slot_end(now_us);
}

// The wait with this index (counted from 1) ends at target_us, or earlier
// where a replay's recording ended it.
inline uint64_t input_door_idle_target(uint64_t idle_index, uint64_t now_us, uint64_t target_us)
{
    return replay_idle_target(idle_index, now_us, target_us);
}
// True while waits end only where a replay's did: live input is not taken
// (but a close), so the backend's wait is resumed up to the target.
inline bool input_door_holds_waits()
{
    return replay_playing();
}
// The backend's wait ended before its target with nothing to hand over.
inline void input_door_wait_ended_early(uint64_t idle_index, uint64_t at_us)
{
    if (!replay_playing())
        replay_note_early_wake(idle_index, at_us);
}
// After the wait: the inputs of that idle (a replay's), then what the
// backend's pump hands over.
void input_door_pump(uint64_t idle_index, uint64_t now_us, const Backend* backend);
// Input is still to come through the door (a replay's).
bool input_door_pending();
