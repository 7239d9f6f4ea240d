// `dorvane-assets palette SRC OUT`: compiles the palette source into
// PALETTE_BLOCK (game_palette, then shade_table).
#include "art_palette.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "asset_tool.h"

namespace {

// A shadow keeps a bit more than half of the light: dark enough to read as a
// shadow on the floor and the frame, light enough to keep the colour's hue.
constexpr int SHADE_PERCENT = 55;

// Components are int, not bytes, so that differences can go negative and products don't wrap.
struct Rgb {
    int r, g, b;
};

// The index is not checked here, so callers must pass 0 to 255; colour i takes the three bytes
// from 3 * i.
Rgb entry(const PaletteBlock& block, int i)
{
    return {block[3 * i], block[3 * i + 1], block[3 * i + 2]};
}

// False means either that no number could be read or that it lies outside 0..63. In the second
// case the number has already been consumed.
bool parse_component(std::istringstream& in, int& value)
{
    return static_cast<bool>(in >> value) && value >= 0 && value <= DAC_MAX;
}

bool parse_index(std::istringstream& in, int& value)
{
    return static_cast<bool>(in >> value) && value >= 0 && value < PALETTE_COLOURS;
}

// The darker colour that stands for colour i in shadow: among all colours
// strictly darker than i, the one nearest to i scaled down, with hue errors
// weighted a little more than brightness errors so a shadow keeps its tint.
int darker_partner(const PaletteBlock& block, int i, const std::array<int, PALETTE_COLOURS>& group)
{
    const Rgb c = entry(block, i);
    const int lum = palette_luminance(block, i);
    // The target is kept in hundredths to avoid division: a component of 40 gives 2200, which is
    // compared with 100 times each candidate's component.
    const int tr = c.r * SHADE_PERCENT, tg = c.g * SHADE_PERCENT, tb = c.b * SHADE_PERCENT;
    int best = 0;
    long best_cost = -1;
    for (int j = 0; j < PALETTE_COLOURS; ++j) {
        // Colour 0 is a candidate for every group, so any colour brighter than black finds a
        // partner. The strict comparison also rules out i itself.
        if (palette_luminance(block, j) >= lum || (j != 0 && group[j] != group[i]))
            continue;
        const Rgb d = entry(block, j);
        const long dr = d.r * 100 - tr, dg = d.g * 100 - tg, db = d.b * 100 - tb;
        // A difference is at most 6300, so the sum stays near 357 million and fits a 32-bit long.
        const long cost = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        // On equal cost the lower index wins. If nothing is darker, best stays 0.
        if (best_cost < 0 || cost < best_cost) {
            best_cost = cost;
            best = j;
        }
    }
    return best;
}

}  // namespace

int palette_luminance(const PaletteBlock& block, int i)
{
    const Rgb c = entry(block, i);
    // The weights add up to 1000, so white (63, 63, 63) gives 63000 and integers are enough for
    // exact comparisons.
    return 299 * c.r + 587 * c.g + 114 * c.b;
}

bool load_palette_source(const std::string& path, PaletteBlock& block, std::string& error)
{
    std::ifstream file(path);
    if (!file) {
        error = path + ": cannot open";
        return false;
    }
    block.fill(0);
    std::array<bool, PALETTE_COLOURS> defined{};
    // -1 marks colours without a shade line, since 0 is a valid shade target.
    std::array<int, PALETTE_COLOURS> forced_shade;
    forced_shade.fill(-1);
    // Colours outside every group form group 0 together.
    std::array<int, PALETTE_COLOURS> group{};
    int group_count = 0;
    // Always returns false, so a caller can set the message and leave in one statement.
    auto fail = [&](int line_no, const std::string& what) {
        error = path + ":" + std::to_string(line_no) + ": " + what;
        return false;
    };
    // Refuses a second definition instead of overwriting the first, which catches overlapping
    // ramps and set lines.
    auto define = [&](int i, Rgb c) {
        if (defined[i])
            return false;
        defined[i] = true;
        block[3 * i] = static_cast<uint8_t>(c.r);
        block[3 * i + 1] = static_cast<uint8_t>(c.g);
        block[3 * i + 2] = static_cast<uint8_t>(c.b);
        return true;
    };

    std::string line;
    int line_no = 0;
    while (std::getline(file, line)) {
        ++line_no;
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        if (word == "set") {
            int i;
            Rgb c;
            if (!parse_index(in, i) || !parse_component(in, c.r) || !parse_component(in, c.g) ||
                !parse_component(in, c.b))
                return fail(line_no, "expected: set INDEX R G B (0..255, 0..63)");
            if (!define(i, c))
                return fail(line_no, "colour " + std::to_string(i) + " given twice");
        } else if (word == "ramp") {
            int first, last;
            // Requiring last > first keeps the span at 1 or more, and the interpolation divides by
            // it.
            if (!parse_index(in, first) || !parse_index(in, last) || last <= first)
                return fail(line_no, "expected: ramp FIRST LAST R G B R G B ...");
            std::vector<Rgb> stops;
            Rgb c;
            while (parse_component(in, c.r)) {
                if (!parse_component(in, c.g) || !parse_component(in, c.b))
                    return fail(line_no, "a ramp stop needs three components 0..63");
                stops.push_back(c);
            }
            if (!in.eof() || stops.size() < 2 || stops.size() > static_cast<size_t>(last - first + 1))
                return fail(line_no, "a ramp needs 2 to LAST-FIRST+1 stops of 0..63");
            const int span = last - first;
            const int segments = static_cast<int>(stops.size()) - 1;
            for (int k = 0; k <= span; ++k) {
                // Position along the stops in units of 1/span of a segment.
                const int pos = k * segments;
                // With 3 stops over 5 colours, span is 4 and k = 1 gives pos 2: segment 0,
                // halfway. The last colour has pos 8, and 8 / 4 would name a segment past the end,
                // so it is held to segment 1 with frac 4, which yields the final stop exactly.
                const int seg = pos / span < segments ? pos / span : segments - 1;
                const int frac = pos - seg * span;
                const Rgb a = stops[seg], b = stops[seg + 1];
                // Adding span / 2 rounds to nearest: halfway between 0 and 63 with span 4 is (126
                // + 2) / 4 = 32.
                auto mix = [&](int x, int y) { return (x * (span - frac) + y * frac + span / 2) / span; };
                if (!define(first + k, {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)}))
                    return fail(line_no, "colour " + std::to_string(first + k) + " given twice");
            }
        } else if (word == "group") {
            int first, last;
            if (!parse_index(in, first) || !parse_index(in, last) || last < first)
                return fail(line_no, "expected: group FIRST LAST");
            // Numbering starts at 1 because 0 stands for ungrouped colours. Where groups overlap,
            // the later line wins.
            ++group_count;
            for (int i = first; i <= last; ++i)
                group[i] = group_count;
        } else if (word == "shade") {
            int i, j;
            if (!parse_index(in, i) || !parse_index(in, j))
                return fail(line_no, "expected: shade INDEX DARKER_INDEX");
            // Only recorded here: brightness can't be compared until all colours are known, so a
            // shade line may come before the colours it names.
            forced_shade[i] = j;
        } else {
            return fail(line_no, "unknown word '" + word + "'");
        }
        std::string rest;
        // A ramp's stop loop ends with a failed read, so the stream state must be cleared before
        // leftover words can be seen.
        if (in.clear(), in >> rest)
            return fail(line_no, "unexpected '" + rest + "'");
    }
    for (int i = 0; i < PALETTE_COLOURS; ++i)
        if (!defined[i])
            return fail(line_no, "colour " + std::to_string(i) + " is not defined");
    // The partner search falls back on colour 0 as the darkest choice, which holds only if it is
    // black.
    if (block[0] || block[1] || block[2])
        return fail(line_no, "colour 0 must be black");

    // A separate pass, since each search looks through the whole finished palette. Colour 0 is its
    // own shade unless a shade line says otherwise.
    for (int i = 0; i < PALETTE_COLOURS; ++i) {
        int j = i == 0 ? 0 : darker_partner(block, i, group);
        if (forced_shade[i] >= 0) {
            j = forced_shade[i];
            // Equal brightness is refused too, matching the strict rule of the automatic search.
            if (i != 0 && palette_luminance(block, j) >= palette_luminance(block, i))
                return fail(line_no, "shade of " + std::to_string(i) + " is not darker");
        }
        block[SHADE_TABLE_OFFSET + i] = static_cast<uint8_t>(j);
    }
    return true;
}

namespace {

int run_palette(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "palette: expected SRC OUT\n");
        return 2;
    }
    PaletteBlock block;
    std::string error;
    // The source is compiled before the output is opened, so a faulty source leaves an existing
    // output file untouched.
    if (!load_palette_source(argv[1], block, error)) {
        std::fprintf(stderr, "palette: %s\n", error.c_str());
        return 2;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    // The result of fclose counts as well, because buffered bytes may reach the disk only then and
    // fail there.
    if (!out || std::fwrite(block.data(), 1, block.size(), out) != block.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "palette: cannot write %s\n", argv[2]);
        return 2;
    }
    return 0;
}

const AssetCommand palette_command{"palette", "palette SRC OUT", run_palette};

}  // namespace
