// The window backend's opt-in timing trace (environment DORVANE_TRACE=1),
// read by tests/bench/report.sh: when the first frame reached the window,
// how late each retrace's frame was shown against the virtual clock, and how
// the sound kept to its latency. Off, every call returns at once; nothing here
// changes what the machine does.
#pragma once

#include <cstdint>

// Reads the environment; called once when the window opens.
void window_trace_start();
bool window_trace_enabled();
// The first picture went to the window (after SDL_RenderPresent).
void window_trace_first_present();
// A retrace's frame is on the window (or was already: an unchanged one),
// lateness_us after the wall moment of its virtual retrace.
void window_trace_retrace(int64_t lateness_us);
// The sound so far: the least the log reached past a pull's last sample,
// the longest a sample took from its moment to its pull, the pulls, and
// those that found the log not complete far enough.
void window_trace_audio(uint64_t least_margin_us, uint64_t most_latency_us, uint64_t pulls, uint64_t short_pulls);
// Prints the frame and audio lines to stderr; called when the window closes.
void window_trace_finish();
