// The surfaces the pictures are made of: wood, marble, parchment, night
// sky, and a few shapes (rods, discs, flowers) built on them.
#pragma once

#include "art_canvas.h"

// Palette ramps of the pictures (see data/palette/palette.txt).
constexpr Ramp WOOD{96, 20};
constexpr Ramp PARCHMENT{116, 16};
constexpr Ramp MARBLE{132, 20};
constexpr Ramp GOLD{152, 16};
constexpr Ramp NIGHT{168, 16};
constexpr Ramp CRIMSON{184, 12};
constexpr Ramp LEAF{196, 12};
constexpr Ramp ROSE{208, 8};
constexpr Ramp SUNFLOWER{216, 8};
constexpr Ramp GLOW{224, 16};
constexpr Ramp VIOLET{240, 8};
constexpr Ramp GREEN_MARBLE{248, 8};

struct Rect {
    int x0, y0, x1, y1;  // both corners included
};

// Horizontal planks `plank_px` high; `light` scales the whole wood (1 normal).
void paint_wood(Canvas& c, Rect r, uint32_t seed, double light, int plank_px);
// Marble with soft clouds and dark veins.
// `calm`, when not empty, is where a text stands: the veins fade out over
// a few pixels around it, so that every letter keeps its contrast.
void paint_marble(Canvas& c, Rect r, const Ramp& ramp, uint32_t seed, double light, double veins,
                  Rect calm = {0, 0, -1, -1});
// Parchment with fibres and stains; `calm` (x0..x1, y0..y1) keeps the noise
// low where text goes.
void paint_parchment(Canvas& c, Rect r, Rect calm, uint32_t seed);
// Night sky from dark (top) to deep blue (bottom) with violet haze and stars.
void paint_night(Canvas& c, Rect r, uint32_t seed);
// A gold frame `width_px` wide running around the inside of r, rounded like
// a moulding (light on the top-left of the profile).
void paint_moulding(Canvas& c, Rect r, int width_px, const Ramp& ramp);
// A horizontal rod (scroll roller), shaded as a cylinder.
void paint_roller(Canvas& c, Rect r, const Ramp& ramp, uint32_t seed);
// A disc with spherical light.
void paint_ball(Canvas& c, double cx, double cy, double radius, const Ramp& ramp);
// Flowers: a rose, a daisy, a tulip and a leaf, painted at a centre.
void paint_rose(Canvas& c, double cx, double cy, double radius);
void paint_daisy(Canvas& c, double cx, double cy, double radius, const Ramp& petals);
void paint_tulip(Canvas& c, double cx, double cy, double size, const Ramp& petals);
void paint_leaf(Canvas& c, double x0, double y0, double x1, double y1, double width);
void paint_stem(Canvas& c, double x0, double y0, double x1, double y1, double bend);
// Darkens (factor < 1) the ramp position of every pixel of `ramp` inside r
// towards its edges: a soft vignette.
void vignette(Canvas& c, Rect r, const Ramp& ramp, int border_px, double strength);
