// Screenshots: the frame buffer as it is now, through the DAC, as a 320 x 200
// PNG (libpng). The same bytes come out of either backend, so tests compare
// shots. The web build has its own encoder (pc/browser/screenshot.cpp); both
// are saved by screenshot_file.cpp.
#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include "pc/backend.h"
#include "pc/dac_colour.h"
#include "pc/pc.h"

namespace {

constexpr uint32_t SCREEN_W = 320;
constexpr uint32_t SCREEN_H = 200;

constexpr uint32_t RGB_BYTES = SCREEN_W * SCREEN_H * 3;
std::array<uint8_t, RGB_BYTES> rgb_pixels;

// 4:3 from 320 x 200 in whole pixels: 5 across, 6 down.
constexpr uint32_t WIDE_X = 5;
constexpr uint32_t WIDE_Y = 6;
std::array<uint8_t, SCREEN_W * WIDE_X * 3> wide_row;

// The frame through the DAC into rgb_pixels; false without a frame.
bool take_rgb()
{
    const uint8_t* frame = pc_frame_buffer();
    const uint8_t* dac = machine_dac_rgb6();
    if (!frame || !dac)
        return false;
    for (uint32_t i = 0; i < SCREEN_W * SCREEN_H; ++i) {
        const uint8_t* entry = dac + frame[i] * 3;
        rgb_pixels[i * 3 + 0] = dac_widen_6_to_8(entry[0]);
        rgb_pixels[i * 3 + 1] = dac_widen_6_to_8(entry[1]);
        rgb_pixels[i * 3 + 2] = dac_widen_6_to_8(entry[2]);
    }
    return true;
}

// libpng reports a failure by a jump back into the writer.
[[noreturn]] void png_failed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

}  // namespace

bool host_write_screenshot(std::FILE* out)
{
    if (!out || !take_rgb())
        return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = SCREEN_W;
    image.height = SCREEN_H;
    image.format = PNG_FORMAT_RGB;
    const int written = png_image_write_to_stdio(&image, out, 0, rgb_pixels.data(), SCREEN_W * 3, nullptr);
    png_image_free(&image);
    return written != 0;
}

// Written a row at a time: the 1600 x 1200 picture is never held whole.
bool host_write_screenshot_4x3(std::FILE* out)
{
    if (!out || !take_rgb())
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, SCREEN_W * WIDE_X, SCREEN_H * WIDE_Y, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < SCREEN_H; ++y) {
        const uint8_t* source = rgb_pixels.data() + y * SCREEN_W * 3;
        for (uint32_t x = 0; x < SCREEN_W * WIDE_X; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                wide_row[x * 3 + c] = source[(x / WIDE_X) * 3 + c];
        for (uint32_t repeat = 0; repeat < WIDE_Y; ++repeat)
            png_write_row(png, wide_row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
