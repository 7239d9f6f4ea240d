// The FM music player: the OPL2 write routine, the chip reset and the
// calibration of the write waits, and the song reader that runs from a timer
// interrupt of its own at 72.83 Hz.
#pragma once

#include <cstdint>
#include <span>

// A compiled song: a pattern table of little-endian 16-bit offsets, then the
// patterns' byte code (sound/README.md). The player never reads outside it.
using Song = std::span<const uint8_t>;

// The two songs of the game, embedded in the executable.
extern const Song menu_song;
extern const Song stage_song;

// OPL2 ports: address/status and data.
constexpr uint16_t OPL_ADDRESS_PORT = 0x388;
constexpr uint16_t OPL_DATA_PORT = 0x389;

// One register write with the calibrated waits; indivisible with respect to
// the music interrupt.
void opl_write(uint8_t reg, uint8_t value);
// Silences the chip and sets the global registers.
void opl_reset();
// Measures the write waits against the chip's Timer 1.
void opl_calibrate();

// Starts the driver: slow default waits, reset, calibration, counters, and the
// timer takeover (INT 8, PIT channel 0 at divisor 0x4000).
void music_init();
// Stops the song, resets the chip, gives the timer back (divisor 0, old handler).
void music_shutdown();
// Starts a song at pattern 0. Nothing is written to the chip.
void music_play(Song song);
// Halts the song reader; notes keyed on sound on.
void music_stop();
// Alt-S: with FM, stops the song, or starts the one that fits stage_running.
void music_toggle();
// The timer interrupt handler, called 72.83 times a second.
void music_interrupt();

// ---- for tests only ---------------------------------------------------------
// The player's state.
uint16_t music_address_delay();
uint16_t music_data_delay();
bool music_playing();
uint8_t music_speed();
