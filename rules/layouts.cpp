#include "rules/layouts.h"

#include <string_view>

namespace {

// One line per row, the three layers side by side: bottom, middle, top.
// Column 0 is the first character, '#' marks a place.
using LayoutRows = std::array<std::array<std::string_view, LAYERS>, ROWS>;

constexpr LayoutRows STAGE_0_ROWS = {{
    {"................", "................", "................"},
    {"................", ".######..######.", "................"},
    {"................", ".######..######.", "..####....####.."},
    {"................", ".######..######.", "..####....####.."},
    {"................", ".######..######.", "................"},
    {"................", "................", "................"},
}};

constexpr LayoutRows STAGE_1_ROWS = {{
    {"................", "................", "................"},
    {"..############..", "..############..", "..############.."},
    {"..############..", "..############..", "..############.."},
    {"..############..", "..############..", "................"},
    {"..############..", "................", "................"},
    {"................", "................", "................"},
}};

constexpr LayoutRows STAGE_2_ROWS = {{
    {"..###......###..", "................", "................"},
    {"..###..##..###..", ".......##.......", "................"},
    {"..############..", "...##########...", "....########...."},
    {"..############..", "...##########...", "....########...."},
    {"..###..##..###..", ".......##.......", "................"},
    {"..###......###..", "................", "................"},
}};

// The two top rows are staggered by one column, so no two top stones lie side by side.
constexpr LayoutRows STAGE_3_ROWS = {{
    {"#......##......#", "................", "................"},
    {".......##.......", ".......##.......", "................"},
    {"################", "..############..", "...#.#.#.#.#.#.."},
    {"################", "..############..", "..#.#.#.#.#.#..."},
    {".......##.......", ".......##.......", "................"},
    {"#......##......#", "................", "................"},
}};

constexpr LayoutRows STAGE_4_ROWS = {{
    {"................", "###..........###", "................"},
    {"................", "################", "................"},
    {"................", "...##########...", "................"},
    {"................", "...##########...", "................"},
    {"................", "################", "................"},
    {"................", "###..........###", "................"},
}};

constexpr std::array<LayerMask, LAYERS> masks_from_rows(const LayoutRows& rows)
{
    std::array<LayerMask, LAYERS> masks{};
    for (int layer = 0; layer < LAYERS; ++layer)
        for (int row = 0; row < ROWS; ++row)
            for (int column = 0; column < COLUMNS; ++column)
                masks[layer][row * COLUMNS + column] = rows[row][layer][column] == '#' ? MASK_PLACE : 0;
    return masks;
}

constexpr int places(const LayerMask& mask)
{
    int count = 0;
    for (uint8_t place : mask)
        count += place != 0;
    return count;
}

constexpr bool rows_well_formed(const LayoutRows& rows)
{
    for (const auto& row : rows)
        for (std::string_view text : row) {
            // masks_from_rows reads exactly 16 characters and would drop the rest of a longer row
            // unnoticed. A row left out of a drawing is an empty view and fails here as well.
            if (text.size() != COLUMNS)
                return false;
            for (char c : text)
                if (c != '#' && c != '.')
                    return false;
        }
    return true;
}

constexpr std::array<Layout, STAGES> STAGE_LAYOUTS = {{
    //  masks                         stones code  Game A      Game B      mouse  no mouse
    {masks_from_rows(STAGE_0_ROWS), 64, 65, {{{0, 0, 0}, {0, 0, 0}}}, 200, 200},
    {masks_from_rows(STAGE_1_ROWS), 108, 29, {{{0, 6, 10}, {0, 6, 8}}}, 180, 180},
    {masks_from_rows(STAGE_2_ROWS), 92, 65, {{{10, 6, 8}, {8, 4, 6}}}, 160, 160},
    {masks_from_rows(STAGE_3_ROWS), 84, 65, {{{14, 10, 2}, {10, 8, 2}}}, 120, 140},
    {masks_from_rows(STAGE_4_ROWS), 64, 39, {{{0, 10, 0}, {0, 10, 0}}}, 150, 150},
}};

// The row strings must describe exactly the stone counts of the table, with
// an even number of places in every layer so that every place gets a partner.
constexpr bool layouts_consistent()
{
    for (const LayoutRows* rows : {&STAGE_0_ROWS, &STAGE_1_ROWS, &STAGE_2_ROWS, &STAGE_3_ROWS, &STAGE_4_ROWS})
        if (!rows_well_formed(*rows))
            return false;
    for (const Layout& layout : STAGE_LAYOUTS) {
        int stones = 0;
        for (const LayerMask& mask : layout.masks) {
            if (places(mask) % 2 != 0)
                return false;
            stones += places(mask);
        }
        if (stones != layout.stones)
            return false;
    }
    return true;
}
static_assert(layouts_consistent());

}  // namespace

const Layout& stage_layout(int16_t stage)
{
    return STAGE_LAYOUTS[stage];
}

int16_t stage_time_s(int16_t stage, bool mouse_present)
{
    const Layout& layout = STAGE_LAYOUTS[stage];
    // The mouse matters only in stage 3: 120 seconds with it, 140 without.
    return mouse_present ? layout.time_with_mouse_s : layout.time_without_mouse_s;
}
