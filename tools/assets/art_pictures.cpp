// `dorvane-assets picture NAME ART_DIR OUT`: the full-screen pictures,
// painted from our surfaces and lettering and stored as picture streams.
// The pause picture carries the game-over overlay behind its stream.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "art_assets.h"
#include "art_letters.h"
#include "art_surfaces.h"
#include "asset_tool.h"
#include "data/screens.h"
#include "picture_codec.h"

namespace {

constexpr double PI_VALUE = 3.14159265358979;

// What the pictures are drawn with: our two alphabets and the stones.
struct Fonts {
    BitmapFont display;
    BitmapFont small;
    std::vector<uint8_t> stones;
    PictureHint* hint = nullptr;  // where draw_hint records the hint, if anywhere
};

bool load_fonts(const std::string& art_dir, Fonts& fonts, std::string& error)
{
    return load_bitmap_font(art_dir + "/display_font.txt", fonts.display, error) &&
        load_bitmap_font(art_dir + "/small_font.txt", fonts.small, error) &&
        build_stone_set(art_dir, fonts.stones, error);
}

// The layer tint of the board, used to show stones on the pictures.
constexpr uint8_t TINT_LIMIT = 55;
constexpr int TINT_STEP = 8;

// A stone of `code` at (x, y) in the tint of `layer`, with a soft shadow
// to its lower right in `shadow` (-1 none).
void paint_stone(Canvas& c, const Fonts& f, int code, int x, int y, int layer, int shadow)
{
    if (shadow >= 0)
        for (int j = 2; j < STONE_H + 2; ++j)
            for (int i = 2; i < STONE_W + 2; ++i)
                c.set(x + i, y + j, static_cast<uint8_t>(shadow));
    const uint8_t* img = &f.stones[(code - 1) * STONE_BYTES];
    for (int j = 0; j < STONE_H; ++j)
        for (int i = 0; i < STONE_W; ++i) {
            uint8_t col = img[j * STONE_W + i];
            if (col <= TINT_LIMIT)
                col = static_cast<uint8_t>(col + (2 - layer) * TINT_STEP);
            c.set(x + i, y + j, col);
        }
}

// A little pyramid of stones: three on the ground, two on them, one on top,
// each row half a stone in and standing on the row below, each in the tint
// of its layer as the board shows it (the ground row the bottom layer).
void paint_stone_pyramid(Canvas& c, const Fonts& f, int x, int y, const int (&codes)[6], int shadow)
{
    int k = 0;
    for (int layer = 0; layer < 3; ++layer)
        for (int i = 0; i < 3 - layer; ++i)
            paint_stone(c, f, codes[k++], x + layer * 8 + i * STONE_W, y - layer * (STONE_H - 1), layer, shadow);
}

// Display lettering doubled `doublings` times (2, 4, 8 times the grid).
Mask big_text(const BitmapFont& font, const std::string& text, int doublings)
{
    Mask m = text_mask(font, text);
    for (int i = 0; i < doublings; ++i)
        m = scale2x(m);
    return m;
}

int centred(int width)
{
    return (SCREEN_W - width) / 2;
}

// "Press any key" centred at row y; the picture beneath and the hint's
// fill are recorded for the gallery, which measures one against the other.
void draw_hint(Canvas& c, const Fonts& f, int y, const TextStyle& style)
{
    const std::string press = "Press any key";
    const Mask m = text_mask(f.small, press);
    const int x = centred(m.width);
    if (f.hint) {
        f.hint->ground = c.pixels;
        f.hint->fill.assign(c.pixels.size(), 0);
        for (int j = 0; j < m.height; ++j)
            for (int i = 0; i < m.width; ++i)
                if (m.get(i, j) && c.inside(x + i, y + j))
                    f.hint->fill[static_cast<size_t>(y + j) * SCREEN_W + x + i] = 1;
    }
    draw_text_mask(c, m, x, y, style);
}

// Colours that show dark beneath lettering on each ground.
constexpr uint8_t NIGHT_DEEP = 168;
constexpr uint8_t WOOD_BLACK = 96;
constexpr uint8_t BACKGROUND_COLOUR = 0;
constexpr uint8_t MARBLE_SHADOW = 136;
constexpr uint8_t MENU_SHADOW = 104;  // wood, dark but not black

BevelStyle gold_letters(int bevel_px)
{
    BevelStyle s;
    s.face = GOLD;
    s.bevel_px = bevel_px;
    s.flat_top = 0.82;
    s.flat_bottom = 0.5;
    s.outline = WOOD_BLACK;
    return s;
}

TextStyle cream_text()
{
    TextStyle s;
    s.ramp = PARCHMENT;
    s.top = 1.0;
    s.bottom = 0.75;
    s.shadow = WOOD_BLACK;
    return s;
}

// The menu's lines on the black panel: bold cream letters with a shadow in
// a brown that stays visible on black, kept out of the counters of m, n, a
// and e and out of the gaps between the letters.
TextStyle menu_line_style()
{
    TextStyle s = cream_text();
    s.bold = true;
    s.shadow = MENU_SHADOW;
    s.shadow_open = true;
    return s;
}

// ---- title ----------------------------------------------------------------

void paint_title(Canvas& c, const Fonts& f)
{
    paint_night(c, {0, 0, 319, 199}, 11);
    // A crescent moon high on the right, with a faint halo.
    constexpr double moon_x = 272, moon_y = 28, moon_r = 11;
    for (int y = 8; y < 50; ++y)
        for (int x = 250; x < 296; ++x) {
            const double d = std::hypot(x + 0.5 - moon_x, y + 0.5 - moon_y);
            const double bite = std::hypot(x + 0.5 - moon_x - 5, y + 0.5 - moon_y + 3);
            if (d <= moon_r && bite > moon_r - 1) {
                const double t = 0.55 + 0.45 * (1.0 - d / moon_r) + 0.2 * (moon_x - x) / moon_r;
                c.set(x, y, SUNFLOWER.pick(0.5 + 0.5 * std::clamp(t, 0.0, 1.0), x, y));
            } else if (d > moon_r && d < moon_r + 7 && c.get(x, y) >= NIGHT.first &&
                       c.get(x, y) < NIGHT.first + NIGHT.count) {
                const double glow = 1.0 - (d - moon_r) / 7.0;
                const int step = c.get(x, y) - NIGHT.first;
                c.set(x, y, NIGHT.pick((step + 5.0 * glow * glow) / (NIGHT.count - 1), x, y));
            }
        }
    // A low range of hills against the sky.
    for (int x = 0; x < SCREEN_W; ++x) {
        const int ridge = 165 + static_cast<int>(18 * fractal_noise(x / 60.0, 0.5, 3, 5) - 9);
        for (int y = ridge; y < SCREEN_H; ++y)
            c.set(x, y, NIGHT.pick(0.02 + 0.08 * fractal_noise(x / 9.0, y / 9.0, 2, 6), x, y));
    }
    const Mask logo = big_text(f.display, "DORVANE", 2);
    const int lx = centred(logo.width), ly = 52;
    BevelStyle s = gold_letters(5);
    s.outline = NIGHT_DEEP;
    s.shadow = NIGHT_DEEP;
    s.shadow_dx = 6;
    s.shadow_dy = 7;
    s.extrude_px = 3;
    s.glow = GLOW;
    s.glow_px = 12;
    draw_bevel_mask(c, logo, lx, ly, s);
    // A gold rule beneath the name with a jewel in its middle.
    const int rule_y = ly + logo.height + 14;
    for (int x = 70; x <= 250; ++x) {
        const double fade = 1.0 - std::fabs(x - 160) / 90.0;
        c.set(x, rule_y, GOLD.pick(0.3 + 0.7 * fade, x, rule_y));
        c.set(x, rule_y + 1, GOLD.pick(0.1 + 0.4 * fade, x, rule_y + 1));
    }
    paint_ball(c, 160, rule_y + 0.5, 3.5, GLOW);
    // Two small heaps of stones on the hills.
    paint_stone_pyramid(c, f, 18, 160, {30, 40, 52, 32, 48, 60}, NIGHT_DEEP);
    paint_stone_pyramid(c, f, 254, 160, {44, 36, 54, 58, 66, 50}, NIGHT_DEEP);
    TextStyle hint;
    hint.ramp = GLOW;
    hint.top = 0.95;
    hint.bottom = 0.6;
    hint.shadow = NIGHT_DEEP;
    draw_hint(c, f, 178, hint);
}

// ---- menu -----------------------------------------------------------------

void paint_menu(Canvas& c, const Fonts& f)
{
    // The board hangs on a wall of colour 0, the background colour, and its
    // menu lines stand in a recessed panel of the same colour: the flash
    // that confirms Training Mode (entry 0 turned blue for a moment) lights
    // up more than half of the screen.
    c.fill_rect(0, 0, SCREEN_W - 1, SCREEN_H - 1, BACKGROUND_COLOUR);
    const Rect board{26, 6, 293, 193};
    paint_wood(c, {board.x0, board.y0, board.x1, board.y1}, 22, 1.0, 188);
    vignette(c, {board.x0, board.y0, board.x1, board.y1}, WOOD, 26, 0.45);
    c.bevel_rect(board.x0, board.y0, board.x1, board.y1, 2, WOOD.at(17), WOOD.at(3));
    const Rect panel{54, 60, 265, 182};
    c.fill_rect(panel.x0, panel.y0, panel.x1, panel.y1, BACKGROUND_COLOUR);
    c.bevel_rect(panel.x0 - 2, panel.y0 - 2, panel.x1 + 2, panel.y1 + 2, 2, WOOD.at(17), WOOD.at(2), true);
    // Brass studs in the corners.
    for (auto [x, y] : {std::pair{34, 14}, {285, 14}, {34, 185}, {285, 185}})
        paint_ball(c, x + 0.5, y + 0.5, 3.2, GOLD);

    const Mask name = scale3x(text_mask(f.display, "DORVANE"));
    BevelStyle s = gold_letters(3);
    s.shadow = WOOD_BLACK;
    s.shadow_dx = 4;
    s.shadow_dy = 4;
    s.extrude_px = 2;
    draw_bevel_mask(c, name, centred(name.width), 18, s);
    // A stone of each layer's tint stacked beside the name on either side.
    for (int side : {0, 1}) {
        const int x = side == 0 ? 46 : 258;
        paint_stone(c, f, side == 0 ? 30 : 32, x, 24, 0, WOOD_BLACK);
        paint_stone(c, f, side == 0 ? 34 : 36, x - 2, 22, 1, -1);
        paint_stone(c, f, side == 0 ? 38 : 40, x - 4, 20, 2, -1);
    }


    struct Line {
        const char* key;
        const char* text;
    };
    const Line lines[] = {{"F1", "Game A  for professionals"},
                          {"F2", "Game B  for beginners"},
                          {"F3", "Highscores"},
                          {"F4", "Instructions"},
                          {"F5", "Training Mode"},
                          {"F10", "Quit"}};
    TextStyle key_style;
    key_style.ramp = GOLD;
    key_style.top = 1.0;
    key_style.bottom = 0.6;
    key_style.shadow = WOOD_BLACK;
    key_style.bold = true;
    const TextStyle text_style = menu_line_style();
    int y = 68;
    for (const Line& line : lines) {
        // A small brass plate behind the key name.
        // Bold: one more pixel between letters and one at the end.
        const int kw = text_width(f.small, line.key) + static_cast<int>(std::strlen(line.key)) - 1 + 1;
        c.fill_rect(66, y - 3, 66 + 31, y + 9, WOOD.at(5));
        c.bevel_rect(66, y - 3, 66 + 31, y + 9, 1, WOOD.at(2), WOOD.at(14), true);
        draw_small_text(c, f.small, 66 + (32 - kw) / 2, y, line.key, key_style);
        draw_small_text(c, f.small, 105, y, line.text, text_style);
        y += 20;
    }
}

// ---- scroll ---------------------------------------------------------------

// A wax seal: a crimson disc with a raised rim and a star pressed into it.
void paint_seal(Canvas& c, int cx, int cy, int radius)
{
    for (int y = cy - radius - 2; y <= cy + radius + 2; ++y)
        for (int x = cx - radius - 2; x <= cx + radius + 2; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            // A blob: the wax ran out a little unevenly.
            const double wobble = 1.0 + 0.12 * std::sin(std::atan2(dy, dx) * 5.0 + 1.0);
            const double d = std::hypot(dx, dy) / (radius * wobble);
            if (d > 1.0)
                continue;
            double t = 0.55 - 0.25 * (dx + dy) / radius;
            if (d > 0.72 && d < 0.86)
                t = 0.8 - 0.4 * (dx + dy) / radius;  // the raised rim
            const double a = std::atan2(dy, dx);
            const double star = 0.32 + 0.18 * std::cos(a * 5.0 + PI_VALUE / 2);
            if (d < star)
                t = 0.25 + 0.2 * (dx + dy) / radius;  // pressed in: lit from the other side
            c.set(x, y, CRIMSON.pick(t, x, y));
        }
}

void paint_scroll(Canvas& c, const Fonts&)
{
    paint_wood(c, {0, 0, 319, 199}, 31, 0.4, 40);
    vignette(c, {0, 0, 319, 199}, WOOD, 60, 0.6);
    const Rect sheet{42, 30, 284, 166};
    // The sheet's shadow on the wood.
    for (int y = sheet.y0 + 5; y <= sheet.y1 + 6; ++y)
        for (int x = sheet.x0 + 5; x <= sheet.x1 + 6; ++x)
            c.set(x, y, WOOD.at(1));
    paint_parchment(c, sheet, {58, 42, 280, 150}, 32);
    // The sheet's long edges are worn: a few pixels nibbled away.
    for (int y = sheet.y0; y <= sheet.y1; ++y) {
        const int bite_l = static_cast<int>(2.5 * fractal_noise(y / 6.0, 1.0, 2, 35));
        const int bite_r = static_cast<int>(2.5 * fractal_noise(y / 6.0, 9.0, 2, 36));
        for (int i = 0; i < bite_l; ++i)
            c.set(sheet.x0 + i, y, WOOD.at(1));
        for (int i = 0; i < bite_r; ++i)
            c.set(sheet.x1 - i, y, WOOD.at(1));
    }
    paint_seal(c, 60, 152, 7);
    // The two rollers, top and bottom: parchment wound on a rod, with brass
    // collars and turned wooden finials.
    for (int yr : {22, 160}) {
        const Rect roll{36, yr, 290, yr + 11};
        for (int x = roll.x0 + 3; x <= roll.x1 + 4; ++x)
            for (int k = 1; k <= 3; ++k)
                c.set(x, roll.y1 + k, WOOD.at(0));
        paint_roller(c, roll, PARCHMENT, 33);
        c.frame_rect(roll.x0, roll.y0, roll.x1, roll.y1, PARCHMENT.at(0));
        for (int side : {0, 1}) {
            const Rect collar = side == 0 ? Rect{29, yr + 1, 35, yr + 10} : Rect{291, yr + 1, 297, yr + 10};
            paint_roller(c, collar, GOLD, 34);
            c.frame_rect(collar.x0, collar.y0, collar.x1, collar.y1, WOOD_BLACK);
            const double bx = side == 0 ? 23.5 : 303.5;
            paint_ball(c, bx, yr + 6.0, 5.5, WOOD);
        }
    }
}

// ---- highscore ------------------------------------------------------------

// A gold curl: a spiral of shrinking radius, drawn two pixels thick with a
// light upper edge.
void paint_curl(Canvas& c, double cx, double cy, double radius, double start, int turn_dir)
{
    for (double t = 0; t < 1.6 * PI_VALUE; t += 0.02) {
        const double r = radius * (1.0 - t / (2.2 * PI_VALUE));
        const double a = start + turn_dir * t;
        const int x = static_cast<int>(std::lround(cx + r * std::cos(a)));
        const int y = static_cast<int>(std::lround(cy + r * std::sin(a)));
        c.set(x, y, GOLD.at(13));
        c.set(x + 1, y + 1, GOLD.at(4));
    }
}

void paint_ornament_corner(Canvas& c, int x, int y, int dx, int dy)
{
    // A rosette in the corner with a curl running off along each side.
    paint_curl(c, x + dx * 14, y + dy * 3, 5, dy > 0 ? PI_VALUE / 2 : -PI_VALUE / 2, dx * dy);
    paint_curl(c, x + dx * 3, y + dy * 14, 5, dx > 0 ? 0 : PI_VALUE, -dx * dy);
    for (int i = 6; i < 10; ++i) {
        c.set(x + dx * i, y, GOLD.at(12));
        c.set(x, y + dy * i, GOLD.at(12));
    }
    paint_ball(c, x + 0.5, y + 0.5, 5.0, GOLD);
    paint_ball(c, x + 0.5, y + 0.5, 2.2, CRIMSON);
}

// A gold lozenge with a red stone, for the middle of the frame's sides.
void paint_stud(Canvas& c, int x, int y)
{
    for (int j = -5; j <= 5; ++j)
        for (int i = -5; i <= 5; ++i) {
            const int d = std::abs(i) + std::abs(j);
            if (d <= 5)
                c.set(x + i, y + j, GOLD.pick(d == 5 ? 0.2 : 0.85 - 0.08 * (i + j), x + i, y + j));
        }
    paint_ball(c, x + 0.5, y + 0.5, 2.2, CRIMSON);
}

void paint_highscore(Canvas& c, const Fonts& f)
{
    paint_marble(c, {0, 0, 319, 199}, MARBLE, 41, 0.78, 0.8);
    paint_moulding(c, {3, 3, 316, 196}, 6, GOLD);
    c.frame_rect(11, 11, 308, 188, GOLD.at(9));
    c.frame_rect(12, 12, 307, 187, GOLD.at(2));
    for (auto [x, y, dx, dy] : {std::array{14, 14, 1, 1}, {305, 14, -1, 1}, {14, 185, 1, -1}, {305, 185, -1, -1}})
        paint_ornament_corner(c, x, y, dx, dy);
    for (auto [x, y] : {std::pair{6, 100}, {313, 100}, {160, 193}})
        paint_stud(c, x, y);

    const Mask heading = big_text(f.display, "HIGHSCORES", 1);
    BevelStyle s = gold_letters(2);
    s.outline = MARBLE_SHADOW - 4;
    s.shadow = MARBLE_SHADOW;
    s.shadow_dx = 2;
    s.shadow_dy = 2;
    draw_bevel_mask(c, heading, centred(heading.width), 13, s);
    // Gold rules lead from the corners to the heading.
    for (int side : {-1, 1}) {
        const int from = side < 0 ? 40 : centred(heading.width) + heading.width + 12;
        const int to = side < 0 ? centred(heading.width) - 12 : 279;
        for (int x = from; x <= to; ++x) {
            c.set(x, 21, GOLD.at(13));
            c.set(x, 22, GOLD.at(4));
        }
        paint_stud(c, side < 0 ? to + 2 : from - 2, 22);
    }

    // The dark green marble table the names are written on.
    const Rect table{24, 38, 295, 179};
    paint_marble(c, table, GREEN_MARBLE, 42, 0.32, 0.35);
    c.bevel_rect(table.x0 - 2, table.y0 - 2, table.x1 + 2, table.y1 + 2, 2, MARBLE.at(19), MARBLE.at(4), true);
    // Thin rules between the header table and the hints.
    for (int x = table.x0 + 8; x <= table.x1 - 8; ++x)
        c.set(x, 154, GOLD.at(6));
}

// ---- pause and game over ----------------------------------------------------

struct Plaque {
    Rect outer{64, 22, 255, 140};
};

void paint_pause_ground(Canvas& c, const Fonts& f)
{
    // The hint "Press any key" stands under the plaque at row 164.
    paint_marble(c, {0, 0, 319, 199}, MARBLE, 51, 0.62, 0.9, {110, 162, 210, 174});
    const Plaque p;
    for (int y = p.outer.y0 + 6; y <= p.outer.y1 + 6; ++y)
        for (int x = p.outer.x0 + 6; x <= p.outer.x1 + 6; ++x)
            c.set(x, y, MARBLE.at(3));
    paint_marble(c, {p.outer.x0 + 7, p.outer.y0 + 7, p.outer.x1 - 7, p.outer.y1 - 7}, GREEN_MARBLE, 52, 0.3, 0.4);
    paint_moulding(c, p.outer, 7, GOLD);
    for (auto [x, y] : {std::pair{p.outer.x0 + 3, p.outer.y0 + 3},
                        {p.outer.x1 - 3, p.outer.y0 + 3},
                        {p.outer.x0 + 3, p.outer.y1 - 3},
                        {p.outer.x1 - 3, p.outer.y1 - 3}})
        paint_ball(c, x + 0.5, y + 0.5, 4.0, CRIMSON);
    // A gold rule with a jewel under the second word's place.
    for (int x = 104; x <= 216; ++x) {
        const double fade = 1.0 - std::fabs(x - 160) / 60.0;
        c.set(x, 129, GOLD.pick(0.35 + 0.65 * fade, x, 129));
        c.set(x, 130, GOLD.pick(0.1 + 0.3 * fade, x, 130));
    }
    paint_ball(c, 160.5, 129.5, 2.6, CRIMSON);
    // The screen waits for any key or click; say so under the plaque.
    TextStyle hint;
    hint.ramp = MARBLE;
    hint.top = 0.08;
    hint.bottom = 0.0;
    hint.shadow = MARBLE.at(17);
    draw_hint(c, f, 164, hint);
    const Mask game = scale3x(text_mask(f.display, "GAME"));
    BevelStyle s = gold_letters(3);
    s.outline = GREEN_MARBLE.at(0);
    s.shadow = GREEN_MARBLE.at(0);
    draw_bevel_mask(c, game, centred(game.width), 32, s);
}

void paint_second_word(Canvas& c, const Fonts& f, bool over)
{
    BevelStyle s = gold_letters(3);
    s.outline = GREEN_MARBLE.at(0);
    s.shadow = GREEN_MARBLE.at(0);
    if (over) {
        const Mask word = scale3x(text_mask(f.display, "OVER"));
        s.face = CRIMSON;
        s.flat_top = 0.85;
        s.flat_bottom = 0.55;
        draw_bevel_mask(c, word, centred(word.width), 78, s);
    } else {
        const Mask word = big_text(f.display, "PAUSED", 1);
        s.face = MARBLE;
        s.bevel_px = 2;
        s.flat_top = 0.95;
        s.flat_bottom = 0.7;
        draw_bevel_mask(c, word, centred(word.width), 84, s);
    }
}

// ---- instructions -----------------------------------------------------------

// The flowers stay right of the text lines (which end near x 255) until
// below the last long line (y 145); there they may reach further left.
void paint_bouquet(Canvas& c)
{
    // Stems first, then leaves, then the blossoms over them, back to front.
    paint_stem(c, 286, 188, 270, 128, -5);
    paint_stem(c, 289, 188, 293, 104, 3);
    paint_stem(c, 292, 188, 305, 136, 4);
    paint_stem(c, 284, 188, 258, 160, -3);
    paint_stem(c, 287, 188, 240, 176, -2);
    paint_stem(c, 290, 188, 284, 150, 2);
    paint_leaf(c, 283, 178, 254, 170, 5.0);
    paint_leaf(c, 291, 174, 312, 158, 4.5);
    paint_leaf(c, 288, 186, 310, 184, 4.0);
    paint_leaf(c, 278, 154, 264, 140, 3.5);
    paint_leaf(c, 292, 142, 303, 124, 3.0);
    paint_leaf(c, 286, 184, 268, 188, 3.0);
    paint_tulip(c, 293, 100, 10, SUNFLOWER);
    paint_daisy(c, 305, 134, 11, MARBLE);
    paint_rose(c, 275, 125, 12);
    paint_tulip(c, 240, 170, 8, ROSE);
    paint_rose(c, 258, 158, 10);
    paint_daisy(c, 285, 148, 9, ROSE);
    paint_rose(c, 282, 172, 8);
    paint_daisy(c, 306, 168, 7, SUNFLOWER);
}

void paint_instructions(Canvas& c, const Fonts& f)
{
    // Deep blue damask: the light grey text stands out on it, and so do the
    // flowers. The pattern is a faint lozenge lattice with a lily in each.
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x) {
            const int u = (x + 1000) % 24 - 12, v = (y + 1000) % 28 - 14;
            const bool line = std::abs(u) * 7 + std::abs(v) * 6 >= 80 && std::abs(u) * 7 + std::abs(v) * 6 < 88;
            const bool lily = std::abs(u) <= 2 && std::abs(v) <= 4 && (std::abs(u) + std::abs(v) <= 4 || u == 0);
            const double sheen = 0.28 + 0.12 * (fractal_noise(x / 90.0, y / 70.0, 3, 62) - 0.5);
            double t = sheen + (line ? 0.1 : 0.0) + (lily ? 0.09 : 0.0);
            c.set(x, y, NIGHT.grain(t, x, y));
        }
    vignette(c, {0, 0, 319, 199}, NIGHT, 50, 0.6);
    paint_moulding(c, {2, 2, 317, 197}, 5, GOLD);
    // An inner line frames the open area.
    c.frame_rect(9, 31, 310, 190, GOLD.at(4));
    c.frame_rect(10, 32, 309, 189, NIGHT.at(0));
    const Mask heading = big_text(f.display, "INSTRUCTIONS", 1);
    BevelStyle s;
    s.face = CRIMSON;
    s.bevel_px = 2;
    s.flat_top = 0.85;
    s.flat_bottom = 0.5;
    s.outline = GOLD.at(10);
    s.shadow = NIGHT.at(0);
    s.shadow_dx = 2;
    s.shadow_dy = 2;
    draw_bevel_mask(c, heading, 13, 9, s);
    // A gold tendril runs on from the heading to the right.
    for (int x = 13 + heading.width + 6; x <= 300; ++x) {
        const int y = 18 + static_cast<int>(std::lround(2.5 * std::sin(x * 0.21)));
        c.set(x, y, GOLD.at(12));
        c.set(x, y + 1, GOLD.at(5));
    }
    paint_ball(c, 303.5, 18.5, 3.0, GOLD);
    paint_bouquet(c);
}

void paint_pause(Canvas& c, const Fonts& f)
{
    paint_pause_ground(c, f);
    paint_second_word(c, f, false);
}

void paint_game_over(Canvas& c, const Fonts& f)
{
    paint_pause_ground(c, f);
    paint_second_word(c, f, true);
}

struct Painter {
    const char* name;
    void (*paint)(Canvas&, const Fonts&);
};

// Each picture of data/screens.h by its painter paint_NAME, then the
// game-over word that the pause picture's blob carries as its overlay.
#define PICTURE_PAINTER(STEM, name) Painter{#name, paint_##name},
constexpr Painter PAINTERS[] = {DORVANE_PICTURES(PICTURE_PAINTER) Painter{GAME_OVER_PICTURE_NAME, paint_game_over}};
#undef PICTURE_PAINTER

}  // namespace

bool menu_lettering(const std::string& art_dir, const std::string& text, Lettering& out, std::string& error)
{
    Fonts f;
    if (!load_bitmap_font(art_dir + "/small_font.txt", f.small, error))
        return false;
    const TextStyle style = menu_line_style();
    BitmapFont spaced = f.small;
    spaced.gap += 1;
    out.text = text;
    out.w = text_width(spaced, text) + 4;
    out.h = spaced.height + 2;
    out.letters.clear();
    const Mask line = text_mask(spaced, text);
    for (size_t k = 0; k < text.size(); ++k) {
        // The line's ink with only the k-th letter kept, drawn in the
        // context of the whole line as the menu draws it.
        const int pen = k ? text_width(spaced, text.substr(0, k)) + spaced.gap : 0;
        const int width = text_width(spaced, text.substr(k, 1));
        Mask letter(line.width, line.height);
        for (int j = 0; j < line.height; ++j)
            for (int i = pen; i < pen + width; ++i)
                letter.set(i, j, line.get(i, j));
        Canvas c(out.w, out.h, 0);
        draw_text_mask(c, letter, 0, 0, style, &line);
        out.letters.push_back(c.pixels);
    }
    return true;
}

std::vector<std::string> painted_picture_names()
{
    std::vector<std::string> names;
    for (const Painter& p : PAINTERS)
        names.push_back(p.name);
    return names;
}

bool build_picture(const std::string& name, const std::string& art_dir, std::vector<uint8_t>& pixels,
                   std::string& error, PictureHint* hint)
{
    Fonts fonts;
    if (!load_fonts(art_dir, fonts, error))
        return false;
    fonts.hint = hint;
    for (const Painter& p : PAINTERS)
        if (name == p.name) {
            Canvas c;
            p.paint(c, fonts);
            pixels = c.pixels;
            return true;
        }
    error = "no picture called '" + name + "'";
    return false;
}

namespace {

void put_word(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// The pause picture's blob: its stream, then at the next multiple of 16 the
// game-over overlay.
/*   offset          size            content
     0               s (s % 16 = 0)  picture stream, zero padded
     s               2               y of the overlay (62)
     s + 2           2               x of the overlay (102)
     s + 4           2               PixelBlock height (65)
     s + 6           2               PixelBlock width (123)
     s + 8           65 × 123        the overlay's pixels, row by row          */
bool build_pause_blob(const std::string& art_dir, std::vector<uint8_t>& blob, std::string& error)
{
    std::vector<uint8_t> pause, over;
    if (!build_picture("pause", art_dir, pause, error) || !build_picture(GAME_OVER_PICTURE_NAME, art_dir, over, error))
        return false;
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x) {
            const bool inside =
                x >= OVERLAY_X && x < OVERLAY_X + OVERLAY_W && y >= OVERLAY_Y && y < OVERLAY_Y + OVERLAY_H;
            if (!inside && pause[y * SCREEN_W + x] != over[y * SCREEN_W + x]) {
                error = "the game-over word reaches outside its rectangle at (" + std::to_string(x) + ", " +
                    std::to_string(y) + ")";
                return false;
            }
        }
    blob = encode_picture(pause);
    while (blob.size() % PICTURE_PADDING)
        blob.push_back(0);
    put_word(blob, OVERLAY_Y);
    put_word(blob, OVERLAY_X);
    put_word(blob, OVERLAY_H);
    put_word(blob, OVERLAY_W);
    for (int y = OVERLAY_Y; y < OVERLAY_Y + OVERLAY_H; ++y)
        for (int x = OVERLAY_X; x < OVERLAY_X + OVERLAY_W; ++x)
            blob.push_back(over[y * SCREEN_W + x]);
    while (blob.size() % PICTURE_PADDING)
        blob.push_back(0);
    return true;
}

int run_picture(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "picture: expected NAME ART_DIR OUT\n");
        return 2;
    }
    const std::string name = argv[1];
    std::vector<uint8_t> blob;
    std::string error;
    bool ok = false;
    if (name == "pause") {
        ok = build_pause_blob(argv[2], blob, error);
    } else if (name == GAME_OVER_PICTURE_NAME) {
        error = "the game-over overlay is stored with the pause picture";
    } else {
        std::vector<uint8_t> pixels;
        ok = build_picture(name, argv[2], pixels, error);
        if (ok)
            blob = encode_picture(pixels);
    }
    if (!ok || !write_file(argv[3], blob, error)) {
        std::fprintf(stderr, "picture: %s\n", error.c_str());
        return 2;
    }
    return 0;
}

const AssetCommand picture_command{"picture", "picture NAME ART_DIR OUT", run_picture};

}  // namespace
