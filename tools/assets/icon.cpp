// `dorvane-assets icon SIZE ART_DIR PALETTE OUT.png`: the desktop icon, a
// small heap of three of our stones (two side by side, a third on top of
// them casting its shadow), as an RGBA PNG of SIZE x SIZE pixels.
//
// The heap is drawn once at the stones' own resolution on a 32 x 32 canvas
// and scaled by whole pixels, so multiples of 32 are pixel-exact and crisp.
// 48 is made from the heap tripled and then halved, each pixel the mean of
// two by two, and 16 from the heap halved the same way: sizes that are not a
// multiple of 32 stay sharp-edged instead of getting uneven pixel columns.
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "art_assets.h"
#include "art_palette.h"
#include "asset_tool.h"

namespace {

constexpr int HEAP_PX = 32;
constexpr int ICON_SIZE_MAX = 1024;
constexpr int TRANSPARENT = -1;

// The three stones: codes (their faces), the layer whose body tint they
// take, and their top-left pixel on the 32 x 32 canvas.
struct HeapStone {
    int code;
    int layer;
    int x, y;
};
constexpr int CROWN_CODE = 44;
constexpr int HEART_CODE = 46;
constexpr int FISH_CODE = 38;
constexpr std::array<HeapStone, 3> HEAP = {{
    {HEART_CODE, 0, 0, 12},
    {FISH_CODE, 0, 16, 12},
    {CROWN_CODE, 2, 8, 0},
}};

// The layer tint of the play screen: body colours up to 55 move up by
// (2 - layer) * 8 into the middle and bottom layers' ramps.
constexpr int TINT_LIMIT = 55;
constexpr int TINT_STEP = 8;
constexpr int TOP_LAYER = 2;

using Heap = std::array<int, HEAP_PX * HEAP_PX>;  // palette index, or TRANSPARENT

Heap draw_heap(const std::vector<uint8_t>& stone_set, const PaletteBlock& palette)
{
    Heap heap;
    heap.fill(TRANSPARENT);
    for (const HeapStone& stone : HEAP) {
        const uint8_t* image = stone_set.data() + (stone.code - 1) * STONE_BYTES;
        // The upper stone's shadow falls one pixel to the right and below,
        // onto whatever stone lies there.
        if (stone.layer == TOP_LAYER) {
            for (int y = 1; y <= STONE_H; ++y) {
                for (int x = 1; x <= STONE_W; ++x) {
                    if (x < STONE_W && y < STONE_H)
                        continue;
                    const int px = stone.x + x, py = stone.y + y;
                    if (px >= HEAP_PX || py >= HEAP_PX)
                        continue;
                    int& pixel = heap[py * HEAP_PX + px];
                    if (pixel != TRANSPARENT)
                        pixel = palette[SHADE_TABLE_OFFSET + pixel];
                }
            }
        }
        for (int y = 0; y < STONE_H; ++y) {
            for (int x = 0; x < STONE_W; ++x) {
                int colour = image[y * STONE_W + x];
                if (colour <= TINT_LIMIT)
                    colour += (TOP_LAYER - stone.layer) * TINT_STEP;
                heap[(stone.y + y) * HEAP_PX + stone.x + x] = colour;
            }
        }
    }
    return heap;
}

using Rgba = std::vector<uint8_t>;

Rgba heap_rgba(const Heap& heap, const PaletteBlock& palette, int scale)
{
    const int size = HEAP_PX * scale;
    Rgba out(static_cast<size_t>(size) * size * 4, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int colour = heap[(y / scale) * HEAP_PX + x / scale];
            if (colour == TRANSPARENT)
                continue;
            uint8_t* pixel = &out[(static_cast<size_t>(y) * size + x) * 4];
            for (int c = 0; c < 3; ++c) {
                const unsigned v = palette[colour * 3 + c] & DAC_MAX;
                pixel[c] = static_cast<uint8_t>((v << 2) | (v >> 4));
            }
            pixel[3] = 255;
        }
    }
    return out;
}

// Each output pixel the mean of two by two, colours weighted by their cover.
Rgba halve(const Rgba& in, int size)
{
    const int half = size / 2;
    Rgba out(static_cast<size_t>(half) * half * 4, 0);
    for (int y = 0; y < half; ++y) {
        for (int x = 0; x < half; ++x) {
            unsigned sum[4] = {};
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const uint8_t* p = &in[(static_cast<size_t>(2 * y + dy) * size + 2 * x + dx) * 4];
                    for (int c = 0; c < 3; ++c)
                        sum[c] += p[c] * p[3];
                    sum[3] += p[3];
                }
            }
            uint8_t* q = &out[(static_cast<size_t>(y) * half + x) * 4];
            if (sum[3] == 0)
                continue;
            for (int c = 0; c < 3; ++c)
                q[c] = static_cast<uint8_t>((sum[c] + sum[3] / 2) / sum[3]);
            q[3] = static_cast<uint8_t>((sum[3] + 2) / 4);
        }
    }
    return out;
}

bool parse_size(const char* text, int& size)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < HEAP_PX / 2 || value > ICON_SIZE_MAX)
        return false;
    // Whole multiples of the heap, or halves of them.
    if (value % HEAP_PX != 0 && (2 * value) % HEAP_PX != 0)
        return false;
    size = static_cast<int>(value);
    return true;
}

int run_icon(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "icon: expected SIZE ART_DIR PALETTE OUT\n");
        return 2;
    }
    int size = 0;
    if (!parse_size(argv[1], size)) {
        std::fprintf(stderr, "icon: SIZE must be a multiple of 16 from 16 to %d, not %s\n", ICON_SIZE_MAX, argv[1]);
        return 2;
    }
    std::vector<uint8_t> stone_set;
    PaletteBlock palette;
    std::string error;
    if (!build_stone_set(argv[2], stone_set, error) || !load_palette_source(argv[3], palette, error)) {
        std::fprintf(stderr, "icon: %s\n", error.c_str());
        return 2;
    }
    const Heap heap = draw_heap(stone_set, palette);
    // A multiple of 32 is scaled by whole pixels; otherwise twice the size is
    // drawn whole and halved.
    Rgba rgba = size % HEAP_PX == 0 ? heap_rgba(heap, palette, size / HEAP_PX)
                                    : halve(heap_rgba(heap, palette, 2 * size / HEAP_PX), 2 * size);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, argv[4], 0, rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "icon: cannot write %s: %s\n", argv[4], image.message);
        return 2;
    }
    return 0;
}

const AssetCommand icon_command{"icon", "icon SIZE ART_DIR PALETTE OUT", run_icon};

}  // namespace
