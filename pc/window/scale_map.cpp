// The scaling of one axis of the picture, in integers so that the picture
// is the same under every renderer and on every machine.
//
// Sharp: a shown pixel j's centre lies at (j + 1/2) * P / shown - 1/2 in the
// whole-multiple image of P = k * frame pixels; counted in steps of
// 1 / (2 * shown) that is (2j + 1) * P - shown. Its two neighbours there are
// the same frame pixel unless the centre falls in the last repeat of one.
// Linear filtering alone (k = 1) gives every frame row a share that swings
// with where it falls; with k repeats first, the swing is confined to the
// seams, so at 3 x every row gets 3.5 to 3.7 shown rows' worth instead of
// nearest's 3 or 4.
#include "pc/window/scale_map.h"

#include <algorithm>

void scale_axis(Scaler scaler, int frame_size, int shown_size, ScaleTap* taps)
{
    if (scaler == Scaler::nearest) {
        for (int j = 0; j < shown_size; ++j) {
            const auto pixel = static_cast<uint16_t>(static_cast<int64_t>(j) * frame_size / shown_size);
            taps[j] = {pixel, pixel, 0};
        }
        return;
    }
    const int64_t repeat = std::max(1, shown_size / frame_size);
    const int64_t whole_size = repeat * frame_size;
    const int64_t step = 2 * static_cast<int64_t>(shown_size);
    for (int j = 0; j < shown_size; ++j) {
        const int64_t at = (2 * static_cast<int64_t>(j) + 1) * whole_size - shown_size;
        int64_t below = at >= 0 ? at / step : -1;
        int64_t fraction = at - below * step;
        if (below < 0) {
            below = 0;
            fraction = 0;
        }
        const int64_t above = std::min(below + 1, whole_size - 1);
        const auto first = static_cast<uint16_t>(below / repeat);
        const auto second = static_cast<uint16_t>(above / repeat);
        const auto weight = static_cast<uint16_t>((fraction * SCALE_WEIGHT_ONE + step / 2) / step);
        if (first == second || weight == 0)
            taps[j] = {first, first, 0};
        else if (weight == SCALE_WEIGHT_ONE)
            taps[j] = {second, second, 0};
        else
            taps[j] = {first, second, weight};
    }
}
