// The figures by which the art is reviewed: contrasts (WCAG 2 relative
// luminance of the DAC colours widened to 8 bits, as the window shows them),
// luminances, shares and pixel counts, measured on the screen previews
// (art_previews.h). The gallery prints them; the tests hold the targets.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "art_previews.h"

// WCAG relative luminance (0 black .. 1 white) of palette entry i.
double wcag_luminance(const PaletteBlock& palette, int i);
// (lighter + 0.05) / (darker + 0.05), at least 1.
double contrast_ratio(double luminance_a, double luminance_b);

struct ArtFigure {
    std::string key;   // stable name, e.g. "parchment.out_of_time.fill"
    std::string what;  // one line for a person
    double value = 0;
    double target = 0;  // 0: no target, shown for information
};

std::vector<ArtFigure> review_art(const ArtSources& sources, const std::vector<ScreenPreview>& screens);
// The figure of `key`; NaN when there is none.
double figure(const std::vector<ArtFigure>& figures, const std::string& key);
void print_figures(std::FILE* out, const std::vector<ArtFigure>& figures);
