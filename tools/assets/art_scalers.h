// The gallery's look at how a screen reaches the window: the same picture at
// 960 x 720 through each scaler the window offers (pc/window/scale_map.h),
// side by side, sharp on the left, nearest-neighbour on the right.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `screen` holds 320 x 200 palette indices, `rgb8` the palette's 8-bit
// colours; writes the PNG, false with `error` set when it cannot.
bool save_scaler_comparison(const std::string& path, const std::vector<uint8_t>& screen,
                            const std::vector<uint8_t>& rgb8, std::string& error);
