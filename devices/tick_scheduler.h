// The tick scheduler: the game's clock for everything that happens on its own
// during play. It hangs tick_interrupt on the BIOS user tick (INT 1Ch, about
// 18.2065 Hz) and runs up to TICK_SLOTS callbacks, each at its own period.
//
// tick_pause_all / tick_resume_all freeze every timer at once; the main
// program also uses them as its lock against callbacks that draw. They come
// in pairs, never nested, and tick_schedule is not called between them.
#pragma once

#include <cstdint>

// A function without arguments or result, run from the tick with interrupts
// enabled and the game's globals available.
using TickCallback = void (*)();

constexpr int TICK_SLOTS = 10;

// period_ticks = period_ms * 182 / 10000, truncated toward zero, kept in 16
// bits: 1000 ms -> 18, 300 ms -> 5, anything below 55 ms -> 0 (every tick).
constexpr int32_t TICK_MS_FACTOR = 182;
constexpr int32_t TICK_MS_DIVISOR = 10000;
uint16_t tick_period_ticks(int32_t period_ms);

// Stores the handler in place before the first install only, then empties
// the table, restarts the count and makes tick_interrupt the INT 1Ch handler.
void tick_install();
// Puts the handler found by the first install back (nothing when never installed).
void tick_uninstall();
// Drops every entry and restarts the count from 0.
void tick_clear();
// A nonzero period adds an entry (-1 when all ten rows are taken); period 0
// removes the lowest row holding the callback (-1 when there is none).
int16_t tick_schedule(TickCallback callback, int32_t period_ms);
// The first row holding the callback gets the hold value (nonzero: skipped).
void tick_hold(TickCallback callback, uint8_t hold);
void tick_pause_all();
void tick_resume_all();
// The INT 1Ch handler.
void tick_interrupt();

// ---- for tests only ---------------------------------------------------------
// Ticks counted since the last install or clear (wraps modulo 2^32), and the
// rows in use.
uint32_t tick_count_now();
int16_t tick_entry_count();
// Between tick_pause_all and its tick_resume_all (tests watch that no pause
// is left open).
bool tick_paused();
// Starts the count somewhere else (to watch it pass 2^32).
void tick_set_count(uint32_t count);
