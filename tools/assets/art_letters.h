// Our own lettering for the pictures: two bitmap alphabets kept as ASCII
// art (data/art/display_font.txt, data/art/small_font.txt), turned into
// masks and drawn either as small shaded text or as large bevelled letters.
#pragma once

#include <array>
#include <string>

#include "art_canvas.h"

struct BitmapGlyph {
    int width = 0;
    std::vector<std::string> rows;  // '#' ink
};

struct BitmapFont {
    int height = 0;
    int space = 3;
    int gap = 1;
    std::array<BitmapGlyph, 128> glyphs;
};

bool load_bitmap_font(const std::string& path, BitmapFont& font, std::string& error);
int text_width(const BitmapFont& font, const std::string& text);
// The text on one line as a mask font.height rows high; characters without
// a glyph advance like a blank.
Mask text_mask(const BitmapFont& font, const std::string& text);

// Small text: ink rows take colours from `ramp`, light at the top (row 0 of
// the glyphs uses the top of `light_to_dark`); a drop shadow one pixel
// down-right and an optional bold stroke make it read on busy grounds.
struct TextStyle {
    Ramp ramp{80, 8};
    double top = 1.0;      // ramp position of the top row
    double bottom = 0.55;  // ramp position of the bottom row
    int shadow = -1;       // colour of the drop shadow, -1 none
    // The shadow keeps out of the letters' counters and of the gaps between
    // letters: no shadow pixel with ink close on both its sides.
    bool shadow_open = false;
    // Every stroke doubled to the right, and one more pixel between letters
    // so that the doubled letters never touch.
    bool bold = false;
};
// `line`, when given, is the ink of the whole line that `mask` is a part of
// (same size and place): the part's shadow then keeps off the rest of it.
void draw_text_mask(Canvas& canvas, const Mask& mask, int x, int y, const TextStyle& style, const Mask* line = nullptr);
void draw_small_text(Canvas& canvas, const BitmapFont& font, int x, int y, const std::string& text,
                     const TextStyle& style);

// Large lettering: the mask is bevelled (light from the top left), outlined,
// and may cast a shadow and glow on the ground around it.
struct BevelStyle {
    Ramp face{152, 16};         // the letters' own ramp
    int bevel_px = 3;           // width of the slanted rim
    double flat_top = 0.72;     // light of the flat face at its top ...
    double flat_bottom = 0.45;  // ... and at its bottom
    int outline = -1;           // 1-pixel outline colour, -1 none
    int shadow = -1;            // drop shadow colour, -1 none
    int shadow_dx = 3, shadow_dy = 3;
    int extrude_px = 0;  // depth of the block the letters stand on (down-right)
    double extrude_light = 0.3;
    Ramp glow{0, 0};  // glow ramp (count 0: no glow), lit near the letters
    int glow_px = 0;
};
void draw_bevel_mask(Canvas& canvas, const Mask& mask, int x, int y, const BevelStyle& style);
