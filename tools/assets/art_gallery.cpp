// `dorvane-assets gallery DIR [DATA_DIR]`: every picture, the game-over
// screen, the stones in their three layer tints with the back (also three
// times enlarged) and the board background as PNG files for review.
#include <array>
#include <cstdio>
#include <sys/stat.h>

#include "art_assets.h"
#include "art_canvas.h"
#include "art_letters.h"
#include "gfx/font_block.h"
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

// The game's fonts, compiled by this tool's own font-block command from
// data/fonts, for the previews below.
bool build_font_block(Gallery& g, const std::string& data, std::vector<uint8_t>& block)
{
    const AssetCommand* font_block = nullptr;
    for (const AssetCommand* command : asset_commands())
        if (std::string(command->name) == "font-block")
            font_block = command;
    if (!font_block) {
        g.error = "the font-block command is missing";
        return false;
    }
    std::vector<std::string> args = {"font-block", data + "/fonts/menu_font.txt", data + "/fonts/play_font.txt",
                                      data + "/fonts/initials.txt", g.dir + "/.font_block.bin"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    if (font_block->run(static_cast<int>(argv.size()), argv.data()) != 0) {
        g.error = "the fonts do not compile";
        return false;
    }
    std::FILE* in = std::fopen(args.back().c_str(), "rb");
    block.assign(FONT_BLOCK_BYTES, 0);
    const bool ok = in && std::fread(block.data(), 1, block.size(), in) == block.size();
    if (in)
        std::fclose(in);
    std::remove(args.back().c_str());
    if (!ok)
        g.error = "cannot read the compiled fonts";
    return ok;
}

uint16_t block_word(const std::vector<uint8_t>& block, uint32_t at)
{
    return at + 1 < block.size() ? static_cast<uint16_t>(block[at] | block[at + 1] << 8) : 0;
}

// Draws the masked Sprite at `at` of the block with its drawing position at
// (x, y); returns its width. (The game's own draw_sprite does the same on
// the screen; here it is a canvas.)
int draw_block_sprite(Canvas& c, const std::vector<uint8_t>& block, uint32_t at, int x, int y)
{
    const int16_t origin = static_cast<int16_t>(block_word(block, at));
    const int h = block_word(block, at + 2), w = block_word(block, at + 4);
    const int oy = origin >= 0 ? origin / SCREEN_W : -((-origin + SCREEN_W - 1) / SCREEN_W);
    const int ox = origin - oy * SCREEN_W;
    uint32_t p = at + 6;
    uint16_t control = block_word(block, p);
    p += 2;
    int bits = 16;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            if (control & 1u) {
                if (p < block.size())
                    c.set(x + ox + i, y + oy + j, block[p]);
                ++p;
            }
            control = static_cast<uint16_t>(control >> 1);
            if (--bits == 0) {
                control = block_word(block, p);
                p += 2;
                bits = 16;
            }
        }
    return w;
}

// draw_text of the game: a blank moves the pen 4 pixels, every character 1
// more, a glyph its width.
void draw_font_text(Canvas& c, const std::vector<uint8_t>& block, uint32_t font, int x, int y, const char* text)
{
    for (const char* t = text; *t; ++t) {
        const uint8_t ch = static_cast<uint8_t>(*t);
        if (ch == ' ')
            x += 3;
        x += 1;
        const uint16_t glyph = block_word(block, font + 2u * ch);
        if (glyph)
            x += draw_block_sprite(c, block, font + glyph, x, y);
    }
}

void draw_initial(Canvas& c, const std::vector<uint8_t>& block, int x, int y, char ch)
{
    const size_t k = INITIAL_LETTERS.find(ch);
    if (k != std::string_view::npos)
        draw_block_sprite(c, block, INITIALS_OFFSET + static_cast<uint32_t>(k) * INITIAL_BYTES, x, y);
}

// The texts the game writes on a picture, at their places, in the game's
// fonts with the headline initials, to check that every line reads.
struct PlacedText {
    int x, y;
    const char* text;
    bool initial = false;
};

std::vector<uint8_t> with_texts(const std::vector<uint8_t>& picture, const std::vector<uint8_t>& fonts,
                                std::initializer_list<PlacedText> texts)
{
    Canvas c;
    c.pixels = picture;
    for (const PlacedText& t : texts) {
        draw_font_text(c, fonts, MENU_FONT_OFFSET, t.x, t.y, t.text);
        if (t.initial)
            draw_initial(c, fonts, t.x, t.y, t.text[0]);
    }
    return c.pixels;
}

bool save_text_previews(Gallery& g, const std::string& data, const std::string& art)
{
    std::vector<uint8_t> fonts, scroll, instructions, highscore, board;
    if (!build_font_block(g, data, fonts) || !build_picture("scroll", art, scroll, g.error) ||
        !build_picture("instructions", art, instructions, g.error) ||
        !build_picture("highscore", art, highscore, g.error) || !build_board_background(art, board, g.error))
        return false;
    Canvas completed;
    completed.pixels = with_texts(
        scroll, fonts,
        {{80, 53, "ou completed this level !"}, {76, 77, "Your score is", true}, {185, 77, ": 01234"},
         {76, 89, "Time left", true}, {185, 89, ": 045"}, {185, 101, "* 10"},
         {76, 113, "Your new score", true}, {185, 113, ": 01684"}, {76, 125, "Highscore rank", true},
         {185, 125, ": 3"}, {76, 137, "Player rank", true}, {185, 137, ":BEGINNER"}});
    draw_block_sprite(completed, fonts, BIG_INITIAL_OFFSET, 70, 46);
    const auto instructions_text = with_texts(
        instructions, fonts,
        {{47, 35, "Welcome to DORVANE"}, {47, 46, "  Here are some instructions"}, {47, 57, "  which maybe useful"},
         {47, 68, "    Game A  for professionals"}, {47, 79, "    Game B  for beginners"},
         {47, 90, "    F5  Password"}, {47, 101, "    F6  activates Training Mode"},
         {47, 112, "  Keys during the game"}, {47, 123, "    P  pause game"}, {47, 134, "    F10  surrender game"},
         {47, 156, " Click to continue"}, {47, 167, "   or press Q to quit"}});
    const auto instructions_page2 = with_texts(
        instructions, fonts,
        {{47, 35, "Welcome to DORVANE"}, {47, 46, "  Here are some additional"}, {47, 57, "  keys"},
         {47, 68, "    SPACE to mark stone"}, {47, 79, "    BkSp  activate joker"},
         {47, 90, "    ALT S toggle sound"}, {47, 101, "    ALT X terminate programm"},
         {47, 112, "  Mouse Functions"}, {47, 123, "    Left button  mark stone"},
         {47, 134, "    Right button activate joker"}, {47, 156, " Click to continue"}});
    const auto highscore_text = with_texts(
        highscore, fonts,
        {{32, 44, "WWWWWWWWWWWWWWW"}, {168, 44, "40000"}, {224, 44, "WIZARD"}, {32, 55, "ANN-MARIE"},
         {168, 55, "09870"}, {224, 55, "BEGINNER"}, {32, 66, "..............."}, {168, 66, "02500"},
         {224, 66, "STUPID"}, {32, 143, "ANONYMOUS"}, {168, 143, "00100"}, {224, 143, "STUPID"},
         {69, 157, "Press S to save Highscores"}, {103, 167, "Click to continue"}});
    // The play screen's fields with digits and a message, in play_font.
    Canvas play;
    play.pixels = board;
    for (int i = 0; i < 3; ++i)
        draw_font_text(play, fonts, PLAY_FONT_OFFSET, 265 + 8 * i - 1, 6, i == 0 ? "1" : i == 1 ? "8" : "0");
    for (int i = 0; i < 5; ++i) {
        const char score[] = {"01684"[i], 0};
        const char best[] = {"09870"[i], 0};
        draw_font_text(play, fonts, PLAY_FONT_OFFSET, 1 + 8 * i - 1, 193, score);
        draw_font_text(play, fonts, PLAY_FONT_OFFSET, 281 + 8 * i - 1, 193, best);
    }
    draw_font_text(play, fonts, PLAY_FONT_OFFSET, 120, 183, "24  Points");
    return g.save("scroll_text_x2.png", SCREEN_W, SCREEN_H, completed.pixels, 2) &&
           g.save("instructions_text_x2.png", SCREEN_W, SCREEN_H, instructions_text, 2) &&
           g.save("instructions_page2_x2.png", SCREEN_W, SCREEN_H, instructions_page2, 2) &&
           g.save("highscore_text_x2.png", SCREEN_W, SCREEN_H, highscore_text, 2) &&
           g.save("board_fields_x3.png", SCREEN_W, SCREEN_H, play.pixels, 3);
}

// Both fonts and the initials on the grounds they are written on.
bool save_font_sheet(Gallery& g, const std::string& data)
{
    std::vector<uint8_t> fonts;
    if (!build_font_block(g, data, fonts))
        return false;
    Canvas c(SCREEN_W, 120, 0);
    constexpr uint8_t grounds[] = {18, 252, 124, 140};  // status field, green marble, parchment, marble
    for (int band = 0; band < 4; ++band) {
        c.fill_rect(0, band * 30, SCREEN_W - 1, band * 30 + 29, grounds[band]);
        const std::string chars(FONT_CHARACTER_SET);
        draw_font_text(c, fonts, MENU_FONT_OFFSET, 2, band * 30 + 2, chars.substr(0, 40).c_str());
        draw_font_text(c, fonts, PLAY_FONT_OFFSET, 2, band * 30 + 12, chars.substr(40).c_str());
        draw_font_text(c, fonts, PLAY_FONT_OFFSET, 2, band * 30 + 21, "Level IV  No Way  !  24  Points");
        int x = 2;
        for (char ch : INITIAL_LETTERS) {
            draw_initial(c, fonts, x + 200, band * 30 + 21, ch);
            x += 9;
        }
        draw_block_sprite(c, fonts, BIG_INITIAL_OFFSET, 300, band * 30 + 14);
    }
    return g.save("fonts_x3.png", SCREEN_W, 120, c.pixels, 3);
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
        // The faces up close: the top layer's 54 in rows of 9, five times as large.
        constexpr int per_row = 9, pad = 3, floor_colour = 5;
        const int fw = pad + per_row * (STONE_W + pad), fh = pad + (BOARD_KINDS / per_row) * (STONE_H + pad);
        std::vector<uint8_t> faces(static_cast<size_t>(fw) * fh, floor_colour);
        for (int k = 0; k < BOARD_KINDS; ++k)
            for (int y = 0; y < STONE_H; ++y)
                for (int x = 0; x < STONE_W; ++x)
                    faces[static_cast<size_t>(pad + (k / per_row) * (STONE_H + pad) + y) * fw + pad +
                          (k % per_row) * (STONE_W + pad) + x] =
                        set[(FIRST_BOARD_CODE + k - 1) * STONE_BYTES + y * STONE_W + x];
        ok = ok && g.save("stone_faces_x5.png", fw, fh, faces, 5);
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
    ok = ok && save_text_previews(g, data, art) && save_font_sheet(g, data);
    if (!ok) {
        std::fprintf(stderr, "gallery: %s\n", g.error.c_str());
        return 2;
    }
    return 0;
}

const AssetCommand gallery_command{"gallery", "gallery DIR [DATA_DIR]", run_gallery};

}  // namespace
