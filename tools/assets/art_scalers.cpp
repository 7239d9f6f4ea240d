// Each picture as the window draws it: the scaler's taps across and down,
// each shown pixel the weighted sum of its frame pixels in 8-bit steps.
#include "art_scalers.h"

#include <array>

#include "art_canvas.h"
#include "pc/window/scale_map.h"
#include "png_io.h"

namespace {

constexpr int SHOWN_W = 960;
constexpr int SHOWN_H = 720;
constexpr int GAP = 16;

uint8_t blend(uint8_t first, uint8_t second, int weight)
{
    return static_cast<uint8_t>((first * (SCALE_WEIGHT_ONE - weight) + second * weight + SCALE_WEIGHT_ONE / 2) >> 8);
}

// The screen through one scaler into the sheet at x0 (3 bytes a pixel).
void draw_scaled(const std::vector<uint8_t>& screen, const std::vector<uint8_t>& rgb8, Scaler scaler,
                 std::vector<uint8_t>& sheet, int sheet_w, int x0)
{
    std::array<ScaleTap, SHOWN_W> columns{};
    std::array<ScaleTap, SHOWN_H> rows{};
    scale_axis(scaler, SCREEN_W, SHOWN_W, columns.data());
    scale_axis(scaler, SCREEN_H, SHOWN_H, rows.data());
    const auto channel = [&](int y, int x, int c) {
        return rgb8[screen[static_cast<size_t>(y) * SCREEN_W + x] * 3 + c];
    };
    for (int j = 0; j < SHOWN_H; ++j)
        for (int i = 0; i < SHOWN_W; ++i)
            for (int c = 0; c < 3; ++c) {
                const ScaleTap& across = columns[i];
                const auto row_of = [&](int y) {
                    return blend(channel(y, across.first, c), channel(y, across.second, c), across.weight);
                };
                sheet[(static_cast<size_t>(j) * sheet_w + x0 + i) * 3 + c] =
                    blend(row_of(rows[j].first), row_of(rows[j].second), rows[j].weight);
            }
}

}  // namespace

bool save_scaler_comparison(const std::string& path, const std::vector<uint8_t>& screen,
                            const std::vector<uint8_t>& rgb8, std::string& error)
{
    const int w = 2 * SHOWN_W + GAP;
    std::vector<uint8_t> sheet(static_cast<size_t>(w) * SHOWN_H * 3, 0);
    draw_scaled(screen, rgb8, Scaler::sharp, sheet, w, 0);
    draw_scaled(screen, rgb8, Scaler::nearest, sheet, w, SHOWN_W + GAP);
    return write_png_rgb(path.c_str(), w, SHOWN_H, sheet, error);
}
