// How the frame's rows and columns reach the picture's (pc/window/video.cpp):
// for each shown pixel along one axis, the frame pixels it is made of.
#pragma once

#include <cstdint>

#include "pc/host.h"

// A shown pixel is `first` blended towards `second` by weight / 256 (weight
// 0: `first` alone, and `second` equals it).
constexpr int SCALE_WEIGHT_ONE = 256;
struct ScaleTap {
    uint16_t first = 0;
    uint16_t second = 0;
    uint16_t weight = 0;
};

// Fills taps[0 .. shown_size) for frame_size frame pixels shown on
// shown_size device pixels (both at least 1).
//   nearest: the frame pixel under the shown pixel's left or top edge.
//   sharp:   the frame pixel repeated k = shown_size / frame_size times (at
//            least once), then that k x image sampled linearly at the shown
//            pixel's centre; only where a sample falls between two repeats
//            of different frame pixels are they blended.
void scale_axis(Scaler scaler, int frame_size, int shown_size, ScaleTap* taps);
