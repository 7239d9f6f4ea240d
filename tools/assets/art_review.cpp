/*
 * Turns the finished screens and the stone and font data into a flat list of named measurements,
 * some with a minimum to reach. Palette colours are converted to relative luminance, and pairs of
 * luminances to contrast ratios; other figures count pixels or colours. The main function gathers
 * the figures screen by screen, then adds those for stones and fonts when their data is complete.
 * Results can then be looked up by key or printed. Nothing here alters the images.
 */
#include "art_review.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "art_assets.h"
#include "art_canvas.h"
#include "gfx/font_block.h"

namespace {

// Colours of the two game fonts: 80 and 81 the dark edge, 82..87 the fill.
constexpr int TEXT_EDGE_FIRST = 80, TEXT_FILL_FIRST = 82, TEXT_FILL_LAST = 87;
// One above 71, the highest colour the layer tint can produce, so the mark looks the same on each
// layer.
constexpr int MARK_COLOUR = 72;
constexpr int FLOOR_PLAIN = 5;
// Three ramps of eight follow one another: 32..39 for the top layer, 40..47 for the middle and
// 48..55 for the bottom. Ramp numbers therefore run opposite to the layer numbers of tinted_stone,
// where 2 is the top.
constexpr int BODY_FIRST = 32, RAMP_SIZE = 8;
// A face's symbol suits: pips, bars and digits N (1..9) are the board kinds
// 6(N - 1), + 2 and + 4 after the first board code.
constexpr int SUIT_STEP = 6, PIPS = 0, BARS = 2, DIGITS = 4;

// Widens a 6-bit palette level to 8 bits by repeating its high bits, so 63 becomes exactly 255 and
// 32 becomes 130, then applies the sRGB curve to get linear light. The input must be within 0..63.
double channel(int six_bits)
{
    const int eight = (six_bits << 2) | (six_bits >> 4);
    const double c = eight / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The pointer refers into `screens` and is valid only while that vector is unchanged. Null means
// no such screen, and callers then leave out its figures.
const ScreenPreview* find_screen(const std::vector<ScreenPreview>& screens, const std::string& name)
{
    for (const ScreenPreview& s : screens)
        if (s.name == name)
            return &s;
    return nullptr;
}

// The mean luminance of the text's fill (or edge) pixels and of the picture
// behind the same pixels.
struct TextOnGround {
    double fill = 0, edge = 0, ground_fill = 0, ground_edge = 0;
};

// Text is found by difference: a pixel counts if it changed from the ground and now has a font
// colour, in rows y_from to y_to inclusive. Luminances are averaged before any ratio is taken, so
// the result describes the text as a whole, not its worst spot. Without matching pixels the means
// stay 0, and the contrast comes out as 1, the lowest possible.
TextOnGround text_on_ground(const PaletteBlock& p, const ScreenPreview& s, int y_from, int y_to)
{
    TextOnGround t;
    int fills = 0, edges = 0;
    for (int y = y_from; y <= y_to; ++y)
        for (int x = 0; x < SCREEN_W; ++x) {
            const size_t i = static_cast<size_t>(y) * SCREEN_W + x;
            const int c = s.shown[i];
            if (c == s.ground[i] || c < TEXT_EDGE_FIRST || c > TEXT_FILL_LAST)
                continue;
            if (c >= TEXT_FILL_FIRST) {
                t.fill += wcag_luminance(p, c);
                t.ground_fill += wcag_luminance(p, s.ground[i]);
                ++fills;
            } else {
                t.edge += wcag_luminance(p, c);
                t.ground_edge += wcag_luminance(p, s.ground[i]);
                ++edges;
            }
        }
    if (fills) {
        t.fill /= fills;
        t.ground_fill /= fills;
    }
    if (edges) {
        t.edge /= edges;
        t.ground_edge /= edges;
    }
    return t;
}

double ramp_luminance(const PaletteBlock& p, int layer_ramp)
{
    double sum = 0;
    for (int k = 0; k < RAMP_SIZE; ++k)
        sum += wcag_luminance(p, BODY_FIRST + RAMP_SIZE * layer_ramp + k);
    return sum / RAMP_SIZE;
}

// Pixels whose colour differs from all four neighbours: the mark of even
// per-pixel noise, which a painted texture of clusters keeps low.
double lone_pixel_percent(const std::vector<uint8_t>& px)
{
    int lone = 0, counted = 0;
    // The outermost rows and columns are left out because they lack a neighbour. Colour 0 is not
    // counted itself, but as a neighbour it still differs from other colours. A picture of nothing
    // but colour 0 gives 0 rather than a division by zero.
    for (int y = 1; y < SCREEN_H - 1; ++y)
        for (int x = 1; x < SCREEN_W - 1; ++x) {
            const uint8_t c = px[y * SCREEN_W + x];
            if (c == 0)
                continue;
            ++counted;
            lone += c != px[y * SCREEN_W + x - 1] && c != px[y * SCREEN_W + x + 1] &&
                    c != px[(y - 1) * SCREEN_W + x] && c != px[(y + 1) * SCREEN_W + x];
        }
    return counted ? 100.0 * lone / counted : 0;
}

int differing_pixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// The fewest pixels in which two faces of one suit differ.
int closest_in_suit(const ArtSources& s, int suit, std::string& pair)
{
    int best = std::numeric_limits<int>::max();
    for (int a = 1; a <= 9; ++a)
        for (int b = a + 1; b <= 9; ++b) {
            // For the digit suit, face 3 is the first board code + 6 × 2 + 4 = + 16.
            const int ca = FIRST_BOARD_CODE + SUIT_STEP * (a - 1) + suit, cb = FIRST_BOARD_CODE + SUIT_STEP * (b - 1) + suit;
            // Layer 2 adds no tint, so stored colours are compared. On a lower layer a shifted 50
            // could become 58 and match an unshifted 58, hiding a difference.
            const int d = differing_pixels(tinted_stone(s.stones, ca, 2), tinted_stone(s.stones, cb, 2));
            if (d < best) {
                best = d;
                pair = std::to_string(a) + " and " + std::to_string(b);
            }
        }
    return best;
}

// A glyph of a font drawn alone, as pixels of a 16 × 16 cell.
std::vector<uint8_t> glyph_cell(const std::vector<uint8_t>& fonts, uint32_t font, char ch)
{
    std::vector<uint8_t> screen(static_cast<size_t>(SCREEN_W) * SCREEN_H, 0);
    const char text[] = {ch, 0};
    draw_font_text(screen, fonts, font, 0, 2, text);
    std::vector<uint8_t> cell;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            cell.push_back(screen[y * SCREEN_W + x]);
    return cell;
}

}  // namespace

// The palette holds red, green and blue in sequence, three entries per colour. The weights add up
// to 1, so black gives 0 and full white 1.
double wcag_luminance(const PaletteBlock& p, int i)
{
    return 0.2126 * channel(p[3 * i]) + 0.7152 * channel(p[3 * i + 1]) + 0.0722 * channel(p[3 * i + 2]);
}

// The order of the arguments does not matter. Results run from 1 for equal luminances to 1.05 /
// 0.05 = 21 for white against black.
double contrast_ratio(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

namespace {

// The stones' figures: the mark on every face, how far the faces of each
// suit differ, the back against the felt.
void review_stones(const ArtSources& s, std::vector<ArtFigure>& f)
{
    const PaletteBlock& p = s.palette;
    const char* layers[] = {"top", "middle", "bottom"};
    const double mark = wcag_luminance(p, MARK_COLOUR);
    // The mark's 7 × 7 outline on every face in every tint: its contrast
    // with the face pixels just inside and outside it.
    double worst = 100;
    std::string worst_face;
    for (int layer = 0; layer < 3; ++layer)
        for (int k = 0; k < BOARD_KINDS; ++k) {
            const std::vector<uint8_t> img = tinted_stone(s.stones, FIRST_BOARD_CODE + k, layer);
            double sum = 0;
            int n = 0;
            for (int y = 5; y <= 13; ++y)
                for (int x = 3; x <= 11; ++x) {
                    // The outline itself would cover x 4..10 and y 6..12. This selects the 9 × 9
                    // border just outside it (32 pixels) and the 5 × 5 border just inside (16), so
                    // the mean is over 48 face pixels.
                    const bool ring = x == 3 || x == 11 || y == 5 || y == 13 || ((x == 5 || x == 9) && y >= 7 && y <= 11) ||
                                      ((y == 7 || y == 11) && x >= 5 && x <= 9);
                    if (ring) {
                        sum += wcag_luminance(p, img[y * STONE_W + x]);
                        ++n;
                    }
                }
            const double c = contrast_ratio(mark, sum / n);
            // The start value of 100 exceeds the highest possible ratio of 21, so the first face
            // always replaces it and worst_face is never left empty. On a tie the earlier face is
            // kept.
            if (c < worst) {
                worst = c;
                // The names run from the top down while layer numbers run from the bottom up,
                // hence 2 - layer.
                worst_face = "code " + std::to_string(FIRST_BOARD_CODE + k) + ", " + layers[2 - layer] + " layer";
            }
        }
    f.push_back({"mark.faces", "mark colour against the face around it, lowest (" + worst_face + ")", worst, 3.0});
    for (auto [suit, name] : {std::pair{DIGITS, "numeral"}, {PIPS, "dot"}, {BARS, "stick"}}) {
        std::string pair;
        const int d = closest_in_suit(s, suit, pair);
        f.push_back({std::string("faces.") + name, std::string(name) + " faces: fewest differing pixels of two (" +
                                                       pair + ") of 320",
                     double(d), 0});
    }
    double back_worst = 100;
    for (int layer = 0; layer < 3; ++layer) {
        // The field inside the tile's rim, where a back could melt into the felt.
        const std::vector<uint8_t> back = tinted_stone(s.stones, 0, layer);
        // The field is 11 × 15 = 165 pixels. Their mean luminance is compared with a single floor
        // colour, which stays the same while the back changes tint.
        double sum = 0;
        int n = 0;
        for (int y = 2; y <= 16; ++y)
            for (int x = 2; x <= 12; ++x, ++n)
                sum += wcag_luminance(p, back[y * STONE_W + x]);
        back_worst = std::min(back_worst, contrast_ratio(sum / n, wcag_luminance(p, FLOOR_PLAIN)));
    }
    f.push_back({"back.felt", "memory stage: the back's field against the felt, lowest of the tints", back_worst, 0});
}

}  // namespace

std::vector<ArtFigure> review_art(const ArtSources& s, const std::vector<ScreenPreview>& screens)
{
    std::vector<ArtFigure> f;
    const PaletteBlock& p = s.palette;
    for (const char* name : {"out_of_time", "stage_completed", "password"})
        if (const ScreenPreview* screen = find_screen(screens, name)) {
            // The whole height is searched, so headline, labels and values all contribute. Only
            // the fill has a minimum; the edge is reported for information.
            const TextOnGround t = text_on_ground(p, *screen, 0, SCREEN_H - 1);
            f.push_back({std::string("parchment.") + name + ".fill",
                         std::string(name) + ": letter fill against the parchment",
                         contrast_ratio(t.fill, t.ground_fill), 3.0});
            f.push_back({std::string("parchment.") + name + ".edge",
                         std::string(name) + ": letter edge against the parchment",
                         contrast_ratio(t.edge, t.ground_edge), 0});
        }
    struct DarkGround {
        const char* key;
        const char* screen;
        const char* what;
        int y_from, y_to;
    };
    for (const DarkGround& g : {DarkGround{"navy", "instructions", "instructions: letter fill against the navy", 0, 199},
                                DarkGround{"slate", "highscores", "highscores: letter fill against the slate", 0, 199},
                                DarkGround{"play_bar", "play", "play screen: letter fill against the bars", 176, 199}})
        if (const ScreenPreview* screen = find_screen(screens, g.screen)) {
            const TextOnGround t = text_on_ground(p, *screen, g.y_from, g.y_to);
            f.push_back({std::string("text.") + g.key, g.what, contrast_ratio(t.fill, t.ground_fill), 4.5});
        }

    const char* layers[] = {"top", "middle", "bottom"};
    double lum[3];
    for (int k = 0; k < 3; ++k) {
        lum[k] = ramp_luminance(p, k);
        f.push_back({std::string("layer.") + layers[k], std::string(layers[k]) + " layer body ramp: mean luminance",
                     lum[k], 0});
    }
    // The drop is relative to the brighter neighbour: from 0.40 to 0.30 is 25 %, which meets the
    // 15 % minimum. A ramp brighter than the one above it gives a negative figure.
    for (int k = 0; k < 2; ++k)
        f.push_back({std::string("layer.step.") + layers[k],
                     std::string(layers[k]) + " -> " + layers[k + 1] + " layer: mean luminance lower by (%)",
                     100.0 * (lum[k] - lum[k + 1]) / lum[k], 15.0});
    const double mark = wcag_luminance(p, MARK_COLOUR);
    for (int k = 0; k < 3; ++k) {
        // A ramp of eight has no single middle, so both central tones are tested and the weaker
        // contrast is kept: colours 35 and 36 for the top, 43 and 44 for the middle, 51 and 52 for
        // the bottom.
        const int middle = BODY_FIRST + RAMP_SIZE * k + RAMP_SIZE / 2;
        const double c = std::min(contrast_ratio(mark, wcag_luminance(p, middle - 1)),
                                  contrast_ratio(mark, wcag_luminance(p, middle)));
        f.push_back({std::string("mark.") + layers[k], std::string("mark colour against the ") + layers[k] +
                                                           " ramp's middle tones",
                     c, 3.0});
    }
    if (const ScreenPreview* menu = find_screen(screens, "menu")) {
        const auto zeros = std::count(menu->shown.begin(), menu->shown.end(), uint8_t{0});
        f.push_back({"menu.colour0", "menu picture: share of colour 0, the Training Mode flash (%)",
                     100.0 * static_cast<double>(zeros) / static_cast<double>(menu->shown.size()), 40.0});
    }
    for (const ScreenPreview& screen : screens) {
        const std::set<uint8_t> used(screen.shown.begin(), screen.shown.end());
        f.push_back({"colours." + screen.name, screen.name + ": palette colours used", double(used.size()), 0});
        f.push_back({"lone." + screen.name, screen.name + ": pixels unlike all four neighbours (%)",
                     lone_pixel_percent(screen.shown), 0});
    }
    // tinted_stone copies without checking the size, so an incomplete set must be kept away from
    // it. The stone figures are then absent from the list, not zero.
    if (s.stones.size() >= static_cast<size_t>(STONE_SET_BYTES))
        review_stones(s, f);
    // With a short block the glyph reads could return 0 and leave both cells blank, which would
    // look like identical letters.
    if (s.fonts.size() >= FONT_BLOCK_BYTES)
        for (auto [font, name] : {std::pair{PLAY_FONT_OFFSET, "play"}, {MENU_FONT_OFFSET, "menu"}})
            f.push_back({std::string("font.") + name + ".I_l",
                         std::string(name) + " font: pixels in which I and l differ",
                         double(differing_pixels(glyph_cell(s.fonts, font, 'I'), glyph_cell(s.fonts, font, 'l'))), 0});
    return f;
}

// The first match wins. A missing key gives NaN, which fails every ordinary comparison, so a
// caller testing `value < limit` would not notice it; use std::isnan to detect absence.
double figure(const std::vector<ArtFigure>& figures, const std::string& key)
{
    for (const ArtFigure& f : figures)
        if (f.key == key)
            return f.value;
    return std::numeric_limits<double>::quiet_NaN();
}

void print_figures(std::FILE* out, const std::vector<ArtFigure>& figures)
{
    for (const ArtFigure& f : figures) {
        std::fprintf(out, "%-30s %8.3f", f.key.c_str(), f.value);
        // A target of 0 marks a figure as information only and prints no verdict. Other targets
        // are minimums, and reaching one exactly counts as met.
        if (f.target > 0)
            std::fprintf(out, "  (target >= %g: %s)", f.target, f.value >= f.target ? "met" : "NOT MET");
        std::fprintf(out, "  %s\n", f.what.c_str());
    }
}
