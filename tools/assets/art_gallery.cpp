// `dorvane-assets gallery DIR [DATA_DIR]`: every picture, the stones in
// their three layer tints with the back, the board background, every full
// screen as the game shows it (texts and stones included), the fonts on
// their grounds, a review sheet of all screens and the stones, and a stage
// at 960 x 720 through the window's sharp and nearest scalers side by side,
// as PNG files; then the review figures (art_review.h) on standard output, so
// that every change of the art is measured the same way.
#include <algorithm>
#include <array>
#include <cstdio>
#include <sys/stat.h>

#include "art_assets.h"
#include "art_canvas.h"
#include "art_palette.h"
#include "art_previews.h"
#include "art_review.h"
#include "art_scalers.h"
#include "asset_tool.h"
#include "gfx/font_block.h"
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

// The play cues up close: a row of faces in each tint marked (the 7 × 7
// outline in colour 72), the same faces in the bonus stone's flash look
// (colour 72 in the corner triangles), and the pointer on the felt, on a
// light stone and on a dark one.
std::vector<uint8_t> cue_sheet(const ArtSources& src, int& w, int& h)
{
    constexpr int faces = 12, pad = 4, floor_colour = 5, mark = 72;
    w = pad + faces * (STONE_W + pad) + 3 * (STONE_W + 2 * pad);
    h = pad + 3 * 2 * (STONE_H + pad);
    std::vector<uint8_t> sheet(static_cast<size_t>(w) * h, floor_colour);
    auto blit = [&](const std::vector<uint8_t>& img, int x0, int y0) {
        for (int y = 0; y < STONE_H; ++y)
            for (int x = 0; x < STONE_W; ++x)
                sheet[static_cast<size_t>(y0 + y) * w + x0 + x] = img[y * STONE_W + x];
    };
    for (int layer = 2; layer >= 0; --layer)
        for (int k = 0; k < faces; ++k)
            for (int flash = 0; flash < 2; ++flash) {
                std::vector<uint8_t> img = tinted_stone(src.stones, FIRST_BOARD_CODE + k * 5 % BOARD_KINDS, layer);
                for (int y = 0; y < STONE_H; ++y)
                    for (int x = 0; x < STONE_W; ++x) {
                        const bool outline =
                            x >= 4 && x <= 10 && y >= 6 && y <= 12 && (x == 4 || x == 10 || y == 6 || y == 12);
                        const int cx = std::min(x, STONE_W - 1 - x), cy = std::min(y, STONE_H - 1 - y);
                        if (flash ? cx + cy <= 2 : outline)
                            img[y * STONE_W + x] = mark;
                    }
                blit(img, pad + k * (STONE_W + pad), pad + ((2 - layer) * 2 + flash) * (STONE_H + pad));
            }
    // The pointer, its hot spot a few pixels into each ground.
    const int px = pad + faces * (STONE_W + pad) + pad;
    const int grounds[] = {-1, 2, 0};  // the felt, a top-layer stone, a bottom-layer stone
    for (int g = 0; g < 3; ++g) {
        const int x0 = px + g * (STONE_W + 2 * pad), y0 = pad + 2 * (STONE_H + pad);
        if (grounds[g] >= 0)
            blit(tinted_stone(src.stones, FIRST_BOARD_CODE + 16, grounds[g]), x0, y0);
        for (int y = 0; y < src.pointer_h; ++y)
            for (int x = 0; x < src.pointer_w; ++x)
                if (src.pointer[y * src.pointer_w + x] >= 0)
                    sheet[static_cast<size_t>(y0 + 3 + y) * w + x0 + 3 + x] =
                        static_cast<uint8_t>(src.pointer[y * src.pointer_w + x]);
    }
    return sheet;
}

// Both fonts and the initials on the grounds they are written on: the
// status field, the navy, the slate, the parchment and the marble.
std::vector<uint8_t> font_sheet(const ArtSources& src, const std::vector<ScreenPreview>& screens)
{
    constexpr int band_h = 30, bands = 5;
    std::vector<uint8_t> sheet(static_cast<size_t>(SCREEN_W) * SCREEN_H, 0);
    // Each band takes its ground from a screen's own picture at a text place.
    struct Ground {
        const char* screen;
        int y;
    };
    const Ground grounds[bands] = {
        {"play", 176}, {"instructions", 60}, {"highscores", 60}, {"stage_completed", 80}, {"pause", 150}};
    for (int band = 0; band < bands; ++band) {
        const ScreenPreview* from = nullptr;
        for (const ScreenPreview& s : screens)
            if (s.name == grounds[band].screen)
                from = &s;
        for (int y = 0; y < band_h; ++y)
            for (int x = 0; x < SCREEN_W; ++x)
                sheet[static_cast<size_t>(band * band_h + y) * SCREEN_W + x] =
                    from ? from->ground[static_cast<size_t>(grounds[band].y + y % 20) * SCREEN_W + (x % 120) + 100] : 0;
        const std::string chars(FONT_CHARACTER_SET);
        draw_font_text(sheet, src.fonts, MENU_FONT_OFFSET, 2, band * band_h + 2, chars.substr(0, 40).c_str());
        draw_font_text(sheet, src.fonts, PLAY_FONT_OFFSET, 2, band * band_h + 12, chars.substr(40).c_str());
        draw_font_text(sheet, src.fonts, PLAY_FONT_OFFSET, 2, band * band_h + 21, "Level II  Level IV  No Way  !");
        int x = 2;
        for (char ch : INITIAL_LETTERS) {
            const size_t k = INITIAL_LETTERS.find(ch);
            draw_block_sprite(sheet, src.fonts, INITIALS_OFFSET + static_cast<uint32_t>(k) * INITIAL_BYTES, x + 200,
                              band * band_h + 21);
            x += 9;
        }
        draw_block_sprite(sheet, src.fonts, BIG_INITIAL_OFFSET, 300, band * band_h + 14);
    }
    return sheet;
}

// The review sheet: every full screen side by side, four to a row, and the
// stone sheet below them, all at their own size.
std::vector<uint8_t> review_sheet(const std::vector<ScreenPreview>& screens, const std::vector<uint8_t>& stones,
                                  int stones_w, int stones_h, int& w, int& h)
{
    constexpr int per_row = 4, gap = 4;
    const int rows = (static_cast<int>(screens.size()) + per_row - 1) / per_row;
    w = per_row * SCREEN_W + (per_row + 1) * gap;
    h = rows * (SCREEN_H + gap) + gap + stones_h + gap;
    std::vector<uint8_t> sheet(static_cast<size_t>(w) * h, 0);
    for (size_t k = 0; k < screens.size(); ++k) {
        const int x0 = gap + static_cast<int>(k % per_row) * (SCREEN_W + gap);
        const int y0 = gap + static_cast<int>(k / per_row) * (SCREEN_H + gap);
        for (int y = 0; y < SCREEN_H; ++y)
            std::copy_n(&screens[k].shown[static_cast<size_t>(y) * SCREEN_W], SCREEN_W,
                        &sheet[static_cast<size_t>(y0 + y) * w + x0]);
    }
    const int y0 = gap + rows * (SCREEN_H + gap);
    for (int y = 0; y < stones_h; ++y)
        std::copy_n(&stones[static_cast<size_t>(y) * stones_w], std::min(stones_w, w - gap),
                    &sheet[static_cast<size_t>(y0 + y) * w + gap]);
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
    ArtSources src;
    std::vector<ScreenPreview> screens;
    if (!load_art_sources(data, src, g.error) || !build_screen_previews(data, src, screens, g.error)) {
        std::fprintf(stderr, "gallery: %s\n", g.error.c_str());
        return 2;
    }
    g.rgb8 = vga_palette_to_rgb8(std::span<const uint8_t>(src.palette.data(), PALETTE_BYTES));

    int sw = 0, sh = 0;
    const std::vector<uint8_t> sheet = stone_sheet(src.stones, sw, sh);
    bool ok = g.save("stones.png", sw, sh, sheet) && g.save("stones_x3.png", sw, sh, sheet, 3);
    // The faces up close: the top layer's 54 in rows of 9, five times as large.
    constexpr int per_row = 9, pad = 3, floor_colour = 5;
    const int fw = pad + per_row * (STONE_W + pad), fh = pad + (BOARD_KINDS / per_row) * (STONE_H + pad);
    std::vector<uint8_t> faces(static_cast<size_t>(fw) * fh, floor_colour);
    for (int k = 0; k < BOARD_KINDS; ++k)
        for (int y = 0; y < STONE_H; ++y)
            for (int x = 0; x < STONE_W; ++x)
                faces[static_cast<size_t>(pad + (k / per_row) * (STONE_H + pad) + y) * fw + pad +
                      (k % per_row) * (STONE_W + pad) + x] =
                    src.stones[(FIRST_BOARD_CODE + k - 1) * STONE_BYTES + y * STONE_W + x];
    ok = ok && g.save("stone_faces_x5.png", fw, fh, faces, 5);
    int cw = 0, ch = 0;
    const std::vector<uint8_t> cues = cue_sheet(src, cw, ch);
    ok = ok && g.save("cues_x4.png", cw, ch, cues, 4);
    for (const std::string& name : painted_picture_names()) {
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
                ok = g.save(std::string(name) + ".png", SCREEN_W, SCREEN_H, decoded);
            }
        }
    }
    ok = ok && g.save("board_background.png", SCREEN_W, SCREEN_H, src.board);
    // The screens as the game shows them, texts and stones included.
    for (const ScreenPreview& s : screens)
        ok = ok && g.save("screen_" + s.name + "_x2.png", SCREEN_W, SCREEN_H, s.shown, 2);
    ok = ok && g.save("fonts_x3.png", SCREEN_W, SCREEN_H, font_sheet(src, screens), 3);
    int rw = 0, rh = 0;
    const std::vector<uint8_t> review = review_sheet(screens, sheet, sw, sh, rw, rh);
    ok = ok && g.save("review_sheet.png", rw, rh, review);
    // A stage as the window shows it at 3 x: sharp beside nearest-neighbour.
    for (const ScreenPreview& s : screens)
        if (s.name == "play")
            ok = ok && save_scaler_comparison(g.dir + "/scalers_play_960x720.png", s.shown, g.rgb8, g.error);
    if (!ok) {
        std::fprintf(stderr, "gallery: %s\n", g.error.c_str());
        return 2;
    }
    print_figures(stdout, review_art(src, screens));
    return 0;
}

const AssetCommand gallery_command{"gallery", "gallery DIR [DATA_DIR]", run_gallery};

}  // namespace
