#include "art_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

// The bounds are cut to the canvas first because the pixels are written without the check in
// `set`. With x0 above x1 or y0 above y1 nothing is drawn.
void Canvas::fill_rect(int x0, int y0, int x1, int y1, uint8_t c)
{
    for (int y = std::max(0, y0); y <= std::min(height - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(width - 1, x1); ++x)
            pixels[y * width + x] = c;
}

void Canvas::frame_rect(int x0, int y0, int x1, int y1, uint8_t c)
{
    for (int x = x0; x <= x1; ++x) {
        set(x, y0, c);
        set(x, y1, c);
    }
    for (int y = y0; y <= y1; ++y) {
        set(x0, y, c);
        set(x1, y, c);
    }
}

void Canvas::bevel_rect(int x0, int y0, int x1, int y1, int width_px, uint8_t light, uint8_t dark, bool sunken)
{
    const uint8_t top = sunken ? dark : light;
    const uint8_t bottom = sunken ? light : dark;
    for (int i = 0; i < width_px; ++i) {
        for (int x = x0 + i; x <= x1 - i; ++x) {
            set(x, y0 + i, top);
            set(x, y1 - i, bottom);
        }
        for (int y = y0 + i; y <= y1 - i; ++y) {
            set(x0 + i, y, top);
            set(x1 - i, y, bottom);
        }
        // The corner where top-left light meets bottom-right shade.
        set(x1 - i, y0 + i, bottom);
        set(x0 + i, y1 - i, bottom);
    }
}

namespace {

uint32_t hash3(int x, int y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
}  // namespace

namespace {

// Where a colour lies between two steps of a ramp, the step is chosen by a
// threshold that varies smoothly over 2 to 4 pixels: the two colours meet
// in small clusters with ragged edges, as a pixel artist places them, not
// in a regular dither pattern or in per-pixel noise.
double cluster_threshold(int x, int y, uint32_t seed)
{
    // The finer second layer has its own seed and roughens the edges of the first. Blended noise
    // gathers around 0.5, so the factor 1.3 spreads it: n = 0.7 gives 0.76, and n = 0.9 gives
    // 1.02, cut to 0.95.
    const double n = 0.65 * value_noise(x / 2.3, y / 2.3, seed) + 0.35 * value_noise(x / 1.3, y / 1.3, seed + 7);
    return std::clamp(0.5 + 1.3 * (n - 0.5), 0.05, 0.95);
}

}  // namespace

uint8_t Ramp::clustered(double t, int x, int y, uint32_t seed) const
{
    t = std::clamp(t, 0.0, 1.0);
    // With 8 steps, t = 0.5 gives pos 3.5: step 3, or step 4 where the threshold is below 0.5. At
    // t = 1 the fraction is 0, which cannot exceed a threshold of at least 0.05, so the last step
    // holds.
    const double pos = t * (count - 1);
    int base = static_cast<int>(std::floor(pos));
    if (pos - base > cluster_threshold(x, y, seed))
        ++base;
    return at(base);
}

uint8_t Ramp::at(int step) const
{
    // `count` must be at least 1, or the clamp's bounds would be reversed.
    return static_cast<uint8_t>(first + std::clamp(step, 0, count - 1));
}

double pixel_hash(int x, int y, uint32_t seed)
{
    return (hash3(x, y, seed) & 0xFFFFFF) / double(0xFFFFFF);
}

double value_noise(double x, double y, uint32_t seed)
{
    // Rounding down, not towards zero, keeps the fractions in 0..1 left of the origin: x = -0.3
    // lies in cell -1 at 0.7.
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    const double fx = x - xi, fy = y - yi;
    // These curves are level at both ends of a cell, so neighbouring cells join without a visible
    // crease.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = pixel_hash(xi, yi, seed), b = pixel_hash(xi + 1, yi, seed);
    const double c = pixel_hash(xi, yi + 1, seed), d = pixel_hash(xi + 1, yi + 1, seed);
    return (a * (1 - sx) + b * sx) * (1 - sy) + (c * (1 - sx) + d * sx) * sy;
}

double fractal_noise(double x, double y, int octaves, uint32_t seed)
{
    double sum = 0, weight = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
        // A separate seed for each octave keeps the layers from repeating one another; at the
        // origin they would otherwise all have the same value.
        sum += weight * value_noise(x, y, seed + 101u * i);
        total += weight;
        weight *= 0.5;
        x *= 2;
        y *= 2;
    }
    // Dividing by the weights used (1.75 for three octaves) brings the sum back to 0..1. `octaves`
    // must be at least 1, since without a layer this is 0 / 0.
    return sum / total;
}

Mask scale2x(const Mask& in)
{
    Mask out(in.width * 2, in.height * 2);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const bool p = in.get(x, y);
            const bool a = in.get(x, y - 1), b = in.get(x + 1, y), c = in.get(x - 1, y), d = in.get(x, y + 1);
            bool e0 = p, e1 = p, e2 = p, e3 = p;
            if (c == a && c != d && a != b)
                e0 = a;
            if (a == b && a != c && b != d)
                e1 = b;
            if (d == c && d != b && c != a)
                e2 = c;
            if (b == d && b != a && d != c)
                e3 = d;
            out.set(2 * x, 2 * y, e0);
            out.set(2 * x + 1, 2 * y, e1);
            out.set(2 * x, 2 * y + 1, e2);
            out.set(2 * x + 1, 2 * y + 1, e3);
        }
    return out;
}

Mask scale3x(const Mask& in)
{
    Mask out(in.width * 3, in.height * 3);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            // Neighbours:  a b c / d e f / g h i
            const bool a = in.get(x - 1, y - 1), b = in.get(x, y - 1), c = in.get(x + 1, y - 1);
            const bool d = in.get(x - 1, y), e = in.get(x, y), f = in.get(x + 1, y);
            const bool g = in.get(x - 1, y + 1), h = in.get(x, y + 1), i = in.get(x + 1, y + 1);
            bool o[9] = {e, e, e, e, e, e, e, e, e};
            // Opposite neighbours must differ in both directions, so straight edges and lone
            // pixels stay plain blocks. Corner cells then follow two agreeing neighbours; an edge
            // cell also needs a diagonal pixel that differs from `e`, which carries shallow slopes
            // on. The centre keeps `e`.
            if (b != h && d != f) {
                o[0] = d == b ? d : e;
                o[1] = (d == b && e != c) || (b == f && e != a) ? b : e;
                o[2] = b == f ? f : e;
                o[3] = (d == b && e != g) || (d == h && e != a) ? d : e;
                o[5] = (b == f && e != i) || (h == f && e != c) ? f : e;
                o[6] = d == h ? d : e;
                o[7] = (d == h && e != i) || (h == f && e != g) ? h : e;
                o[8] = h == f ? f : e;
            }
            for (int k = 0; k < 9; ++k)
                out.set(3 * x + k % 3, 3 * y + k / 3, o[k]);
        }
    return out;
}

Mask pad_mask(const Mask& in, int pad)
{
    // The content moves by `pad` in both directions, so whoever places the result must subtract it
    // again, as `draw_bevel_mask` does.
    Mask out(in.width + 2 * pad, in.height + 2 * pad);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            out.set(x + pad, y + pad, in.get(x, y));
    return out;
}

namespace {
// Two-pass chamfer distance (10 straight, 14 diagonal) from the pixels where
// `seed_of` is true.
std::vector<int> chamfer(const Mask& m, bool inside)
{
    const int w = m.width, h = m.height;
    constexpr int far = 1 << 20;
    std::vector<int> d(static_cast<size_t>(w) * h);
    // Distances grow from the pixels whose value differs from `inside`; they start at 0. If there
    // are none within or around the mask, the others stay at `far`, which is small enough to add a
    // step to without overflow.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            d[y * w + x] = (m.get(x, y) == inside) ? far : 0;
    // Beyond the edge lies unset ground: a source for inside distances, so a shape touching the
    // border ends there, but no source for outside ones.
    auto at = [&](int x, int y) { return (x < 0 || y < 0 || x >= w || y >= h) ? (inside ? 0 : far) : d[y * w + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int& v = d[y * w + x];
            if (!v)
                continue;
            // This pass carries distances right and down, the next one left and up. In a single
            // row with its third of five pixels set, the outside distances are far, far, 0, 10, 20
            // here and 20, 10, 0, 10, 20 afterwards.
            v = std::min({v, at(x - 1, y) + 10, at(x, y - 1) + 10, at(x - 1, y - 1) + 14, at(x + 1, y - 1) + 14});
        }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            int& v = d[y * w + x];
            if (!v)
                continue;
            v = std::min({v, at(x + 1, y) + 10, at(x, y + 1) + 10, at(x + 1, y + 1) + 14, at(x - 1, y + 1) + 14});
        }
    return d;
}
}  // namespace

std::vector<int> inside_distance(const Mask& m)
{
    return chamfer(m, true);
}
std::vector<int> outside_distance(const Mask& m)
{
    return chamfer(m, false);
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // The close comes first in the test so that the file is closed even after a short write. Its
    // result counts too, because buffered bytes may fail to reach the disk until then.
    if (std::fclose(out) != 0 || !ok) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool read_text_file(const std::string& path, std::vector<std::string>& lines, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    // Cleared after the file has opened, so a failed open leaves the caller's lines as they were.
    lines.clear();
    for (std::string line; std::getline(in, line);) {
        // Files with CR LF line ends give the same lines as those with LF. Empty lines are kept,
        // so index + 1 is the line number in the file.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return true;
}
