#include "art_surfaces.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double PI = 3.14159265358979;

// Turns a palette entry back into a tone, 0 for the ramp's first entry and 1 for its last. The
// colour must already have passed in_ramp. A ramp of one entry gives 0, which avoids dividing by
// zero.
double ramp_pos(const Ramp& ramp, uint8_t colour)
{
    return ramp.count > 1 ? double(colour - ramp.first) / (ramp.count - 1) : 0.0;
}

bool in_ramp(const Ramp& ramp, uint8_t colour)
{
    return colour >= ramp.first && colour < ramp.first + ramp.count;
}
}  // namespace

// Planks are horizontal strips plank_px high, counted from the top of r, so plank_px must be
// positive. The noise uses absolute canvas coordinates, so moving r changes the grain as well as
// its place.
void paint_wood(Canvas& c, Rect r, uint32_t seed, double light, int plank_px)
{
    for (int y = r.y0; y <= r.y1; ++y) {
        const int plank = (y - r.y0) / plank_px;
        const int in_plank = (y - r.y0) % plank_px;
        // Hashed from the plank number alone, so one plank keeps one tone over its whole length.
        const double plank_tone = 0.85 + 0.3 * pixel_hash(plank, 7, seed);
        for (int x = r.x0; x <= r.x1; ++x) {
            // Grain: stretched noise along the plank, bent by a slow warp.
            const double warp = 5.0 * fractal_noise(x / 90.0, (y + plank * 31) / 25.0, 3, seed + 1);
            const double rings = std::sin((y + warp) * 1.7 + plank * 2.1);
            const double streak = fractal_noise(x / 40.0, (y + plank * 57) / 2.2, 3, seed + 2);
            double t = 0.42 + 0.1 * rings + 0.28 * (streak - 0.5);
            // A knot now and then.
            const double kx = (x + plank * 97) % 173 - 86.0, ky = in_plank - plank_px / 2.0;
            // Each plank is cut into cells 173 pixels long, shifted by 97 per plank so that knots
            // do not line up. The hash uses the same shifted x as kx, so a whole cell agrees on
            // whether it has a knot.
            if (pixel_hash(plank, (x + plank * 97) / 173, seed + 3) < 0.35) {
                // Dividing kx squared by 16 stretches the knot four times along the grain: d < 5
                // reaches about 20 pixels sideways but only 5 up or down. The factor rises from
                // 0.7 at the centre to 1.0 at d = 5, so the knot blends into the wood around it.
                const double d = std::sqrt(kx * kx / 16.0 + ky * ky);
                if (d < 5)
                    t = t * (0.7 + 0.06 * d) + 0.05 * std::sin(d * 2.5);
            }
            // Applied before the seam is set, so the seams share one tone whatever their plank's
            // own tone is.
            t *= plank_tone;
            if (in_plank == 0)
                t = 0.12;  // the seam between planks
            else if (in_plank == 1)
                t += 0.1;
            // The grain's clusters run along the plank.
            c.set(x, y, WOOD.grain(t * light, x / 3, y));
        }
    }
}

void paint_marble(Canvas& c, Rect r, const Ramp& ramp, uint32_t seed, double light, double veins, Rect calm)
{
    constexpr double FADE_PX = 6.0;
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) {
            // Veins follow the bands of a sine bent by slow turbulence; thin
            // secondary veins cross them at another angle.
            const double cloud = fractal_noise(x / 70.0, y / 70.0, 5, seed);
            const double turb = fractal_noise(x / 110.0, y / 110.0, 5, seed + 9);
            const double v = std::fabs(std::sin(x * 0.03 + y * 0.045 + turb * 9.0));
            const double vein = std::pow(1.0 - v, 18.0);
            const double turb2 = fractal_noise(x / 60.0, y / 60.0, 4, seed + 19);
            const double v2 = std::fabs(std::sin(x * 0.05 - y * 0.02 + turb2 * 8.0));
            const double fine = std::pow(1.0 - v2, 40.0);
            // The light falls from the top left, as on every surface of the game.
            const double lit =
                0.5 - 0.5 * (double(x - r.x0) / (r.x1 - r.x0 + 1) + double(y - r.y0) / (r.y1 - r.y0 + 1));
            double quiet = 0;
            if (calm.x1 >= calm.x0) {
                const int dx = std::max({calm.x0 - x, 0, x - calm.x1}), dy = std::max({calm.y0 - y, 0, y - calm.y1});
                quiet = std::clamp(1.0 - std::hypot(dx, dy) / FADE_PX, 0.0, 1.0);
            }
            double t = light + 0.14 * lit + 0.2 * (cloud - 0.5) - (1.0 - quiet) * veins * (0.45 * vein + 0.25 * fine);
            c.set(x, y, ramp.grain(t, x, y));
        }
}

void paint_parchment(Canvas& c, Rect r, Rect calm, uint32_t seed)
{
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) {
            const bool quiet = x >= calm.x0 && x <= calm.x1 && y >= calm.y0 && y <= calm.y1;
            const double cloud = fractal_noise(x / 45.0, y / 45.0, 4, seed);
            const double fibre = fractal_noise(x / 12.0, y / 2.0, 2, seed + 5);
            // Distance to the sheet's edge: old parchment darkens there.
            const int edge = std::min({x - r.x0, r.x1 - x, y - r.y0, r.y1 - y});
            const double burn = edge < 12 ? (12 - edge) / 12.0 : 0.0;
            const double lit =
                0.5 - 0.5 * (double(x - r.x0) / (r.x1 - r.x0 + 1) + double(y - r.y0) / (r.y1 - r.y0 + 1));
            // Where the texts stand the paper keeps to a narrow band of tones,
            // so that every letter reads on it pixel by pixel: the light fill
            // and the dark initials alike stand 3 : 1 from each tone.
            double t = quiet ? 0.48 + 0.04 * lit + 0.04 * (cloud - 0.5) + 0.02 * (fibre - 0.5)
                             : 0.5 + 0.1 * lit + 0.2 * (cloud - 0.5) + 0.08 * (fibre - 0.5);
            t -= 0.45 * burn * burn * (0.6 + 0.4 * cloud);
            c.set(x, y, PARCHMENT.grain(t, x, y));
        }
}

void paint_night(Canvas& c, Rect r, uint32_t seed)
{
    // The distance between first and last row, so fy reaches exactly 1 at the bottom; at least 1,
    // so that a single row does not divide by zero.
    const int h = std::max(1, r.y1 - r.y0);
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) {
            const double fy = double(y - r.y0) / h;
            const double haze = fractal_noise(x / 70.0, y / 40.0, 5, seed);
            double t = 0.08 + 0.55 * fy * fy + 0.18 * (haze - 0.5);
            uint8_t colour = NIGHT.pick(t, x, y);
            // Violet haze where the clouds gather.
            if (haze > 0.6)
                colour = VIOLET.pick((haze - 0.6) * 1.6 + 0.1 * fy, x, y);
            // One hash decides both kinds of small star, in adjoining bands of its value. It is
            // tested after the haze, so stars shine through the violet.
            const double s = pixel_hash(x, y, seed + 77);
            if (s < 0.0025)
                colour = static_cast<uint8_t>(NIGHT.first + NIGHT.count - 1);
            else if (s < 0.0032)
                colour = static_cast<uint8_t>(GLOW.first + GLOW.count - 1);
            c.set(x, y, colour);
        }
    // A few bright stars with a cross of light.
    for (int i = 0; i < 9; ++i) {
        // Positions depend only on i and the seed, so the same sky comes back each time. The
        // factor 0.7 keeps star centres out of the lowest part, where the sky is brightest.
        const int sx = r.x0 + static_cast<int>(pixel_hash(i, 1, seed) * (r.x1 - r.x0));
        const int sy = r.y0 + static_cast<int>(pixel_hash(i, 2, seed) * (r.y1 - r.y0) * 0.7);
        const uint8_t bright = static_cast<uint8_t>(GLOW.first + GLOW.count - 1);
        // Needs a GLOW ramp of at least five entries, or the index would fall before its start.
        const uint8_t dim = static_cast<uint8_t>(GLOW.first + GLOW.count - 5);
        c.set(sx, sy, bright);
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
            c.set(sx + dx, sy + dy, dim);
    }
}

void paint_moulding(Canvas& c, Rect r, int width_px, const Ramp& ramp)
{
    // Draws nested frames one pixel thick, from the outside in. Each is shorter by i at both ends,
    // which mitres the corners; the corner pixels themselves take the shade of the vertical sides,
    // drawn second.
    for (int i = 0; i < width_px; ++i) {
        // Profile of the moulding across its width: a rounded bead.
        const double u = (i + 0.5) / width_px;
        // Falls from near 0.95 at the outer edge to near 0.05 at the inner one, for the top and
        // left sides. The bottom and right sides use `shaded`, which is darkest around the middle
        // of the width.
        const double lit = 0.5 + 0.45 * std::cos(u * PI);
        const double shaded = 0.5 - 0.35 * std::sin(u * PI) * 0.8 - 0.1;
        for (int x = r.x0 + i; x <= r.x1 - i; ++x) {
            c.set(x, r.y0 + i, ramp.pick(lit, x, r.y0 + i));
            c.set(x, r.y1 - i, ramp.pick(shaded + 0.25 * (1 - u), x, r.y1 - i));
        }
        for (int y = r.y0 + i; y <= r.y1 - i; ++y) {
            c.set(r.x0 + i, y, ramp.pick(lit - 0.05, r.x0 + i, y));
            c.set(r.x1 - i, y, ramp.pick(shaded + 0.2 * (1 - u), r.x1 - i, y));
        }
    }
    // Both outlines overwrite the first and last frames drawn above, so they must come after the
    // loop.
    c.frame_rect(r.x0, r.y0, r.x1, r.y1, ramp.at(0));
    c.frame_rect(r.x0 + width_px - 1, r.y0 + width_px - 1, r.x1 - width_px + 1, r.y1 - width_px + 1, ramp.at(1));
}

void paint_roller(Canvas& c, Rect r, const Ramp& ramp, uint32_t seed)
{
    const double h = r.y1 - r.y0 + 1;
    for (int y = r.y0; y <= r.y1; ++y) {
        const double u = (y - r.y0 + 0.5) / h;  // 0 top .. 1 bottom
        // u is taken at pixel centres and stays strictly between 0 and 1, so the sine is positive
        // and the fractional power is defined. The last term pushes the bright part above the
        // middle: the tone is about 0.73 at u = 0.5 and drops below 0 near the bottom.
        const double shade = 0.15 + 0.8 * std::pow(std::sin(u * PI), 0.7) - 0.45 * u;
        for (int x = r.x0; x <= r.x1; ++x) {
            const double grain = 0.06 * (fractal_noise(x / 3.0, y / 20.0, 2, seed) - 0.5);
            // The extra 0.15 makes a glint about 0.3 of the way down; on a roller 40 pixels high
            // it covers the rows at offsets 9 to 14.
            c.set(x, y, ramp.pick(shade + grain + (std::fabs(u - 0.3) < 0.08 ? 0.15 : 0), x, y));
        }
    }
}

void paint_ball(Canvas& c, double cx, double cy, double radius, const Ramp& ramp)
{
    for (int y = static_cast<int>(cy - radius - 1); y <= cy + radius + 1; ++y)
        for (int x = static_cast<int>(cx - radius - 1); x <= cx + radius + 1; ++x) {
            const double dx = (x + 0.5 - cx) / radius, dy = (y + 0.5 - cy) / radius;
            const double d2 = dx * dx + dy * dy;
            if (d2 > 1)
                continue;
            const double nz = std::sqrt(1 - d2);
            // nz is the height of a unit sphere here, and the bracket is its normal times a light
            // direction of nearly unit length. The centre gets about 0.72; the lower right rim
            // would go negative, hence the clamp.
            const double lit = std::clamp(0.25 + 0.75 * (-0.5 * dx - 0.6 * dy + 0.62 * nz), 0.0, 1.0);
            c.set(x, y, ramp.pick(lit, x, y));
        }
}

void paint_leaf(Canvas& c, double x0, double y0, double x1, double y1, double width)
{
    const double len = std::hypot(x1 - x0, y1 - y0);
    const double ux = (x1 - x0) / len, uy = (y1 - y0) / len;
    const int minx = static_cast<int>(std::min(x0, x1) - width - 1),
              maxx = static_cast<int>(std::max(x0, x1) + width + 1);
    const int miny = static_cast<int>(std::min(y0, y1) - width - 1),
              maxy = static_cast<int>(std::max(y0, y1) + width + 1);
    for (int y = miny; y <= maxy; ++y)
        for (int x = minx; x <= maxx; ++x) {
            const double px = x + 0.5 - x0, py = y + 0.5 - y0;
            const double along = (px * ux + py * uy) / len;
            const double across = -px * uy + py * ux;
            if (along < 0 || along > 1)
                continue;
            const double half = width * std::sin(along * PI) * (1.0 - 0.3 * along);
            if (std::fabs(across) > half)
                continue;
            double t = across < 0 ? 0.75 : 0.45;
            if (std::fabs(across) < 0.6)
                t = 0.25;  // the midrib
            t -= 0.25 * std::fabs(across) / std::max(half, 0.5) * (across < 0 ? 0.5 : 1.0);
            c.set(x, y, LEAF.pick(t + 0.1 * (1 - along), x, y));
        }
}

void paint_stem(Canvas& c, double x0, double y0, double x1, double y1, double bend)
{
    // About two samples per pixel of straight length, so that the line has no gaps; the 1 added
    // keeps the divisor above zero when both ends coincide.
    const int steps = static_cast<int>(std::hypot(x1 - x0, y1 - y0) * 2) + 1;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        // The bend moves x only and vanishes at both ends, so the stem still meets what is
        // attached there.
        const double x = x0 + (x1 - x0) * t + bend * std::sin(t * PI);
        const double y = y0 + (y1 - y0) * t;
        c.set(static_cast<int>(x), static_cast<int>(y), LEAF.at(4));
        c.set(static_cast<int>(x) + 1, static_cast<int>(y), LEAF.at(2));
    }
}

void paint_rose(Canvas& c, double cx, double cy, double radius)
{
    // Rings of cupped petals, each a small lit dome, darker outside; then a
    // tight bud whose spiral edge is drawn dark.
    auto petal = [&](double px, double py, double pr, double light) {
        for (int y = static_cast<int>(py - pr - 1); y <= py + pr + 1; ++y)
            for (int x = static_cast<int>(px - pr - 1); x <= px + pr + 1; ++x) {
                const double dx = (x + 0.5 - px) / pr, dy = (y + 0.5 - py) / pr;
                const double d2 = dx * dx + dy * dy;
                if (d2 > 1)
                    continue;
                const double t =
                    light * (0.45 + 0.5 * std::sqrt(1 - d2) - 0.3 * (dx + dy) * 0.5) - (d2 > 0.75 ? 0.18 : 0.0);
                c.set(x, y, CRIMSON.pick(t, x, y));
            }
    };
    for (int k = 0; k < 6; ++k) {
        const double a = k * PI / 3 + 0.3;
        petal(cx + 0.55 * radius * std::cos(a), cy + 0.55 * radius * std::sin(a), 0.48 * radius, 0.8);
    }
    for (int k = 0; k < 4; ++k) {
        const double a = k * PI / 2 + 1.0;
        petal(cx + 0.3 * radius * std::cos(a), cy + 0.3 * radius * std::sin(a), 0.36 * radius, 0.95);
    }
    petal(cx, cy, 0.3 * radius, 1.1);
    for (double t = 0; t < 2.6 * PI; t += 0.05) {
        const double rr = 0.05 * radius + 0.1 * radius * t / PI;
        c.set(static_cast<int>(cx + rr * std::cos(t)), static_cast<int>(cy + rr * std::sin(t)), CRIMSON.at(1));
    }
}

void paint_daisy(Canvas& c, double cx, double cy, double radius, const Ramp& petals)
{
    constexpr int petal_count = 11;
    for (int y = static_cast<int>(cy - radius - 1); y <= cy + radius + 1; ++y)
        for (int x = static_cast<int>(cx - radius - 1); x <= cx + radius + 1; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double d = std::hypot(dx, dy) / radius;
            const double a = std::atan2(dy, dx);
            // Half the petal count is enough, because the absolute value doubles the number of
            // peaks: 11 around the circle. It is 0 at both ends of atan2's range, so no seam shows
            // on the left.
            const double petal = std::fabs(std::cos(a * petal_count / 2.0));
            if (d < 0.3) {
                c.set(x, y, SUNFLOWER.pick(0.55 - 0.6 * d - 0.1 * (dx + dy) / radius, x, y));
                continue;
            }
            // The outline reaches the full radius along a petal's axis and only 0.45 of it between
            // two petals.
            if (d > 0.45 + 0.55 * petal || d > 1)
                continue;
            c.set(x, y, petals.pick(0.95 - 0.5 * d + 0.2 * petal - 0.15 * (dx + dy) / radius, x, y));
        }
}

void paint_tulip(Canvas& c, double cx, double cy, double size, const Ramp& petals)
{
    for (int y = static_cast<int>(cy - size); y <= cy + size; ++y)
        for (int x = static_cast<int>(cx - size); x <= cx + size; ++x) {
            const double u = (x + 0.5 - cx) / size, v = (y + 0.5 - cy) / size;  // -1..1
            // A cup: round at the bottom, three points at the top.
            const double bottom = u * u + std::max(0.0, v) * std::max(0.0, v);
            // The cosine peaks at u = 0 and at two thirds either side, giving the three points at
            // v = -0.9, with notches at -0.55 between them.
            const double top_edge = -0.55 - 0.35 * std::fabs(std::cos(u * PI * 1.5));
            // Above the centre only u counts in `bottom`, so the sides are straight at about 0.89
            // of size; below it v joins in and rounds the cup.
            if (bottom > 0.8 || v < top_edge)
                continue;
            const double t = 0.75 - 0.45 * (u + 0.3) * (u + 0.3) - 0.2 * v + (std::fabs(u) < 0.12 ? -0.2 : 0);
            c.set(x, y, petals.pick(t, x, y));
        }
}

void vignette(Canvas& c, Rect r, const Ramp& ramp, int border_px, double strength)
{
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) {
            const uint8_t colour = c.get(x, y);
            // Pixels in other colours are left alone, so motifs drawn from another ramp keep their
            // full brightness near the edge.
            if (!in_ramp(ramp, colour))
                continue;
            const int edge = std::min({x - r.x0, r.x1 - x, y - r.y0, r.y1 - y});
            if (edge >= border_px)
                continue;
            // Strongest on the outermost pixels and fading with the square of the distance: with
            // strength 0.6 and a border of 10, k is 0.4 at the edge and 0.85 five pixels in. As it
            // scales the tone already there, a second call darkens further.
            const double k = 1.0 - strength * std::pow(1.0 - double(edge) / border_px, 2.0);
            c.set(x, y, ramp.pick(ramp_pos(ramp, colour) * k, x, y));
        }
}
