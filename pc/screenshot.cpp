// Screenshots: the frame buffer as it is now, through the DAC, as a 320 x 200
// PNG (libpng). The same bytes come out of either backend, so tests compare
// shots. The web build has its own encoder (pc/browser/screenshot.cpp); both
// are saved by screenshot_file.cpp.
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>

#include "pc/backend.h"
#include "pc/dac_colour.h"
#include "pc/pc.h"

namespace {

constexpr uint32_t SCREEN_W = 320;
constexpr uint32_t SCREEN_H = 200;

std::array<uint8_t, SCREEN_W * SCREEN_H * 3> rgb_pixels;

}  // namespace

bool host_write_screenshot(std::FILE* out)
{
    const uint8_t* frame = pc_frame_buffer();
    const uint8_t* dac = machine_dac_rgb6();
    if (!out || !frame || !dac)
        return false;
    for (uint32_t i = 0; i < SCREEN_W * SCREEN_H; ++i) {
        const uint8_t* entry = dac + frame[i] * 3;
        rgb_pixels[i * 3 + 0] = dac_widen_6_to_8(entry[0]);
        rgb_pixels[i * 3 + 1] = dac_widen_6_to_8(entry[1]);
        rgb_pixels[i * 3 + 2] = dac_widen_6_to_8(entry[2]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = SCREEN_W;
    image.height = SCREEN_H;
    image.format = PNG_FORMAT_RGB;
    const int written = png_image_write_to_stdio(&image, out, 0, rgb_pixels.data(), SCREEN_W * 3, nullptr);
    png_image_free(&image);
    return written != 0;
}
