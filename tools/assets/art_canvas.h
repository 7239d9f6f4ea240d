// Drawing helpers shared by the art generators: an indexed canvas, colour
// ramps of game_palette picked in small clusters, smooth noise for
// wood, marble and parchment, and one-bit masks for shapes and lettering.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 200;

struct Canvas {
    int width = SCREEN_W;
    int height = SCREEN_H;
    std::vector<uint8_t> pixels;

    explicit Canvas(int w = SCREEN_W, int h = SCREEN_H, uint8_t fill = 0)
        : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill)
    {}
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint8_t get(int x, int y) const { return inside(x, y) ? pixels[y * width + x] : 0; }
    void set(int x, int y, uint8_t c)
    {
        if (inside(x, y))
            pixels[y * width + x] = c;
    }
    // Both corners included.
    void fill_rect(int x0, int y0, int x1, int y1, uint8_t c);
    void frame_rect(int x0, int y0, int x1, int y1, uint8_t c);
    // A raised (or, with `sunken`, recessed) rim `width_px` wide just inside
    // the rectangle: light on the top and left, dark on the bottom and right.
    void bevel_rect(int x0, int y0, int x1, int y1, int width_px, uint8_t light, uint8_t dark, bool sunken = false);
};

// A run of palette entries from dark (first) to light (first + count - 1).
struct Ramp {
    int first;
    int count;
    // t in 0..1 (clamped); between two steps the colours meet in small
    // clusters (a threshold that varies smoothly over a few pixels), so a
    // smooth ramp of light shows neither bands nor a dither grid.
    uint8_t pick(double t, int x, int y) const { return clustered(t, x, y, 4141); }
    // The same with clusters of their own: the grain of stone, wood and
    // paper, which must not line up with the light's clusters.
    uint8_t grain(double t, int x, int y) const { return clustered(t, x, y, 4242); }
    uint8_t clustered(double t, int x, int y, uint32_t seed) const;
    uint8_t at(int step) const;  // clamped to the ramp
};

// Smooth value noise in 0..1, the same for the same seed everywhere.
double value_noise(double x, double y, uint32_t seed);
// Fractal sum of `octaves` noise layers, 0..1.
double fractal_noise(double x, double y, int octaves, uint32_t seed);
// A hash in 0..1 for a single pixel (speckles, grain).
double pixel_hash(int x, int y, uint32_t seed);

// One bit per pixel, row by row.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits;

    Mask() = default;
    Mask(int w, int h) : width(w), height(h), bits(static_cast<size_t>(w) * h, 0) {}
    bool get(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && bits[y * width + x]; }
    void set(int x, int y, bool v = true)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            bits[y * width + x] = v ? 1 : 0;
    }
};

// Doubles a mask, rounding the 45-degree steps of pixel lettering (EPX).
Mask scale2x(const Mask& in);
// Triples a mask the same way (AdvMAME3x).
Mask scale3x(const Mask& in);
// A border of `pad` empty pixels on every side.
Mask pad_mask(const Mask& in, int pad);
// Chamfer distance of every set pixel to the nearest unset one (set pixels
// next to the outside get 1); unset pixels get 0. Units: tenths of a pixel.
std::vector<int> inside_distance(const Mask& m);
// Distance of every unset pixel to the nearest set one, tenths of a pixel.
std::vector<int> outside_distance(const Mask& m);

// Writes `bytes` to `path`; on failure sets `error`.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
bool read_text_file(const std::string& path, std::vector<std::string>& lines, std::string& error);
