// `dorvane-assets stones ART_DIR OUT`: the StoneSet. Every stone is a raised
// tile in body colours 32..39 with a symbol in inks of 56 and up: three suits
// of nine (pips, bars, digits) drawn here, and single pictures kept as ASCII
// art in data/art/stones.txt.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "art_assets.h"
#include "art_canvas.h"
#include "art_letters.h"
#include "asset_tool.h"

namespace {

/* The tile, light from the top left:

     col  0   1 .. 13   14   15
   row 0  39  39 .. 39  38   36     highlight rim
   row 1  39  38 .. 38  36   34
   ...    39  37 face   35   34     35: the face's shaded rim
   row 18 38  35 .. 35  35   34
   row 19 34  33 .. 33  33   32     the tile's bottom edge and right edge

   Inside the rim the face is 37, with 38 near the top-left corner and 36
   near the bottom-right one.

   The right column and the bottom row are the tile's sides: they are what
   shows of a stone lying under another one.                                 */
constexpr uint8_t BODY_DARK = 32;
constexpr uint8_t BODY_SIDE_BOTTOM = 33;
constexpr uint8_t BODY_SIDE_RIGHT = 34;
constexpr uint8_t BODY_RIM_SHADE = 35;
constexpr uint8_t BODY_CORNER = 36;
constexpr uint8_t BODY_FACE = 37;
constexpr uint8_t BODY_SOFT = 38;
constexpr uint8_t BODY_LIGHT = 39;

// Symbols sit in an 11 × 15 box at columns 2..12, rows 2..16 of the face.
constexpr int SYMBOL_W = 11;
constexpr int SYMBOL_H = 15;
constexpr int SYMBOL_X = 2;
constexpr int SYMBOL_Y = 2;

// The inks of the symbols (all 56 and up, untouched by the layer tint).
constexpr uint8_t INK_BLACK = 56, INK_PINK = 71, INK_DARK_BROWN = 75, INK_MID_GREY = 77, INK_DARK_GREY = 79;
constexpr uint8_t INK_DARK_RED = 57, INK_RED = 58, INK_ORANGE = 59, INK_DARK_GREEN = 60, INK_GREEN = 61,
                  INK_LIGHT_GREEN = 62, INK_DARK_BLUE = 63, INK_BLUE = 64, INK_SKY = 65, INK_BROWN = 66,
                  INK_PURPLE = 69, INK_WHITE = 70, INK_TEAL = 74, INK_DARK_PURPLE = 76;

// The back image may use only these: the body 33..39, the greens 60 and 61
// and the gold accent 73.
constexpr uint8_t BACK_DARK = 60, BACK_GREEN = 61, BACK_GOLD = 73;

const std::map<char, uint8_t> ink_letters = {{'K', 56}, {'m', 57}, {'R', 58}, {'O', 59}, {'g', 60}, {'G', 61},
                                             {'L', 62}, {'b', 63}, {'B', 64}, {'C', 65}, {'n', 66}, {'Y', 67},
                                             {'y', 68}, {'P', 69}, {'W', 70}, {'p', 71}, {'A', 73}, {'T', 74},
                                             {'N', 75}, {'V', 76}, {'e', 77}, {'E', 78}, {'D', 79}};

using Image = std::array<uint8_t, STONE_BYTES>;

void put(Image& img, int x, int y, uint8_t c)
{
    if (x >= 0 && y >= 0 && x < STONE_W && y < STONE_H)
        img[y * STONE_W + x] = c;
}

Image blank_tile()
{
    Image img;
    for (int y = 0; y < STONE_H; ++y)
        for (int x = 0; x < STONE_W; ++x) {
            uint8_t c = BODY_FACE;
            if (x == 15 && y == 19)
                c = BODY_DARK;
            else if (y == 19)
                c = x == 0 ? BODY_SIDE_RIGHT : BODY_SIDE_BOTTOM;
            else if (x == 15)
                c = y == 0 ? BODY_CORNER : BODY_SIDE_RIGHT;
            else if (y == 0)
                c = x == 14 ? BODY_SOFT : BODY_LIGHT;
            else if (x == 0)
                c = y == 18 ? BODY_SOFT : BODY_LIGHT;
            else if (x == 14)
                c = y == 1 ? BODY_CORNER : BODY_RIM_SHADE;
            else if (y == 18)
                c = BODY_RIM_SHADE;
            else if (y == 1 || x == 1)
                c = BODY_SOFT;
            // The face is a gentle dome: lighter towards the top left,
            // a shade darker towards the bottom right.
            else if (x + y <= 6)
                c = BODY_SOFT;
            else if (x + y >= 27)
                c = BODY_RIM_SHADE + 1;
            img[y * STONE_W + x] = c;
        }
    return img;
}

// Symbol coordinates are within the 11 × 15 box.
void ink(Image& img, int x, int y, uint8_t c)
{
    put(img, SYMBOL_X + x, SYMBOL_Y + y, c);
}

// A round dot centred at (cx, cy) of the box (half pixels allowed), with a
// dark rim, a body colour and a glint on its upper left.
void dot(Image& img, double cx, double cy, double r, uint8_t rim, uint8_t body, uint8_t glint)
{
    for (int y = 0; y < SYMBOL_H; ++y)
        for (int x = 0; x < SYMBOL_W; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > r)
                continue;
            uint8_t c = body;
            if (r < 1.6)
                c = d > 1.2 ? rim : d < 0.5 ? glint : body;  // a tiny dot: dark corners round it off
            else if (d > r - 1.0)
                c = rim;
            else if (r >= 2.4 && dx < 0 && dy < 0 && d > r * 0.25 && d < r - 1.0 && -dx - dy > r * 0.6)
                c = glint;
            ink(img, x, y, c);
        }
}

struct DotColours {
    uint8_t rim, body, glint;
};
constexpr DotColours blue_dot{INK_DARK_BLUE, INK_BLUE, INK_SKY};
constexpr DotColours red_dot{INK_DARK_RED, INK_RED, INK_WHITE};
constexpr DotColours green_dot{INK_DARK_GREEN, INK_GREEN, INK_LIGHT_GREEN};

void pips(Image& img, int n)
{
    struct P {
        double x, y;
        int colour;  // 0 blue, 1 red, 2 green
    };
    std::vector<P> ps;
    double r = 2.5;
    switch (n) {
    case 1:
        dot(img, 5.5, 7.5, 5.5, INK_DARK_BLUE, INK_BLUE, INK_SKY);
        dot(img, 5.5, 7.5, 3.5, INK_DARK_RED, INK_RED, INK_WHITE);
        dot(img, 5.5, 7.5, 1.5, INK_DARK_GREEN, INK_LIGHT_GREEN, INK_LIGHT_GREEN);
        return;
    case 2:
        ps = {{5.5, 3.5, 2}, {5.5, 11.5, 0}};
        r = 3.0;
        break;
    case 3:
        ps = {{2.5, 2.5, 0}, {5.5, 7.5, 1}, {8.5, 12.5, 2}};
        break;
    case 4:
        ps = {{2.5, 3.5, 0}, {8.5, 3.5, 2}, {2.5, 11.5, 2}, {8.5, 11.5, 0}};
        break;
    case 5:
        ps = {{2.5, 2.5, 0}, {8.5, 2.5, 0}, {5.5, 7.5, 1}, {2.5, 12.5, 0}, {8.5, 12.5, 0}};
        break;
    case 6:
        ps = {{3, 2.5, 2}, {8, 2.5, 2}, {3, 7.5, 1}, {8, 7.5, 1}, {3, 12.5, 1}, {8, 12.5, 1}};
        r = 2.2;
        break;
    case 7:
        // Three in a slant above a square of four.
        dot(img, 1.5, 1.5, 1.6, green_dot.rim, green_dot.body, green_dot.glint);
        dot(img, 5.5, 3.5, 1.6, green_dot.rim, green_dot.body, green_dot.glint);
        dot(img, 9.5, 5.5, 1.6, green_dot.rim, green_dot.body, green_dot.glint);
        ps = {{3, 9.5, 1}, {8, 9.5, 1}, {3, 13.5, 1}, {8, 13.5, 1}};
        r = 2.0;
        break;
    case 8:
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 2; ++j)
                ps.push_back({3.0 + 5 * j, 1.5 + 4 * i, 0});
        r = 1.5;
        break;
    default:
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                ps.push_back({1.5 + 4 * j, 2.5 + 5 * i, i});
        r = 1.5;
        break;
    }
    for (const P& p : ps) {
        const DotColours& c = p.colour == 0 ? blue_dot : p.colour == 1 ? red_dot : green_dot;
        dot(img, p.x, p.y, r, c.rim, c.body, c.glint);
    }
}

// One bamboo stick, 2 pixels wide, with a node in its middle; `kind` 'g'
// green, 'r' red, 'b' blue.
void stick(Image& img, int x, int y, int h, char kind)
{
    const bool red = kind == 'r', blue = kind == 'b';
    const uint8_t light = red ? INK_RED : blue ? INK_SKY : INK_LIGHT_GREEN;
    const uint8_t mid = red ? INK_DARK_RED : blue ? INK_BLUE : INK_GREEN;
    const uint8_t dark = red ? INK_DARK_RED : blue ? INK_DARK_BLUE : INK_DARK_GREEN;
    for (int j = 0; j < h; ++j) {
        const bool node = j == 0 || j == h - 1 || (h >= 5 && j == h / 2);
        ink(img, x, y + j, node ? dark : light);
        ink(img, x + 1, y + j, node ? dark : mid);
    }
}

void bars(Image& img, int n)
{
    if (n == 1) {
        // A single thick cane with leaves at its top.
        for (int j = 3; j < 15; ++j) {
            const bool node = j == 3 || j == 8 || j == 14;
            ink(img, 4, j, node ? INK_DARK_GREEN : INK_LIGHT_GREEN);
            ink(img, 5, j, node ? INK_DARK_GREEN : INK_GREEN);
            ink(img, 6, j, INK_DARK_GREEN);
        }
        const char* leaves[] = {"LL.......GG", ".LGG...GGg.", "..LGG.GGg..", "...gG.Gg..."};
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 11; ++i)
                if (leaves[j][i] != '.')
                    ink(img, i, j, ink_letters.at(leaves[j][i]));
        return;
    }
    // Rows of sticks from the top, each stick 'g' green, 'r' red or 'b'
    // blue: the colours make neighbouring counts differ in their look as
    // well as in their shape, so that no face needs counting.
    static const std::map<int, std::vector<std::string>> layouts = {
        {2, {"b", "b"}},     {3, {"r", "gg"}},         {4, {"gg", "gg"}},     {5, {"gg", "r", "gg"}},
        {6, {"ggg", "bbb"}}, {7, {"r", "ggg", "ggg"}}, {8, {"bbbb", "gggg"}}, {9, {"ggg", "rrr", "ggg"}}};
    const auto& rows = layouts.at(n);
    const int row_count = static_cast<int>(rows.size());
    const int gap = 1;
    const int h = (SYMBOL_H - gap * (row_count - 1)) / row_count;
    const int top = (SYMBOL_H - (h * row_count + gap * (row_count - 1))) / 2;
    for (int r = 0; r < row_count; ++r) {
        const int count = static_cast<int>(rows[r].size());
        const int spacing = count == 4 ? 3 : 4;
        const int width = 2 + spacing * (count - 1);
        const int left = (SYMBOL_W - width + 1) / 2;
        for (int k = 0; k < count; ++k)
            stick(img, left + spacing * k, top + r * (h + gap), h, rows[r][k]);
    }
}

void digits(Image& img, int n, const BitmapFont& display)
{
    // Every digit has an ink of its own and an emblem of its own under it,
    // so that two numerals differ in colour and in shape at a glance, not
    // only in the digit (3 and 7, or 1 and 7, are close in a small font).
    struct Pair {
        uint8_t lit, dark;
    };
    constexpr Pair digit_inks[10] = {{INK_BLUE, INK_DARK_BLUE},     {INK_BLUE, INK_DARK_BLUE},
                                     {INK_GREEN, INK_DARK_GREEN},   {INK_RED, INK_DARK_RED},
                                     {INK_PURPLE, INK_DARK_PURPLE}, {INK_ORANGE, INK_BROWN},
                                     {INK_SKY, INK_TEAL},           {INK_MID_GREY, INK_BLACK},
                                     {INK_BROWN, INK_DARK_BROWN},   {INK_PINK, INK_DARK_PURPLE}};
    // 'X' in the digit's ink, 'x' in its dark ink.
    static const char* const emblems[10][3] = {{".......", ".......", "......."},
                                               {".......", "XXXXXXx", "......."},   // 1: a bar
                                               {"XXXXXXx", ".......", "XXXXXXx"},   // 2: two bars
                                               {"...X...", "..XXx..", ".XXXXx."},   // 3: a triangle
                                               {".XXXXx.", ".X...x.", ".Xxxxx."},   // 4: a square
                                               {"...X...", "..XXx..", "...x..."},   // 5: a diamond
                                               {"X.X.X.x", "XXXXXXx", ".xXXXx."},   // 6: a crown
                                               {"X.....x", ".X...x.", "..XXx.."},   // 7: a chevron
                                               {".X.X.x.", "X.X.X.x", ".X.X.x."},   // 8: a chequer
                                               {"..XXx..", ".X...x.", "..xxx.."}};  // 9: a ring
    const Pair inks = digit_inks[n];
    const BitmapGlyph& g = display.glyphs['0' + n];
    const int left = (SYMBOL_W - g.width) / 2;
    for (size_t y = 0; y < g.rows.size(); ++y)
        for (size_t x = 0; x < g.rows[y].size(); ++x)
            if (g.rows[y][x] == '#') {
                // The left stroke of each pair catches the light.
                const bool lit = x == 0 || g.rows[y][x - 1] != '#';
                ink(img, left + static_cast<int>(x), static_cast<int>(y), lit ? inks.lit : inks.dark);
            }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 7; ++i)
            if (emblems[n][j][i] != '.')
                ink(img, 2 + i, 11 + j, emblems[n][j][i] == 'x' ? inks.dark : inks.lit);
}

Image back_image()
{
    Image img = blank_tile();
    // Only colours 33..39 on the rim: the darkest corner of a face becomes 33.
    for (uint8_t& c : img)
        if (c == BODY_DARK)
            c = BODY_SIDE_BOTTOM;
    // A green lattice on the stone's own light body inside a dark green
    // border: the back keeps the body's light (and its layer tint), so a
    // face-down stone stands out from the dark green felt as a stone does.
    for (int y = 2; y <= 16; ++y)
        for (int x = 2; x <= 12; ++x) {
            uint8_t c = BODY_SOFT;
            if (x == 2 || y == 2 || x == 12 || y == 16)
                c = BACK_DARK;
            else if ((x + y) % 6 == 1 || (x - y + 60) % 6 == 1)
                c = BACK_GREEN;
            put(img, x, y, c);
        }
    // A gold lozenge in the middle with a dark green eye, outlined in dark
    // green: the same on every stone, so no face can be guessed.
    static const char* lozenge[] = {
        "....d....", "...dAd...", "..dAAAd..", ".dAAdAAd.", "dAAdGdAAd",
        ".dAAdAAd.", "..dAAAd..", "...dAd...", "....d....",
    };
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i) {
            const char ch = lozenge[j][i];
            if (ch != '.')
                put(img, 3 + i, 5 + j, ch == 'A' ? BACK_GOLD : ch == 'G' ? BACK_GREEN : BACK_DARK);
        }
    return img;
}

// The mark (a 7 × 7 outline at x 4..10, y 6..12 of the face) must stand out
// on every face: on the outline's path and one pixel on either side of it
// the symbol's dark inks give way to a lighter ink of the same hue, so the
// band stays a light ground under the mark's violet black while the symbol
// keeps its shape and colours. The same holds around the flash look's
// corner triangles, drawn in the mark's colour.
bool in_mark_band(int x, int y)
{
    const bool outer = x >= 3 && x <= 11 && y >= 5 && y <= 13;
    const bool hole = x >= 6 && x <= 8 && y >= 8 && y <= 10;
    return outer && !hole;
}

// The flash look's corner triangles (3 + 2 + 1 pixels in each corner) and
// the pixels around them, which must read against them as well.
bool near_corner_triangle(int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int cx = std::min(x + dx, STONE_W - 1 - (x + dx)), cy = std::min(y + dy, STONE_H - 1 - (y + dy));
            if (cx >= 0 && cy >= 0 && cx + cy <= 2)
                return true;
        }
    return false;
}

void calm_mark_band(Image& img)
{
    static const std::map<uint8_t, uint8_t> lighter = {{INK_BLACK, INK_MID_GREY},    {INK_DARK_GREY, INK_MID_GREY},
                                                       {INK_DARK_RED, INK_RED},      {INK_DARK_GREEN, INK_GREEN},
                                                       {INK_DARK_BLUE, INK_BLUE},    {INK_DARK_BROWN, INK_BROWN},
                                                       {INK_DARK_PURPLE, INK_PURPLE}};
    for (int y = 0; y < STONE_H; ++y)
        for (int x = 0; x < STONE_W; ++x)
            if (in_mark_band(x, y) || near_corner_triangle(x, y)) {
                uint8_t& c = img[y * STONE_W + x];
                if (const auto it = lighter.find(c); it != lighter.end())
                    c = it->second;
            }
}

struct StoneSource {
    std::map<std::string, std::vector<std::string>> pictures;
    std::vector<std::string> order;
};

bool load_stone_source(const std::string& path, StoneSource& src, std::string& error)
{
    std::vector<std::string> lines;
    if (!read_text_file(path, lines, error))
        return false;
    std::vector<std::string>* current = nullptr;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        auto fail = [&](const std::string& what) {
            error = path + ":" + std::to_string(n + 1) + ": " + what;
            return false;
        };
        if (line.empty()) {
            current = nullptr;
            continue;
        }
        if (line[0] == '#')
            continue;
        if (line.rfind("picture ", 0) == 0) {
            const std::string name = line.substr(8);
            if (name.empty() || src.pictures.count(name))
                return fail("picture needs a new name");
            current = &src.pictures[name];
            continue;
        }
        if (line.rfind("order ", 0) == 0) {
            size_t pos = 6;
            while (pos < line.size()) {
                const size_t end = std::min(line.find(' ', pos), line.size());
                if (end > pos)
                    src.order.push_back(line.substr(pos, end - pos));
                pos = end + 1;
            }
            continue;
        }
        if (!current)
            return fail("pixel row outside a picture");
        if (static_cast<int>(line.size()) > SYMBOL_W || static_cast<int>(current->size()) >= SYMBOL_H)
            return fail("a picture is at most 11 wide and 15 high");
        for (char c : line)
            if (c != '.' && !ink_letters.count(c))
                return fail(std::string("unknown ink '") + c + "'");
        current->push_back(line);
    }
    if (static_cast<int>(src.order.size()) != BOARD_KINDS) {
        error = path + ": the order must name " + std::to_string(BOARD_KINDS) + " faces, not " +
            std::to_string(src.order.size());
        return false;
    }
    return true;
}

bool draw_symbol(const StoneSource& src, const BitmapFont& display, const std::string& name, Image& img,
                 std::string& error)
{
    img = blank_tile();
    for (const char* suit : {"pips", "bars", "digits"}) {
        const size_t len = std::strlen(suit);
        if (name.size() == len + 1 && name.compare(0, len, suit) == 0 && name[len] >= '1' && name[len] <= '9') {
            const int n = name[len] - '0';
            if (suit[0] == 'p')
                pips(img, n);
            else if (suit[0] == 'b')
                bars(img, n);
            else
                digits(img, n, display);
            return true;
        }
    }
    const auto it = src.pictures.find(name);
    if (it == src.pictures.end()) {
        error = "no face called '" + name + "'";
        return false;
    }
    const auto& rows = it->second;
    const int h = static_cast<int>(rows.size());
    int w = 0;
    for (const auto& r : rows)
        w = std::max(w, static_cast<int>(r.size()));
    const int left = (SYMBOL_W - w) / 2, top = (SYMBOL_H - h) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < static_cast<int>(rows[y].size()); ++x)
            if (rows[y][x] != '.')
                ink(img, left + x, top + y, ink_letters.at(rows[y][x]));
    return true;
}

bool draw_face(const StoneSource& src, const BitmapFont& display, const std::string& name, Image& img,
               std::string& error)
{
    if (!draw_symbol(src, display, name, img, error))
        return false;
    calm_mark_band(img);
    return true;
}

}  // namespace

bool build_stone_set(const std::string& art_dir, std::vector<uint8_t>& set, std::string& error)
{
    StoneSource src;
    BitmapFont display;
    if (!load_stone_source(art_dir + "/stones.txt", src, error) ||
        !load_bitmap_font(art_dir + "/display_font.txt", display, error))
        return false;
    std::vector<Image> faces(BOARD_KINDS);
    for (int k = 0; k < BOARD_KINDS; ++k)
        if (!draw_face(src, display, src.order[k], faces[k], error))
            return false;
    set.assign(STONE_SET_BYTES, 0);
    // Codes outside the boards' range repeat the faces in the same order.
    for (int code = 1; code <= STONE_CODES; ++code) {
        const int kind = ((code - FIRST_BOARD_CODE) % BOARD_KINDS + BOARD_KINDS) % BOARD_KINDS;
        std::copy(faces[kind].begin(), faces[kind].end(), set.begin() + (code - 1) * STONE_BYTES);
    }
    set[BACK_BLOCK_OFFSET] = STONE_H;
    set[BACK_BLOCK_OFFSET + 2] = STONE_W;
    const Image back = back_image();
    std::copy(back.begin(), back.end(), set.begin() + BACK_IMAGE_OFFSET);
    return true;
}

namespace {

int run_stones(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "stones: expected ART_DIR OUT\n");
        return 2;
    }
    std::vector<uint8_t> set;
    std::string error;
    if (!build_stone_set(argv[1], set, error) || !write_file(argv[2], set, error)) {
        std::fprintf(stderr, "stones: %s\n", error.c_str());
        return 2;
    }
    return 0;
}

const AssetCommand stones_command{"stones", "stones ART_DIR OUT", run_stones};

}  // namespace
