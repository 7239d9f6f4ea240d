// Inside the browser backend (pc/browser/): how its pieces meet. The page
// (page.js) owns the canvas, the audio worklet and the storage; the C++ side
// talks to it through the page_* bridge and takes input from html5.h.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- the page (page_bridge.cpp, calls into page.js) ---------------------------
// Shows the frame: 320 x 200 RGBA pixels.
void page_present(const uint8_t* rgba);
// True when the page's audio worklet runs (with its chip module): the sound
// goes to it as its log; else the game plays silent.
bool page_audio_ready();
// Hands `count` words of the sound log's records (sound_records.h) to the
// audio worklet.
// False: the page had no room for them all and took none (page.js).
bool page_sound_records(const int32_t* words, size_t count);
// Gives the browser its turn for about ms milliseconds (0: only what is
// waiting); ends early when page_wake() is called meanwhile.
void page_sleep(double ms);
// Ends a page_sleep early (new input came in).
void page_wake();
// The page's clock in microseconds (performance.now()).
uint64_t page_now_us();
// The machine has closed (the game ended): the page says so.
void page_closed();
// The program ends by main's return with this exit code.
void page_exited(int exit_code);
// The seed a replay plays with, for the page's "Play this deal".
void page_seed(uint16_t seed);
// The link of the game the page recorded ("r=..."), at its end.
void page_link(const char* link);
// A save of the highscore table begins (the page waits for any other tab's
// save and brings the file up to date with what the storage holds) and ends;
// false when the storage did not keep the saved table (the page has put the
// file back as it was and says why).
void page_table_save_begins();
bool page_table_save_ends(bool saved);

// ---- links the page asks for (page_links.cpp) ------------------------------------
// Makes the links the page has asked for since the last turn; page_sleep
// calls it when the browser has had its turn.
void page_links_serve();

// ---- the frame (browser_backend.cpp) -------------------------------------------
constexpr size_t FRAME_PIXELS = 320 * 200;
// The frame's palette indices through the DAC (6-bit components) as RGBA.
void frame_to_rgba(const uint8_t* frame, const uint8_t* dac_rgb6, uint8_t* rgba);

// ---- the sound (page_sound.cpp) ------------------------------------------------------
// The mix's log goes to the audio worklet from the next audio_reset on.
void page_sound_open();
// What was gathered goes to the worklet (before the page gets its turn).
void page_sound_hand_over();
// A replay watched at another pace is not heard (nothing goes to the
// worklet meanwhile); heard again, the worklet goes on from the present.
void page_sound_set_heard(bool heard);

// ---- input (browser_input.cpp) ---------------------------------------------------
// Registers the html5.h handlers on the canvas and the page.
void browser_input_open();
// Hands waiting input to the core through the host_* doors.
void browser_input_pump();
