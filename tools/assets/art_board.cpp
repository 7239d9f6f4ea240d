// `dorvane-assets board-background ART_DIR OUT`: the play screen without
// stones (64000 raw bytes): a wooden frame, the green floor with faint cell
// outlines under the 16 × 6 cells, and the status bars with plain fields for
// the time, the score, the highscore and the message line.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "art_assets.h"
#include "art_letters.h"
#include "art_surfaces.h"
#include "asset_tool.h"

namespace {

// Geometry of the play screen (cells 16 × 20 from (32, 36)).
constexpr int BOARD_X = 32, BOARD_Y = 36, CELL_W = 16, CELL_H = 20, COLUMNS = 16, ROWS = 6;
constexpr int BOARD_RIGHT = BOARD_X + COLUMNS * CELL_W;  // 288, where the last shadows end
constexpr int BOARD_BOTTOM = BOARD_Y + ROWS * CELL_H;    // 156

// The floor reaches past the stones of the higher layers (up to 2 pixels up
// and left) and past the shadows (to x 288, y 156).
constexpr Rect FLOOR{24, 30, 295, 163};
// The number fields and the message line: plain FIELD colour only.
constexpr Rect TIME_FIELD{265, 6, 288, 14};
constexpr Rect SCORE_FIELD{1, 193, 40, 199};
constexpr Rect HIGHSCORE_FIELD{281, 193, 319, 199};
constexpr Rect MESSAGE_LINE{100, 183, 220, 190};

// Colours 1..31 of the play screen.
constexpr uint8_t FLOOR_DEEP = 3, FLOOR_SHADE = 4, FLOOR_PLAIN = 5, FLOOR_LINE = 6;
constexpr Ramp FRAME_WOOD{9, 8};
constexpr Ramp SLATE{17, 6};
constexpr Ramp BRASS{23, 4};
constexpr uint8_t FIELD = 18, FIELD_RIM_DARK = 28, FIELD_RIM_LIGHT = 21;

void paint_frame_wood(Canvas& c, Rect r, uint32_t seed)
{
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) {
            const double warp = 4.0 * fractal_noise(x / 70.0, y / 18.0, 3, seed);
            const double grain =
                std::sin((y + warp) * 1.9) * 0.08 + 0.3 * (fractal_noise(x / 30.0, y / 1.8, 3, seed + 1) - 0.5);
            // Clusters three times as long as high: they run with the grain.
            c.set(x, y, FRAME_WOOD.pick(0.55 + grain, x / 3, y));
        }
}

// `rim_below`: a brass line along the bar's foot (the bottom bar has none:
// it runs off the screen's edge like the score and highscore boxes in its
// corners, which end flush with the screen).
void paint_bar(Canvas& c, Rect r, uint32_t seed, bool rim_below)
{
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) {
            const double brushed = 0.06 * (fractal_noise(x / 25.0, y / 1.5, 2, seed) - 0.5);
            // Brushed slate: its clusters are drawn out along the bar.
            c.set(x, y, SLATE.pick(0.55 + brushed - 0.25 * (y - r.y0) / double(r.y1 - r.y0 + 1), x / 4, y));
        }
    for (int x = r.x0; x <= r.x1; ++x) {
        c.set(x, r.y0, BRASS.at(3));
        if (rim_below)
            c.set(x, r.y1, BRASS.at(0));
    }
}

// A recessed field: plain inside, a dark rim on the top and left, a light
// rim on the bottom and right, all just outside the field itself.
void paint_field(Canvas& c, Rect f, int margin)
{
    const Rect inner{f.x0 - margin, f.y0 - margin, f.x1 + margin, f.y1 + margin};
    c.fill_rect(inner.x0, inner.y0, inner.x1, inner.y1, FIELD);
    for (int x = inner.x0 - 1; x <= inner.x1 + 1; ++x) {
        c.set(x, inner.y0 - 1, FIELD_RIM_DARK);
        c.set(x, inner.y1 + 1, FIELD_RIM_LIGHT);
    }
    for (int y = inner.y0 - 1; y <= inner.y1 + 1; ++y) {
        c.set(inner.x0 - 1, y, FIELD_RIM_DARK);
        c.set(inner.x1 + 1, y, FIELD_RIM_LIGHT);
    }
}

}  // namespace

bool build_board_background(const std::string& art_dir, std::vector<uint8_t>& pixels, std::string& error)
{
    BitmapFont small, display;
    if (!load_bitmap_font(art_dir + "/small_font.txt", small, error) ||
        !load_bitmap_font(art_dir + "/display_font.txt", display, error))
        return false;
    Canvas c;
    paint_frame_wood(c, {0, 22, 319, 175}, 71);
    // The frame's inner edge falls away to the floor.
    c.bevel_rect(FLOOR.x0 - 3, FLOOR.y0 - 3, FLOOR.x1 + 3, FLOOR.y1 + 3, 3, FRAME_WOOD.at(7), FRAME_WOOD.at(1), true);
    c.bevel_rect(0, 22, 319, 175, 1, FRAME_WOOD.at(7), FRAME_WOOD.at(0));

    // The floor: green baize, darker towards its rim where the frame keeps
    // the light off, with its nap in soft patches a few pixels long (never
    // single specks, which would read as noise next to the stones).
    for (int y = FLOOR.y0; y <= FLOOR.y1; ++y)
        for (int x = FLOOR.x0; x <= FLOOR.x1; ++x) {
            const int edge = std::min({x - FLOOR.x0, FLOOR.x1 - x, y - FLOOR.y0, FLOOR.y1 - y});
            const double nap = fractal_noise(x / 7.0, y / 3.5, 2, 72);
            const double rim = edge < 6 ? (6 - edge) / 6.0 : 0.0;
            uint8_t colour = FLOOR_PLAIN;
            if (edge < 2 || nap + 0.5 * rim > 0.72)
                colour = FLOOR_SHADE;
            if (edge < 1 || (edge < 3 && nap > 0.5))
                colour = FLOOR_DEEP;
            c.set(x, y, colour);
        }
    // Faint outlines of the cells.
    for (int col = 0; col <= COLUMNS; ++col)
        for (int y = BOARD_Y; y <= BOARD_BOTTOM; ++y)
            c.set(BOARD_X + col * CELL_W, y, FLOOR_LINE);
    for (int row = 0; row <= ROWS; ++row)
        for (int x = BOARD_X; x <= BOARD_RIGHT; ++x)
            c.set(x, BOARD_Y + row * CELL_H, FLOOR_LINE);

    // Brass corner plates on the frame.
    for (auto [x, y] : {std::pair{6, 28}, {308, 28}, {6, 164}, {308, 164}}) {
        c.fill_rect(x - 3, y - 3, x + 3, y + 3, BRASS.at(2));
        c.bevel_rect(x - 3, y - 3, x + 3, y + 3, 1, BRASS.at(3), BRASS.at(0));
        c.set(x, y, BRASS.at(0));
    }

    // The status bars.
    paint_bar(c, {0, 0, 319, 21}, 74, true);
    paint_bar(c, {0, 176, 319, 199}, 75, false);
    paint_field(c, TIME_FIELD, 2);
    paint_field(c, MESSAGE_LINE, 2);
    // The score and highscore fields stand in the screen's bottom corners,
    // so their panels run to the screen's edges.
    const Rect score_panel{0, SCORE_FIELD.y0 - 2, SCORE_FIELD.x1 + 2, SCREEN_H - 1};
    const Rect best_panel{HIGHSCORE_FIELD.x0 - 2, HIGHSCORE_FIELD.y0 - 2, SCREEN_W - 1, SCREEN_H - 1};
    for (const Rect& p : {score_panel, best_panel}) {
        c.fill_rect(p.x0, p.y0, p.x1, p.y1, FIELD);
        for (int x = p.x0 - 1; x <= p.x1 + 1; ++x)
            c.set(x, p.y0 - 1, FIELD_RIM_DARK);
    }
    for (int y = score_panel.y0 - 1; y < SCREEN_H; ++y) {
        c.set(score_panel.x1 + 1, y, FIELD_RIM_LIGHT);
        c.set(best_panel.x0 - 1, y, FIELD_RIM_DARK);
    }

    TextStyle label;
    label.ramp = BRASS;
    label.top = 1.0;
    label.bottom = 0.5;
    label.shadow = FIELD_RIM_DARK;
    draw_small_text(c, small, 236, 7, "TIME", label);
    draw_small_text(c, small, 2, 181, "SCORE", label);
    draw_small_text(c, small, 282, 181, "BEST", label);

    Mask name = scale2x(text_mask(display, "DORVANE"));
    BevelStyle s;
    s.face = Ramp{23, 4};
    s.bevel_px = 2;
    s.flat_top = 0.9;
    s.flat_bottom = 0.35;
    s.outline = FIELD_RIM_DARK;
    draw_bevel_mask(c, name, 8, 2, s);
    pixels = c.pixels;
    return true;
}

namespace {

int run_board_background(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "board-background: expected ART_DIR OUT\n");
        return 2;
    }
    std::vector<uint8_t> pixels;
    std::string error;
    if (!build_board_background(argv[1], pixels, error) || !write_file(argv[2], pixels, error)) {
        std::fprintf(stderr, "board-background: %s\n", error.c_str());
        return 2;
    }
    return 0;
}

const AssetCommand board_background_command{"board-background", "board-background ART_DIR OUT", run_board_background};

}  // namespace
