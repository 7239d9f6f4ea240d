// The window backend's opt-in timing trace (environment DORVANE_TRACE=1),
// read by tests/bench/report.sh: when the first frame reached the window,
// how late each retrace's frame was shown against the virtual clock, and how
// deep the audio queue ran. Off, every call returns at once; nothing here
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
// One audio chunk: the queue held before_us of sound when it came and
// after_us once it was queued (or dropped).
void window_trace_audio(uint64_t before_us, uint64_t after_us);
// Prints the frame and audio lines to stderr; called when the window closes.
void window_trace_finish();
