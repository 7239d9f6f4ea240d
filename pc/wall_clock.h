// Virtual time against a real-time host's wall clock: one anchor pairs a
// virtual moment with its wall moment, and virtual time runs from it at the
// wall's speed. The window and the page each keep one (their wall clocks are
// the window library's performance counter and the page's performance.now();
// the moments are handed in), and share these rules:
//   - the anchor is taken at the first wait, and again when virtual time is
//     before it (a new machine);
//   - a machine that fell behind the wall by more than a limit (a stall: the
//     window dragged, the process stopped, a tab in the background) drops
//     the lost time instead of running through it at speed;
//   - what the machine makes ahead of the wall (a frame, a chunk of sound) is
//     held back to its wall moment;
//   - a pace other than 1 (a replay watched faster, or paused) runs virtual
//     time that many times as fast as the wall; the virtual timeline itself
//     stays what it is, only the wall moments of its instants move.
#pragma once

#include <cstdint>

// Behind the wall clock by more than this, the lost time is dropped.
constexpr uint64_t WALL_CLOCK_MAX_LAG_US = 250000;
// Less than this ahead of the wall clock, nothing is held back.
constexpr uint64_t WALL_CLOCK_HOLD_SLACK_US = 2000;
// One hold is at most this long (a host must see its own events meanwhile).
constexpr uint64_t WALL_CLOCK_MAX_HOLD_US = 100000;

struct WallClock {
    bool anchored = false;
    uint64_t anchor_virtual_us = 0;
    uint64_t anchor_wall_us = 0;
    uint32_t pace = 1;  // virtual microseconds per wall microsecond (0: stopped)
};

// virtual_us is at wall_us from now on.
void wall_clock_anchor(WallClock& clock, uint64_t virtual_us, uint64_t wall_us);
// From wall_us on, virtual time runs `pace` times as fast as the wall (0:
// it stands still); the virtual moment reached at wall_us stays where it is.
void wall_clock_set_pace(WallClock& clock, uint32_t pace, uint64_t wall_us);
// Anchors at virtual_us, wall_us unless anchored at or before virtual_us already.
void wall_clock_anchor_if_needed(WallClock& clock, uint64_t virtual_us, uint64_t wall_us);
// The virtual moment the wall clock has reached at wall_us (anchored).
uint64_t wall_clock_virtual_at(const WallClock& clock, uint64_t wall_us);
// The wall moment of virtual_us; wall_now_us when not anchored, or before the anchor.
uint64_t wall_clock_wall_moment_us(const WallClock& clock, uint64_t virtual_us, uint64_t wall_now_us);
// A wait that reached deadline_us at wall_us: when the wall clock is past it
// by more than WALL_CLOCK_MAX_LAG_US, the deadline becomes the wall's moment
// now; true when it did.
bool wall_clock_drop_lag(WallClock& clock, uint64_t deadline_us, uint64_t wall_us);
// How long what the machine made at virtual_us is held back at wall_us to
// reach its wall moment: 0 within the slack (or behind, or not anchored),
// at most WALL_CLOCK_MAX_HOLD_US.
uint64_t wall_clock_hold_back_us(const WallClock& clock, uint64_t virtual_us, uint64_t wall_us);
