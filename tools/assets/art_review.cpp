#include "art_review.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

#include "art_assets.h"
#include "art_canvas.h"
#include "gfx/font_block.h"

namespace {

// Colours of the two game fonts: 80 and 81 the dark edge, 82..87 the fill.
constexpr int TEXT_EDGE_FIRST = 80, TEXT_FILL_FIRST = 82, TEXT_FILL_LAST = 87;
constexpr int MARK_COLOUR = 72;
constexpr int INITIAL_RED = 88, INITIAL_DARK_RED = 89;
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

// How a colour is seen: normal vision and the simulations of protan,
// deutan and tritan vision by Machado, Oliveira and Fernandes (2009),
// severity 1.0, applied to the linear RGB of the colour.
struct Vision {
    const char* key;
    double m[3][3];
};
constexpr Vision NORMAL{"normal", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
constexpr Vision DEFICIENT[] = {
    {"protan", {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}},
    {"deutan", {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}},
    {"tritan", {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}},
};

using Luminances = std::array<double, PALETTE_COLOURS>;

Luminances seen_luminances(const PaletteBlock& p, const Vision& v)
{
    Luminances l{};
    for (int i = 0; i < PALETTE_COLOURS; ++i) {
        const double rgb[3] = {channel(p[3 * i]), channel(p[3 * i + 1]), channel(p[3 * i + 2])};
        double seen[3];
        for (int k = 0; k < 3; ++k)
            seen[k] = std::clamp(v.m[k][0] * rgb[0] + v.m[k][1] * rgb[1] + v.m[k][2] * rgb[2], 0.0, 1.0);
        l[i] = 0.2126 * seen[0] + 0.7152 * seen[1] + 0.0722 * seen[2];
    }
    return l;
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

double ramp_luminance(const Luminances& l, int layer_ramp)
{
    double sum = 0;
    for (int k = 0; k < RAMP_SIZE; ++k)
        sum += l[BODY_FIRST + RAMP_SIZE * layer_ramp + k];
    return sum / RAMP_SIZE;
}

// Pixels whose colour differs from all four neighbours: the mark of even
// per-pixel noise, which a painted texture of clusters keeps low.
double lone_pixel_percent(const std::vector<uint8_t>& px)
{
    int lone = 0, counted = 0;
    for (int y = 1; y < SCREEN_H - 1; ++y)
        for (int x = 1; x < SCREEN_W - 1; ++x) {
            const uint8_t c = px[y * SCREEN_W + x];
            if (c == 0)
                continue;
            ++counted;
            lone += c != px[y * SCREEN_W + x - 1] && c != px[y * SCREEN_W + x + 1] && c != px[(y - 1) * SCREEN_W + x] &&
                c != px[(y + 1) * SCREEN_W + x];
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
            const int ca = FIRST_BOARD_CODE + SUIT_STEP * (a - 1) + suit,
                      cb = FIRST_BOARD_CODE + SUIT_STEP * (b - 1) + suit;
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

// The pixels of a face that touch the mark's 7 × 7 outline (x 4..10, y 6..12
// of the stone): the ring just outside it and the ring just inside it.
bool touches_mark(int x, int y)
{
    const bool outside = (x == 3 || x == 11) ? y >= 5 && y <= 13 : (y == 5 || y == 13) && x >= 3 && x <= 11;
    const bool inside = (x == 5 || x == 9) ? y >= 7 && y <= 11 : (y == 7 || y == 11) && x >= 5 && x <= 9;
    return outside || inside;
}

// The flash look's corner triangles (3 + 2 + 1 pixels in each corner).
bool in_corner_triangle(int x, int y)
{
    const int cx = std::min(x, STONE_W - 1 - x), top = y, bottom = STONE_H - 1 - y;
    return (top <= 2 && cx + top <= 2) || (bottom <= 2 && cx + bottom <= 2);
}

struct FaceFigures {
    double share = 100;   // lowest share (%) of an image's pixels at >= 3 : 1
    double lowest = 100;  // lowest contrast of any one pixel
    std::string share_image, lowest_image;
};

// The mark (or the corner triangles, `corners`) against the face pixels
// next to it, pixel by pixel, on every face in every tint.
FaceFigures mark_against_faces(const ArtSources& s, const Luminances& l, bool corners)
{
    const char* layers[] = {"top", "middle", "bottom"};
    FaceFigures f;
    for (int layer = 0; layer < 3; ++layer)
        for (int k = 0; k < BOARD_KINDS; ++k) {
            const std::vector<uint8_t> img = tinted_stone(s.stones, FIRST_BOARD_CODE + k, layer);
            int n = 0, good = 0;
            double lowest = 100;
            for (int y = 0; y < STONE_H; ++y)
                for (int x = 0; x < STONE_W; ++x) {
                    bool counted = !corners && touches_mark(x, y);
                    if (corners && !in_corner_triangle(x, y))
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx) {
                                const int nx = x + dx, ny = y + dy;
                                counted |=
                                    nx >= 0 && ny >= 0 && nx < STONE_W && ny < STONE_H && in_corner_triangle(nx, ny);
                            }
                    if (!counted)
                        continue;
                    const double c = contrast_ratio(l[MARK_COLOUR], l[img[y * STONE_W + x]]);
                    ++n;
                    good += c >= 3.0;
                    lowest = std::min(lowest, c);
                }
            const std::string name =
                "code " + std::to_string(FIRST_BOARD_CODE + k) + ", " + layers[2 - layer] + " layer";
            const double share = n ? 100.0 * good / n : 0;
            if (share < f.share || f.share_image.empty()) {
                f.share = share;
                f.share_image = name;
            }
            if (lowest < f.lowest || f.lowest_image.empty()) {
                f.lowest = lowest;
                f.lowest_image = name;
            }
        }
    return f;
}

// The stones' figures: the mark and the flash look on every face, how far
// the faces of each suit differ, the back against the felt.
void review_stones(const ArtSources& s, std::vector<ArtFigure>& f)
{
    const PaletteBlock& p = s.palette;
    const Luminances normal = seen_luminances(p, NORMAL);
    const FaceFigures mark = mark_against_faces(s, normal, false);
    f.push_back(
        {"mark.faces.share",
         "mark: pixels touching its outline at >= 3 : 1, lowest share of the 162 images (" + mark.share_image + ") (%)",
         mark.share, 90.0});
    f.push_back({"mark.faces.lowest",
                 "mark: lowest contrast of one pixel touching its outline (" + mark.lowest_image + ")", mark.lowest,
                 1.5});
    const FaceFigures corners = mark_against_faces(s, normal, true);
    f.push_back({"bonus.corners",
                 "bonus flash: lowest contrast of a pixel beside its corner triangles (" + corners.lowest_image + ")",
                 corners.lowest, 3.0});
    for (const Vision& v : DEFICIENT) {
        const FaceFigures seen = mark_against_faces(s, seen_luminances(p, v), false);
        f.push_back({std::string("cvd.") + v.key + ".mark.faces.share",
                     std::string(v.key) + " vision: mark, lowest share of pixels touching its outline at >= 3 : 1 (" +
                         seen.share_image + ") (%)",
                     seen.share, 90.0});
    }
    for (auto [suit, name] : {std::pair{DIGITS, "numeral"}, {PIPS, "dot"}, {BARS, "stick"}}) {
        std::string pair;
        const int d = closest_in_suit(s, suit, pair);
        f.push_back({std::string("faces.") + name,
                     std::string(name) + " faces: fewest differing pixels of two (" + pair + ") of 320", double(d), 0});
    }
    double back_worst = 100;
    for (int layer = 0; layer < 3; ++layer) {
        // The field inside the tile's rim, where a back could melt into the felt.
        const std::vector<uint8_t> back = tinted_stone(s.stones, 0, layer);
        double sum = 0;
        int n = 0;
        for (int y = 2; y <= 16; ++y)
            for (int x = 2; x <= 12; ++x, ++n)
                sum += wcag_luminance(p, back[y * STONE_W + x]);
        back_worst = std::min(back_worst, contrast_ratio(sum / n, wcag_luminance(p, FLOOR_PLAIN)));
    }
    f.push_back({"back.felt", "memory stage: the back's field against the felt, lowest of the tints", back_worst, 0});
}

// The layer ramps' steps and the mark against their middle tones, as seen
// with `v`; the keys of normal vision carry no prefix.
void review_ramps(const PaletteBlock& p, const Vision& v, std::vector<ArtFigure>& f)
{
    const Luminances l = seen_luminances(p, v);
    const bool normal = std::string(v.key) == NORMAL.key;
    const std::string key = normal ? "" : std::string("cvd.") + v.key + ".";
    const std::string who = normal ? "" : std::string(v.key) + " vision: ";
    const char* layers[] = {"top", "middle", "bottom"};
    double lum[3];
    for (int k = 0; k < 3; ++k) {
        lum[k] = ramp_luminance(l, k);
        if (normal)
            f.push_back({std::string("layer.") + layers[k], std::string(layers[k]) + " layer body ramp: mean luminance",
                         lum[k], 0});
    }
    for (int k = 0; k < 2; ++k)
        f.push_back({key + "layer.step." + layers[k],
                     who + layers[k] + " -> " + layers[k + 1] + " layer: mean luminance lower by (%)",
                     100.0 * (lum[k] - lum[k + 1]) / lum[k], 15.0});
    for (int k = 0; k < 3; ++k) {
        const int middle = BODY_FIRST + RAMP_SIZE * k + RAMP_SIZE / 2;
        const double c =
            std::min(contrast_ratio(l[MARK_COLOUR], l[middle - 1]), contrast_ratio(l[MARK_COLOUR], l[middle]));
        f.push_back(
            {key + "mark." + layers[k], who + "mark colour against the " + layers[k] + " ramp's middle tones", c, 3.0});
    }
}

// Text pixels of `colours` drawn on a screen, each against the picture
// beneath it: the share (%) at >= 3 : 1 and the lowest contrast.
struct PerPixel {
    double share = 0, lowest = 0;
    int pixels = 0;
};

PerPixel per_pixel(const Luminances& l, const std::vector<uint8_t>& shown, const std::vector<uint8_t>& ground,
                   const std::vector<uint8_t>* where, int first, int last)
{
    PerPixel r;
    int good = 0;
    r.lowest = 100;
    for (size_t i = 0; i < shown.size() && i < ground.size(); ++i) {
        const int c = shown[i];
        if (where ? !(*where)[i] : (c == ground[i] || c < first || c > last))
            continue;
        const double ratio = contrast_ratio(l[c], l[ground[i]]);
        ++r.pixels;
        good += ratio >= 3.0;
        r.lowest = std::min(r.lowest, ratio);
    }
    r.share = r.pixels ? 100.0 * good / r.pixels : 0;
    if (!r.pixels)
        r.lowest = 0;
    return r;
}

// The smallest counter of a letter: transparent pixels with the letter on
// their left, on their right and above them, in 4-connected groups; 0 when
// there are fewer groups than the letter has counters.
int smallest_counter(const Lettering& w, int counters)
{
    const std::vector<uint8_t>& px = w.letters.front();
    auto opaque = [&](int x, int y) { return x >= 0 && y >= 0 && x < w.w && y < w.h && px[y * w.w + x] != 0; };
    std::vector<int> inside(static_cast<size_t>(w.w) * w.h, 0);
    for (int y = 0; y < w.h; ++y)
        for (int x = 0; x < w.w; ++x) {
            if (opaque(x, y))
                continue;
            bool left = false, right = false, above = false;
            for (int i = 0; i < x; ++i)
                left |= opaque(i, y);
            for (int i = x + 1; i < w.w; ++i)
                right |= opaque(i, y);
            for (int j = 0; j < y; ++j)
                above |= opaque(x, j);
            inside[y * w.w + x] = left && right && above;
        }
    std::vector<int> sizes;
    for (int start = 0; start < w.w * w.h; ++start) {
        if (inside[start] != 1)
            continue;
        int size = 0;
        std::vector<int> todo{start};
        inside[start] = 2;
        while (!todo.empty()) {
            const int at = todo.back();
            todo.pop_back();
            ++size;
            const int x = at % w.w, y = at / w.w;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < w.w && ny < w.h && inside[ny * w.w + nx] == 1) {
                    inside[ny * w.w + nx] = 2;
                    todo.push_back(ny * w.w + nx);
                }
            }
        }
        sizes.push_back(size);
    }
    if (static_cast<int>(sizes.size()) < counters)
        return 0;
    return *std::min_element(sizes.begin(), sizes.end());
}

// The fewest blank pixels between two neighbouring letters of a word
// (0: they touch, also corner to corner).
int smallest_gap(const Lettering& w)
{
    int best = 100;
    for (size_t k = 0; k + 1 < w.letters.size(); ++k)
        for (int i = 0; i < w.w * w.h; ++i) {
            if (!w.letters[k][i])
                continue;
            for (int j = 0; j < w.w * w.h; ++j)
                if (w.letters[k + 1][j])
                    best = std::min(best, std::max(std::abs(i % w.w - j % w.w), std::abs(i / w.w - j / w.w)) - 1);
        }
    return best;
}

void review_menu_lettering(const ArtSources& s, std::vector<ArtFigure>& f)
{
    const Luminances l = seen_luminances(s.palette, NORMAL);
    double darkest = 100;
    for (const Lettering& w : s.menu_words) {
        for (const std::vector<uint8_t>& letter : w.letters)
            for (uint8_t c : letter)
                if (c)
                    darkest = std::min(darkest, contrast_ratio(l[c], l[0]));
        if (w.text.size() == 1)
            f.push_back({"menu.counter." + w.text, "menu lettering: pixels of the smallest open counter of " + w.text,
                         double(smallest_counter(w, w.text == "m" ? 2 : 1)), 2.0});
        else
            f.push_back({"menu.apart." + w.text, "menu lettering: fewest blank pixels between letters of " + w.text,
                         double(smallest_gap(w)), 1.0});
    }
    f.push_back({"menu.shadow", "menu lettering: darkest pixel (its shadow) against the black panel", darkest, 2.0});
}

// The pointer: its head is the widest of its rows of light fill, its shaft
// the narrowest row of the fill's lower half; the outline is the darkest
// pixel at the sprite's edge.
void review_pointer(const ArtSources& s, std::vector<ArtFigure>& f)
{
    if (s.pointer.empty())
        return;
    const Luminances l = seen_luminances(s.palette, NORMAL);
    const int w = s.pointer_w, h = s.pointer_h;
    auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h ? s.pointer[y * w + x] : int16_t(-1); };
    // The fill: pixels lighter than the felt by 3 : 1 and more.
    auto fill = [&](int x, int y) { return at(x, y) >= 0 && contrast_ratio(l[at(x, y)], l[FLOOR_PLAIN]) >= 3.0; };
    // Width of the fill across the arrow's axis (the main diagonal), for
    // each distance t = x + y from the tip.
    std::vector<int> across(static_cast<size_t>(w + h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (fill(x, y))
                ++across[static_cast<size_t>(x + y)];
    int last = 0;
    for (int t = 0; t < w + h; ++t)
        if (across[t])
            last = t;
    const int head = *std::max_element(across.begin(), across.begin() + last / 2 + 1);
    int shaft = 100;
    for (int t = last / 2 + 1; t < last; ++t)
        if (across[t])
            shaft = std::min(shaft, across[t]);
    f.push_back({"pointer.head", "pointer: widest row of the head across the arrow's axis over the shaft's narrowest",
                 shaft < 100 && shaft > 0 ? double(head) / shaft : 0, 2.0});
    // The outline: the sprite's edge pixels (a transparent neighbour or the
    // box's side) against the lightest stone colour; the fill against the felt.
    double edge_on_stone = 100, fill_on_felt = 100;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (at(x, y) < 0)
                continue;
            const bool edge = at(x - 1, y) < 0 || at(x + 1, y) < 0 || at(x, y - 1) < 0 || at(x, y + 1) < 0;
            if (edge && !fill(x, y))
                edge_on_stone = std::min(edge_on_stone, contrast_ratio(l[at(x, y)], l[BODY_FIRST + RAMP_SIZE - 1]));
            if (fill(x, y))
                fill_on_felt = std::min(fill_on_felt, contrast_ratio(l[at(x, y)], l[FLOOR_PLAIN]));
        }
    f.push_back(
        {"pointer.outline", "pointer: its dark outline against the lightest stone colour, lowest", edge_on_stone, 3.0});
    f.push_back({"pointer.fill", "pointer: its light fill against the felt, lowest", fill_on_felt, 3.0});
}

}  // namespace

std::vector<ArtFigure> review_art(const ArtSources& s, const std::vector<ScreenPreview>& screens)
{
    std::vector<ArtFigure> f;
    const PaletteBlock& p = s.palette;
    for (const char* name : {"out_of_time", "stage_completed", "password"})
        if (const ScreenPreview* screen = find_screen(screens, name)) {
            const TextOnGround t = text_on_ground(p, *screen, 0, SCREEN_H - 1);
            f.push_back({std::string("parchment.") + name + ".fill",
                         std::string(name) + ": letter fill against the parchment",
                         contrast_ratio(t.fill, t.ground_fill), 3.0});
            f.push_back({std::string("parchment.") + name + ".edge",
                         std::string(name) + ": letter edge against the parchment",
                         contrast_ratio(t.edge, t.ground_edge), 0});
            const Luminances l = seen_luminances(p, NORMAL);
            const PerPixel fill = per_pixel(l, screen->shown, screen->ground, nullptr, TEXT_FILL_FIRST, TEXT_FILL_LAST);
            f.push_back({std::string("parchment.") + name + ".fill_pixels",
                         std::string(name) + ": letter-fill pixels at >= 3 : 1 against the parchment behind each (%)",
                         fill.share, 95.0});
            const PerPixel initials =
                per_pixel(l, screen->shown, screen->ground, nullptr, INITIAL_RED, INITIAL_DARK_RED);
            f.push_back(
                {std::string("parchment.") + name + ".initials",
                 std::string(name) + ": red initials' pixels at >= 3 : 1 in luminance against the parchment (%)",
                 initials.share, 95.0});
        }
    for (const char* name : {"pause", "game_over", "title"})
        if (const ScreenPreview* screen = find_screen(screens, name); screen && !screen->hint_fill.empty()) {
            const PerPixel hint =
                per_pixel(seen_luminances(p, NORMAL), screen->shown, screen->hint_ground, &screen->hint_fill, 0, 0);
            f.push_back({std::string("hint.") + name,
                         std::string(name) +
                             ": \"Press any key\" fill pixels at >= 3 : 1 "
                             "against the picture behind each (%)",
                         hint.share, std::string(name) == "title" ? 0.0 : 95.0});
        }
    struct DarkGround {
        const char* key;
        const char* screen;
        const char* what;
        int y_from, y_to;
    };
    for (const DarkGround& g :
         {DarkGround{"navy", "instructions", "instructions: letter fill against the navy", 0, 199},
          DarkGround{"slate", "highscores", "highscores: letter fill against the slate", 0, 199},
          DarkGround{"play_bar", "play", "play screen: letter fill against the bars", 176, 199}})
        if (const ScreenPreview* screen = find_screen(screens, g.screen)) {
            const TextOnGround t = text_on_ground(p, *screen, g.y_from, g.y_to);
            f.push_back({std::string("text.") + g.key, g.what, contrast_ratio(t.fill, t.ground_fill), 4.5});
        }

    review_ramps(p, NORMAL, f);
    for (const Vision& v : DEFICIENT)
        review_ramps(p, v, f);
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
    if (s.stones.size() >= static_cast<size_t>(STONE_SET_BYTES))
        review_stones(s, f);
    review_menu_lettering(s, f);
    review_pointer(s, f);
    if (const ScreenPreview* play = find_screen(screens, "play")) {
        // The score field's digits (x 1..40 from y 193): blank rows between
        // their lowest pixel and the screen's last row.
        int lowest = -1;
        for (int y = 190; y < SCREEN_H; ++y)
            for (int x = 0; x < 41; ++x) {
                const size_t i = static_cast<size_t>(y) * SCREEN_W + x;
                if (play->shown[i] != play->ground[i])
                    lowest = y;
            }
        f.push_back({"hud.blank_rows",
                     "play screen: blank rows under the score's digits (the fields at y 193 and the "
                     "seven-row digits fill the last row)",
                     lowest < 0 ? 0 : double(SCREEN_H - 1 - lowest), 0});
    }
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
