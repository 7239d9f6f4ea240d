// `dorvane-assets gallery DIR [DATA_DIR]`: every picture, the game-over
// screen, the stones in their three layer tints with the back (also three
// times enlarged) and the board background as PNG files for review.
#include <array>
#include <cstdio>
#include <sys/stat.h>

#include "art_assets.h"
#include "art_canvas.h"
#include "art_letters.h"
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

// A heap of stones on the board background for review: the bottom layer
// full, a block of the middle layer and a smaller one on top, each stone in
// its layer tint with its shadow on the floor (the shade table of the
// palette). A preview only; the game draws the board itself.
std::vector<uint8_t> board_preview(const std::vector<uint8_t>& background, const std::vector<uint8_t>& set,
                                   const PaletteBlock& palette, bool face_down)
{
    constexpr int board_x = 32, board_y = 36, cell_w = 16, cell_h = 20;
    std::vector<uint8_t> screen = background;
    std::array<uint8_t, 288> board{};
    uint32_t seed = 12345;
    auto next = [&]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int layer = 0; layer < 3; ++layer)
        for (int row = 0; row < 6; ++row)
            for (int col = 0; col < 16; ++col) {
                const bool place = layer == 0   ? (col > 0 && col < 15) || (row > 0 && row < 5)
                                   : layer == 1 ? col >= 3 && col <= 12 && row >= 1 && row <= 4
                                                : col >= 5 && col <= 10 && row >= 2 && row <= 3 && col != 7;
                if (place)
                    board[layer * 96 + row * 16 + col] = static_cast<uint8_t>(FIRST_BOARD_CODE + next() % BOARD_KINDS);
            }
    std::vector<bool> shaded(screen.size(), false);
    auto is_floor = [](uint8_t c) { return c >= 1 && c <= 31; };
    for (int cell = 0; cell < 288; ++cell) {
        if (!board[cell])
            continue;
        const int layer = cell / 96, row = cell % 96 / 16, col = cell % 16;
        const int x0 = board_x + col * cell_w - layer, y0 = board_y + row * cell_h - layer;
        const uint8_t* img = face_down ? &set[BACK_IMAGE_OFFSET] : &set[(board[cell] - 1) * STONE_BYTES];
        for (int y = 0; y < STONE_H; ++y)
            for (int x = 0; x < STONE_W; ++x) {
                uint8_t c = img[y * STONE_W + x];
                if (c <= TINT_LIMIT)
                    c = static_cast<uint8_t>(c + (2 - layer) * TINT_STEP);
                screen[(y0 + y) * SCREEN_W + x0 + x] = c;
            }
    }
    for (int cell = 0; cell < 288; ++cell) {
        if (!board[cell])
            continue;
        const int layer = cell / 96, pos = cell % 96;
        bool supported = false;
        for (int below = 0; below < layer; ++below)
            supported |= board[below * 96 + pos] != 0;
        if (supported)
            continue;
        const int x0 = board_x + pos % 16 * cell_w, y0 = board_y + pos / 16 * cell_h;
        const int width = layer + 1;
        for (int y = y0 + 1; y <= y0 + 20; ++y)
            for (int x = x0 + 1; x <= x0 + 16; ++x) {
                const bool in_shadow = x > x0 + 16 - width || y > y0 + 20 - width;
                const size_t i = static_cast<size_t>(y) * SCREEN_W + x;
                if (in_shadow && !shaded[i] && is_floor(screen[i])) {
                    screen[i] = palette[SHADE_TABLE_OFFSET + screen[i]];
                    shaded[i] = true;
                }
            }
    }
    return screen;
}

// The texts the game writes on a picture, at their places, in a stand-in
// for the game's grey font (our small lettering, bold, in the text greys),
// to check that every line has a plain ground to stand on.
struct PlacedText {
    int x, y;
    const char* text;
};

std::vector<uint8_t> with_texts(const std::vector<uint8_t>& picture, const BitmapFont& font,
                                std::initializer_list<PlacedText> texts)
{
    Canvas c;
    c.pixels = picture;
    TextStyle grey;
    grey.ramp = Ramp{80, 8};
    grey.top = 1.0;
    grey.bottom = 0.6;
    grey.shadow = 80;
    grey.bold = true;
    for (const PlacedText& t : texts)
        draw_small_text(c, font, t.x, t.y, t.text, grey);
    return c.pixels;
}

bool save_text_previews(Gallery& g, const std::string& art)
{
    BitmapFont font;
    std::vector<uint8_t> scroll, instructions, highscore;
    if (!load_bitmap_font(art + "/small_font.txt", font, g.error) || !build_picture("scroll", art, scroll, g.error) ||
        !build_picture("instructions", art, instructions, g.error) ||
        !build_picture("highscore", art, highscore, g.error))
        return false;
    const auto scroll_text = with_texts(
        scroll, font,
        {{80, 46, "Y"}, {90, 53, "ou are out of time !"}, {76, 77, "Your score is"}, {185, 77, ": 01234"},
         {76, 89, "Stones turned"}, {185, 89, ": 62"}, {76, 101, "Your rank is"}, {185, 101, ":Apprentice"},
         {76, 113, "Your new score"}, {185, 113, ": 01684"}, {76, 125, "Highscore rank"}, {76, 137, "Player rank"},
         {185, 137, ":Grandmaster"}});
    const auto instructions_text = with_texts(
        instructions, font,
        {{47, 35, "Welcome to DORVANE"}, {47, 46, "  Here are some instructions"}, {47, 57, "  which maybe useful"},
         {47, 68, "    Game A  for professionals"}, {47, 79, "    Game B  for beginners"},
         {47, 90, "    F5  Password"}, {47, 101, "    F6  activates Training Mode"},
         {47, 112, "  Keys during the game"}, {47, 123, "    P  pause game"}, {47, 134, "    F10  surrender game"},
         {47, 156, " Click to continue"}, {47, 167, "   or press Q to quit"}});
    std::vector<PlacedText> rows;
    const auto highscore_text = with_texts(
        highscore, font,
        {{32, 44, "GRANDMASTER JO"}, {168, 44, "09870"}, {224, 44, "Grandmaster"}, {32, 55, "ANN"}, {168, 55, "05400"},
         {224, 55, "Master"}, {32, 143, "NEWCOMER"}, {168, 143, "00100"}, {224, 143, "Beginner"},
         {69, 157, "Press S to save Highscores"}, {103, 167, "Click to continue"}});
    return g.save("scroll_text_x2.png", SCREEN_W, SCREEN_H, scroll_text, 2) &&
           g.save("instructions_text_x2.png", SCREEN_W, SCREEN_H, instructions_text, 2) &&
           g.save("highscore_text_x2.png", SCREEN_W, SCREEN_H, highscore_text, 2);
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
             g.save("board_background_x2.png", SCREEN_W, SCREEN_H, board, 2) &&
             g.save("board_preview_x2.png", SCREEN_W, SCREEN_H, board_preview(board, set, palette, false), 2) &&
             g.save("board_preview_face_down_x2.png", SCREEN_W, SCREEN_H, board_preview(board, set, palette, true), 2);
    }
    ok = ok && save_text_previews(g, art);
    if (!ok) {
        std::fprintf(stderr, "gallery: %s\n", g.error.c_str());
        return 2;
    }
    return 0;
}

const AssetCommand gallery_command{"gallery", "gallery DIR [DATA_DIR]", run_gallery};

}  // namespace
