// The art of the repository's data/ as the gallery builds it: the sources
// and every screen preview, for the tests of the art's figures and of the
// previews themselves.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/assets/art_previews.h"

struct ArtOfData {
    ArtSources sources;
    std::vector<ScreenPreview> screens;
    std::string error;  // empty when both were built

    ArtOfData()
    {
        const std::string data = std::string(DORVANE_SOURCE_DIR) + "/data";
        if (load_art_sources(data, sources, error))
            build_screen_previews(data, sources, screens, error);
    }
    const ScreenPreview* screen(const std::string& name) const
    {
        for (const ScreenPreview& s : screens)
            if (s.name == name)
                return &s;
        return nullptr;
    }
};
