// The display: graphics and text mode, the frame buffer, the palette with
// its timed fades, the wipe and the background flash, and the millisecond
// wait that paces effects and animations.
//
// Every full screen is drawn while the palette is black, shown with fade_in
// and left with fade_out. game_palette is the only palette.
#pragma once

#include <array>
#include <cstdint>
#include <span>

constexpr int PALETTE_ENTRIES = 256;
constexpr int PALETTE_BYTES = 3 * PALETTE_ENTRIES;  // 768
constexpr int SHADE_TABLE_BYTES = 256;
// Entries written per vertical retrace, so no colour changes mid-frame.
constexpr int PALETTE_BATCH_ENTRIES = 64;
constexpr int16_t FADE_STEPS = 20;

constexpr uint8_t VIDEO_MODE_GRAPHICS = 0x13;
constexpr uint8_t VIDEO_MODE_TEXT = 0x03;

// VGA ports: DAC read index, write index and data; input status 1 (colour).
constexpr uint16_t DAC_READ_INDEX_PORT = 0x3C7;
constexpr uint16_t DAC_WRITE_INDEX_PORT = 0x3C8;
constexpr uint16_t DAC_DATA_PORT = 0x3C9;
constexpr uint16_t INPUT_STATUS_PORT = 0x3DA;
constexpr uint8_t RETRACE_BIT = 0x08;

constexpr uint16_t WIPE_STEP_MS = 15;
constexpr uint16_t FLASH_MS = 100;

// 768 bytes: entry i at 3i (red), 3i + 1 (green), 3i + 2 (blue), each 0..63.
using Palette = std::array<uint8_t, PALETTE_BYTES>;

// The stored palette and, right behind it, the shade table (a darker colour
// for each colour; black stays black).
const Palette& game_palette();
std::span<const uint8_t, SHADE_TABLE_BYTES> shade_table();

void enter_graphics_mode();
void set_video_mode(uint16_t mode);  // the low byte is the BIOS mode
void enter_text_mode();
int16_t screen_max_x();  // 319
int16_t screen_max_y();  // 199

// count entries (1..256) from `first`, in batches of 64 that each start at
// the beginning of a vertical retrace; the index is written per entry. The
// count is cut to what the buffer holds and to the end of the palette.
void palette_load(std::span<const uint8_t> source, int16_t first, int16_t count);
void palette_read(std::span<uint8_t> destination, int16_t first, int16_t count);
void palette_black();
// Pass k of a fade from `from` to `to` in `steps` steps:
// ((steps - k) * from + k * to) div steps for every component.
void palette_blend(const Palette& from, const Palette& to, int16_t k, int16_t steps, Palette& out);
// steps + 1 loads, the first showing `from`, the last `to` exactly.
void palette_fade(const Palette& from, const Palette& to, int16_t steps);
void fade_in();
void fade_out();
void screen_wipe();
void flash_background();
