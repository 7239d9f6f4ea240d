// PNG files for the asset tools: 8-bit indexed pictures (pixels are palette
// indices of game_palette, kept exactly as stored) and RGB pictures.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    bool indexed = false;          // true: one index byte a pixel; false: r, g, b bytes
    std::vector<uint8_t> pixels;   // rows top to bottom, no padding
    std::vector<uint8_t> palette;  // indexed only: 8-bit r, g, b per entry
};

// Reads any PNG. Palette images (1-8 bits) come back indexed with their exact
// indices; all others are converted to 8-bit RGB (alpha and 16-bit dropped).
// False, with a one-line reason in `error`, for a missing or damaged file.
bool read_png(const char* path, PngImage& image, std::string& error);

// `palette_rgb8` holds up to 256 entries of 8-bit r, g, b.
bool write_png_indexed(const char* path, uint32_t width, uint32_t height, std::span<const uint8_t> pixels,
                       std::span<const uint8_t> palette_rgb8, std::string& error);
bool write_png_rgb(const char* path, uint32_t width, uint32_t height, std::span<const uint8_t> rgb, std::string& error);

// A 6-bit VGA palette (768 bytes) scaled to 8 bits the way the DAC shows it.
std::vector<uint8_t> vga_palette_to_rgb8(std::span<const uint8_t> palette6);
