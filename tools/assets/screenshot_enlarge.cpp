// `dorvane-assets enlarge-shot IN.png OUT.png`: a 320 x 200 screen capture
// (the script's `shot`) enlarged to 960 x 720, the shape a VGA monitor gave
// mode 13h and the window's default size, for the software centre's listing.
//
// Columns are tripled; each of the 200 rows becomes 3 or 4 of the 720, the
// way the window's nearest-pixel scaling does it: output row y shows source
// row y * 200 / 720. No pixel is blended, so the stones keep their edges.
#include <cstdio>
#include <string>
#include <vector>

#include "asset_tool.h"
#include "png_io.h"

namespace {

constexpr uint32_t SCREEN_W = 320;
constexpr uint32_t SCREEN_H = 200;
constexpr uint32_t SHOT_W = 960;
constexpr uint32_t SHOT_H = 720;

int run_enlarge_shot(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "enlarge-shot: expected IN OUT\n");
        return 2;
    }
    PngImage screen;
    std::string error;
    if (!read_png(argv[1], screen, error)) {
        std::fprintf(stderr, "enlarge-shot: %s: %s\n", argv[1], error.c_str());
        return 2;
    }
    if (screen.width != SCREEN_W || screen.height != SCREEN_H) {
        std::fprintf(stderr, "enlarge-shot: %s is %ux%u, not a 320x200 screen\n", argv[1], screen.width, screen.height);
        return 2;
    }
    auto rgb_at = [&](uint32_t x, uint32_t y, uint32_t channel) -> uint8_t {
        const size_t at = static_cast<size_t>(y) * SCREEN_W + x;
        if (!screen.indexed)
            return screen.pixels[at * 3 + channel];
        const size_t entry = static_cast<size_t>(screen.pixels[at]) * 3 + channel;
        return entry < screen.palette.size() ? screen.palette[entry] : 0;
    };
    std::vector<uint8_t> shot(static_cast<size_t>(SHOT_W) * SHOT_H * 3);
    for (uint32_t y = 0; y < SHOT_H; ++y) {
        const uint32_t source_y = y * SCREEN_H / SHOT_H;
        for (uint32_t x = 0; x < SHOT_W; ++x)
            for (uint32_t channel = 0; channel < 3; ++channel)
                shot[(static_cast<size_t>(y) * SHOT_W + x) * 3 + channel] =
                    rgb_at(x * SCREEN_W / SHOT_W, source_y, channel);
    }
    if (!write_png_rgb(argv[2], SHOT_W, SHOT_H, shot, error)) {
        std::fprintf(stderr, "enlarge-shot: %s: %s\n", argv[2], error.c_str());
        return 2;
    }
    return 0;
}

const AssetCommand enlarge_shot_command{"enlarge-shot", "enlarge-shot IN OUT", run_enlarge_shot};

}  // namespace
