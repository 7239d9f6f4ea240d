// Screen modes, the VGA DAC and the timed palette effects.
#include "gfx/screen.h"

#include <algorithm>
#include <cstring>

#include "data/assets.h"
#include "devices/delay.h"
#include "pc/pc.h"

namespace {

// Mode 13h: rows of 320 bytes, no gaps.
constexpr int WIDTH_PIXELS = 320;
constexpr int HEIGHT_ROWS = 200;

constexpr Palette BLACK_PALETTE{};
constexpr std::array<uint8_t, 3> FLASH_BLUE{0, 0, 63};
constexpr std::array<uint8_t, 3> FLASH_BLACK{0, 0, 0};

// A batch starts at the beginning of a retrace: wait out the one in
// progress, then wait for the next. The machine lets time run to the next
// edge when a status read shows nothing new, so these polls cost nothing.
void wait_retrace_start()
{
    while (pc_inb(INPUT_STATUS_PORT) & RETRACE_BIT) {
    }
    while (!(pc_inb(INPUT_STATUS_PORT) & RETRACE_BIT)) {
    }
}

// The entries a call may touch: within the palette and within the buffer.
int16_t clamp_count(size_t buffer_bytes, int16_t first, int16_t count)
{
    if (first < 0 || first >= PALETTE_ENTRIES || count <= 0)
        return 0;
    const int room = std::min<int>(PALETTE_ENTRIES - first, static_cast<int>(buffer_bytes / 3));
    return static_cast<int16_t>(std::min<int>(count, room));
}

// Entries 0..count-1 in batches of at most 64, each batch starting at the
// beginning of a vertical retrace: the pacing of palette_load and palette_read.
template <typename EntryAccess>
void for_each_entry_in_batches(int16_t count, EntryAccess access)
{
    for (int done = 0; done < count; done += PALETTE_BATCH_ENTRIES) {
        wait_retrace_start();
        const int batch_end = std::min<int>(count, done + PALETTE_BATCH_ENTRIES);
        for (int i = done; i < batch_end; ++i)
            access(i);
    }
}

}  // namespace

const Palette& game_palette()
{
    static const Palette palette = [] {
        Palette stored{};
        const auto block = asset_span(PALETTE_BLOCK);
        std::memcpy(stored.data(), block.data(), std::min<size_t>(block.size(), PALETTE_BYTES));
        return stored;
    }();
    return palette;
}

std::span<const uint8_t, SHADE_TABLE_BYTES> shade_table()
{
    static const std::array<uint8_t, SHADE_TABLE_BYTES> table = [] {
        std::array<uint8_t, SHADE_TABLE_BYTES> shades{};
        const auto block = asset_span(PALETTE_BLOCK);
        if (block.size() >= PALETTE_BYTES + SHADE_TABLE_BYTES)
            std::memcpy(shades.data(), block.data() + PALETTE_BYTES, SHADE_TABLE_BYTES);
        return shades;
    }();
    return table;
}

void enter_graphics_mode()
{
    set_video_mode(VIDEO_MODE_GRAPHICS);
}
void set_video_mode(uint16_t mode)
{
    pc_set_video_mode(static_cast<uint8_t>(mode & 0xFF));
}
void enter_text_mode()
{
    set_video_mode(VIDEO_MODE_TEXT);
}
int16_t screen_max_x()
{
    return WIDTH_PIXELS - 1;
}
int16_t screen_max_y()
{
    return HEIGHT_ROWS - 1;
}

void palette_load(std::span<const uint8_t> source, int16_t first, int16_t count)
{
    for_each_entry_in_batches(clamp_count(source.size(), first, count), [&](int i) {
        pc_outb(DAC_WRITE_INDEX_PORT, static_cast<uint8_t>(first + i));
        pc_outb(DAC_DATA_PORT, source[3 * i]);
        pc_outb(DAC_DATA_PORT, source[3 * i + 1]);
        pc_outb(DAC_DATA_PORT, source[3 * i + 2]);
    });
}

void palette_read(std::span<uint8_t> destination, int16_t first, int16_t count)
{
    for_each_entry_in_batches(clamp_count(destination.size(), first, count), [&](int i) {
        pc_outb(DAC_READ_INDEX_PORT, static_cast<uint8_t>(first + i));
        destination[3 * i] = pc_inb(DAC_DATA_PORT);
        destination[3 * i + 1] = pc_inb(DAC_DATA_PORT);
        destination[3 * i + 2] = pc_inb(DAC_DATA_PORT);
    });
}

void palette_black()
{
    palette_load(BLACK_PALETTE, 0, PALETTE_ENTRIES);
}

void palette_blend(const Palette& from, const Palette& to, int16_t k, int16_t steps, Palette& out)
{
    if (steps <= 0) {
        out = to;
        return;
    }
    for (int i = 0; i < PALETTE_BYTES; ++i)
        out[i] = static_cast<uint8_t>(((steps - k) * from[i] + k * to[i]) / steps);
}

void palette_fade(const Palette& from, const Palette& to, int16_t steps)
{
    Palette blended{};
    for (int16_t k = 0; k <= steps; ++k) {
        palette_blend(from, to, k, steps, blended);
        palette_load(blended, 0, PALETTE_ENTRIES);
    }
}

void fade_in()
{
    palette_black();
    palette_fade(BLACK_PALETTE, game_palette(), FADE_STEPS);
}

void fade_out()
{
    // From whatever the hardware shows, which after a flash is not game_palette.
    Palette shown{};
    palette_read(shown, 0, PALETTE_ENTRIES);
    palette_fade(shown, BLACK_PALETTE, FADE_STEPS);
}

void screen_wipe()
{
    for (int k = 0; k < HEIGHT_ROWS / 2; ++k) {
        uint8_t* frame = pc_frame_buffer();  // anew after each delay (pc/pc.h)
        std::memset(frame + WIDTH_PIXELS * (2 * k), 0, WIDTH_PIXELS);
        std::memset(frame + WIDTH_PIXELS * (HEIGHT_ROWS - 1 - 2 * k), 0, WIDTH_PIXELS);
        delay_ms(WIPE_STEP_MS);
    }
    palette_black();
}

void flash_background()
{
    palette_load(FLASH_BLUE, 0, 1);
    delay_ms(FLASH_MS);
    palette_load(FLASH_BLACK, 0, 1);
}
