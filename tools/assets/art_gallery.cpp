// `dorvane-assets gallery DIR [DATA_DIR]`: every picture, the game-over
// screen, the stones in their three layer tints with the back (also three
// times enlarged) and the board background as PNG files for review.
#include <cstdio>
#include <sys/stat.h>

#include "art_assets.h"
#include "art_canvas.h"
#include "art_palette.h"
#include "asset_tool.h"
#include "picture_codec.h"
#include "png_io.h"

#ifndef DORVANE_DATA_DIR
#define DORVANE_DATA_DIR "data"
#endif

namespace {

// The layer tint: colours up to 55 move up by (2 - layer) × 8.
constexpr uint8_t TINT_LIMIT = 55;
constexpr int TINT_STEP = 8;

struct Gallery {
    std::string dir;
    std::vector<uint8_t> rgb8;  // the palette, 8 bits a component
    std::string error;

    bool save(const std::string& name, int w, int h, const std::vector<uint8_t>& pixels, int zoom = 1)
    {
        std::vector<uint8_t> big(static_cast<size_t>(w) * zoom * h * zoom);
        for (int y = 0; y < h * zoom; ++y)
            for (int x = 0; x < w * zoom; ++x)
                big[static_cast<size_t>(y) * w * zoom + x] = pixels[(y / zoom) * w + x / zoom];
        const std::string path = dir + "/" + name;
        return write_png_indexed(path.c_str(), w * zoom, h * zoom, big, rgb8, error);
    }
};

// The 54 board faces in rows of 18, once per layer tint (top, middle,
// bottom), and the back in each tint, on the floor colour of the board.
std::vector<uint8_t> stone_sheet(const std::vector<uint8_t>& set, int& w, int& h)
{
    constexpr int per_row = 18, pad = 4, floor_colour = 5;
    const int rows_per_tint = BOARD_KINDS / per_row;
    w = pad + per_row * (STONE_W + pad) + STONE_W + 2 * pad;
    h = pad + 3 * (rows_per_tint * (STONE_H + pad) + pad);
    std::vector<uint8_t> sheet(static_cast<size_t>(w) * h, floor_colour);
    auto blit = [&](const uint8_t* img, int x0, int y0, int layer) {
        for (int y = 0; y < STONE_H; ++y)
            for (int x = 0; x < STONE_W; ++x) {
                uint8_t c = img[y * STONE_W + x];
                if (c <= TINT_LIMIT)
                    c = static_cast<uint8_t>(c + (2 - layer) * TINT_STEP);
                sheet[static_cast<size_t>(y0 + y) * w + x0 + x] = c;
            }
    };
    for (int layer = 2; layer >= 0; --layer) {
        const int band = 2 - layer;
        const int y_band = pad + band * (rows_per_tint * (STONE_H + pad) + pad);
        for (int k = 0; k < BOARD_KINDS; ++k) {
            const int code = FIRST_BOARD_CODE + k;
            blit(&set[(code - 1) * STONE_BYTES], pad + (k % per_row) * (STONE_W + pad),
                 y_band + (k / per_row) * (STONE_H + pad), layer);
        }
        blit(&set[BACK_IMAGE_OFFSET], pad + per_row * (STONE_W + pad) + pad, y_band, layer);
    }
    return sheet;
}

int run_gallery(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "gallery: expected DIR [DATA_DIR]\n");
        return 2;
    }
    Gallery g;
    g.dir = argv[1];
    const std::string data = argc == 3 ? argv[2] : DORVANE_DATA_DIR;
    const std::string art = data + "/art";
    mkdir(g.dir.c_str(), 0755);
    PaletteBlock palette;
    if (!load_palette_source(data + "/palette/palette.txt", palette, g.error)) {
        std::fprintf(stderr, "gallery: %s\n", g.error.c_str());
        return 2;
    }
    g.rgb8 = vga_palette_to_rgb8(std::span<const uint8_t>(palette.data(), PALETTE_BYTES));

    bool ok = true;
    std::vector<uint8_t> set;
    if (build_stone_set(art, set, g.error)) {
        int w = 0, h = 0;
        const std::vector<uint8_t> sheet = stone_sheet(set, w, h);
        ok = g.save("stones.png", w, h, sheet) && g.save("stones_x3.png", w, h, sheet, 3);
    } else {
        ok = false;
    }
    for (const char* name : {"title", "menu", "scroll", "highscore", "pause", "game-over", "instructions"}) {
        if (!ok)
            break;
        std::vector<uint8_t> pixels;
        ok = build_picture(name, art, pixels, g.error);
        if (ok) {
            // Show what the game will show: the picture after the codec.
            std::vector<uint8_t> decoded;
            const std::vector<uint8_t> stream = encode_picture(pixels);
            const PictureDecodeResult r = decode_picture(stream, decoded);
            if (r.status != PictureStatus::ok || decoded != pixels) {
                g.error = std::string(name) + ": the codec does not give the picture back";
                ok = false;
            } else {
                ok = g.save(std::string(name) + ".png", SCREEN_W, SCREEN_H, decoded) &&
                     g.save(std::string(name) + "_x2.png", SCREEN_W, SCREEN_H, decoded, 2);
            }
        }
    }
    if (ok) {
        std::vector<uint8_t> board;
        ok = build_board_background(art, board, g.error) &&
             g.save("board_background.png", SCREEN_W, SCREEN_H, board) &&
             g.save("board_background_x2.png", SCREEN_W, SCREEN_H, board, 2);
    }
    if (!ok) {
        std::fprintf(stderr, "gallery: %s\n", g.error.c_str());
        return 2;
    }
    return 0;
}

const AssetCommand gallery_command{"gallery", "gallery DIR [DATA_DIR]", run_gallery};

}  // namespace
