#include "art_letters.h"

#include <algorithm>
#include <cmath>

bool load_bitmap_font(const std::string& path, BitmapFont& font, std::string& error)
{
    std::vector<std::string> lines;
    if (!read_text_file(path, lines, error))
        return false;
    // The font is replaced once the file has been read; a later syntax error leaves it partly
    // filled.
    font = BitmapFont{};
    BitmapGlyph* current = nullptr;
    bool seen_glyph = false;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        auto fail = [&](const std::string& what) {
            error = path + ":" + std::to_string(n + 1) + ": " + what;
            return false;
        };
        // Comments: any '#' line before the first glyph, and after it lines
        // that hold more than glyph pixels.
        if (line.empty())
            continue;
        // After the first glyph, `##.##` is a row of pixels while `# wide letters` is a comment. A
        // comment also closes the current glyph, so pixel rows after it are refused; an empty line
        // does not.
        if (line[0] == '#' && (!seen_glyph || line.find_first_not_of("#.") != std::string::npos)) {
            current = nullptr;
            continue;
        }
        if (line.rfind("height ", 0) == 0 || line.rfind("space ", 0) == 0 || line.rfind("gap ", 0) == 0) {
            // `atoi` gives 0 for text that is not a number, so the range check refuses that as
            // well.
            const int value = std::atoi(line.c_str() + line.find(' ') + 1);
            if (value <= 0 || value > 64)
                return fail("value out of range");
            (line[0] == 'h' ? font.height : line[0] == 's' ? font.space : font.gap) = value;
            continue;
        }
        if (line.rfind("glyph ", 0) == 0) {
            // The six characters of `glyph ` plus one make 7. The cast matters where `char` is
            // signed: bytes from 128 up would be negative and pass the test.
            if (line.size() != 7 || static_cast<unsigned char>(line[6]) >= 128)
                return fail("expected: glyph C (one ASCII character)");
            // A character given twice starts again from an empty glyph, so the later drawing wins.
            current = &font.glyphs[static_cast<unsigned char>(line[6])];
            seen_glyph = true;
            *current = BitmapGlyph{};
            continue;
        }
        if (line.find_first_not_of("#.") != std::string::npos)
            return fail("unexpected line");
        if (!current)
            return fail("pixel row outside a glyph");
        // Rows are refused while the height is 0, so the `height` line has to come before the
        // first pixel row.
        if (font.height == 0 || static_cast<int>(current->rows.size()) >= font.height)
            return fail("glyph taller than the font height");
        current->rows.push_back(line);
        // Rows may differ in length: the longest sets the width, and the missing pixels of shorter
        // ones stay unset.
        current->width = std::max(current->width, static_cast<int>(line.size()));
    }
    if (font.height == 0) {
        error = path + ": no height given";
        return false;
    }
    return true;
}

// Gaps are counted between characters, not after the last: widths 5 and 3 with a gap of 1 give 9.
// A character without a glyph, or with an empty one, takes `font.space`.
int text_width(const BitmapFont& font, const std::string& text)
{
    int width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const BitmapGlyph* g = c < 128 ? &font.glyphs[c] : nullptr;
        width += (g && g->width) ? g->width : font.space;
        if (i + 1 < text.size())
            width += font.gap;
    }
    return width;
}

Mask text_mask(const BitmapFont& font, const std::string& text)
{
    // Empty text still gets one blank column.
    Mask mask(std::max(1, text_width(font, text)), font.height);
    int pen = 0;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const BitmapGlyph* g = c < 128 ? &font.glyphs[c] : nullptr;
        if (!g || !g->width) {
            // The same fallback as in `text_width`. It works byte by byte, so a two-byte UTF-8
            // character leaves two spaces.
            pen += font.space + font.gap;
            continue;
        }
        for (size_t y = 0; y < g->rows.size(); ++y)
            for (size_t x = 0; x < g->rows[y].size(); ++x)
                if (g->rows[y][x] == '#')
                    mask.set(pen + static_cast<int>(x), static_cast<int>(y));
        pen += g->width + font.gap;
    }
    return mask;
}

namespace {
// Ink within three pixels on both sides of (x, y) in its row (a counter or
// the gap between two letters), or ink right beside it on its right (the
// next letter, which a shadow there would touch).
bool enclosed(const Mask& ink, int x, int y)
{
    bool left = false, right = false;
    for (int d = 1; d <= 3; ++d) {
        left |= ink.get(x - d, y);
        right |= ink.get(x + d, y);
    }
    return (left && right) || ink.get(x + 1, y - 1) || ink.get(x + 1, y) || ink.get(x + 1, y + 1);
}
}  // namespace

namespace {
Mask emboldened(const Mask& mask, bool bold)
{
    if (!bold)
        return mask;
    Mask ink(mask.width + 1, mask.height);
    for (int j = 0; j < mask.height; ++j)
        for (int i = 0; i < mask.width; ++i)
            if (mask.get(i, j)) {
                ink.set(i, j);
                ink.set(i + 1, j);
            }
    return ink;
}
}  // namespace

void draw_text_mask(Canvas& canvas, const Mask& mask, int x, int y, const TextStyle& style, const Mask* line)
{
    const Mask ink = emboldened(mask, style.bold);
    const Mask all = line ? emboldened(*line, style.bold) : ink;
    if (style.shadow >= 0)
        for (int j = 0; j < ink.height; ++j)
            for (int i = 0; i < ink.width; ++i)
                if (ink.get(i, j))
                    for (auto [dx, dy] : {std::pair{1, 1}, std::pair{1, 0}, std::pair{0, 1}})
                        if (!all.get(i + dx, j + dy) && !(style.shadow_open && enclosed(all, i + dx, j + dy)))
                            canvas.set(x + i + dx, y + j + dy, static_cast<uint8_t>(style.shadow));
    const int rows = std::max(1, ink.height - 1);
    for (int j = 0; j < ink.height; ++j) {
        const double t = style.top + (style.bottom - style.top) * j / rows;
        for (int i = 0; i < ink.width; ++i)
            if (ink.get(i, j))
                canvas.set(x + i, y + j, style.ramp.at(static_cast<int>(std::lround(t * (style.ramp.count - 1)))));
    }
}

void draw_small_text(Canvas& canvas, const BitmapFont& font, int x, int y, const std::string& text,
                     const TextStyle& style)
{
    if (!style.bold) {
        draw_text_mask(canvas, text_mask(font, text), x, y, style);
        return;
    }
    BitmapFont spaced = font;
    spaced.gap += 1;
    draw_text_mask(canvas, text_mask(spaced, text), x, y, style);
}

void draw_bevel_mask(Canvas& canvas, const Mask& mask, int x, int y, const BevelStyle& style)
{
    const int w = mask.width, h = mask.height;
    if (style.glow.count > 0 && style.glow_px > 0) {
        const Mask padded = pad_mask(mask, style.glow_px);
        const std::vector<int> out = outside_distance(padded);
        for (int j = 0; j < padded.height; ++j)
            for (int i = 0; i < padded.width; ++i) {
                const int d = out[j * padded.width + i];
                if (d == 0 || d > style.glow_px * 10)
                    continue;
                const double t = 1.0 - d / (style.glow_px * 10.0);
                const int sx = x + i - style.glow_px, sy = y + j - style.glow_px;
                // The glow adds to what lies beneath: never darker than the ground.
                const uint8_t c = style.glow.pick(t * t, sx, sy);
                const uint8_t under = canvas.get(sx, sy);
                if (under < style.glow.first || under >= style.glow.first + style.glow.count || under < c)
                    canvas.set(sx, sy, c);
            }
    }
    if (style.shadow >= 0)
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                if (mask.get(i, j))
                    canvas.set(x + i + style.shadow_dx, y + j + style.shadow_dy, static_cast<uint8_t>(style.shadow));
    // The letters with their extrusion, as one shape for the outline.
    const int depth = std::max(0, style.extrude_px);
    Mask solid(w + depth, h + depth);
    for (int k = 0; k <= depth; ++k)
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                if (mask.get(i, j))
                    solid.set(i + k, j + k);
    if (style.outline >= 0)
        for (int j = -1; j <= solid.height; ++j)
            for (int i = -1; i <= solid.width; ++i)
                if (!solid.get(i, j) &&
                    (solid.get(i - 1, j) || solid.get(i + 1, j) || solid.get(i, j - 1) || solid.get(i, j + 1) ||
                     solid.get(i + 1, j + 1) || solid.get(i - 1, j - 1)))
                    canvas.set(x + i, y + j, static_cast<uint8_t>(style.outline));
    for (int k = depth; k >= 1; --k) {
        const double t = style.extrude_light * (0.6 + 0.4 * (depth - k + 1) / depth);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                if (mask.get(i, j)) {
                    // The side facing down is darker than the one facing right.
                    const bool bottom_face = !mask.get(i, j + 1);
                    canvas.set(x + i + k, y + j + k, style.face.pick(bottom_face ? t * 0.7 : t, x + i + k, y + j + k));
                }
    }

    const std::vector<int> in = inside_distance(mask);
    const int bevel = std::max(1, style.bevel_px) * 10;
    auto height_at = [&](int i, int j) {
        if (i < 0 || j < 0 || i >= w || j >= h)
            return 0.0;
        return std::min(in[j * w + i], bevel) / double(bevel);
    };
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            if (!mask.get(i, j))
                continue;
            const double flat = style.flat_top + (style.flat_bottom - style.flat_top) * j / std::max(1, h - 1);
            double t = flat;
            if (in[j * w + i] < bevel) {
                // Slope of the rim: facing up-left it catches the light.
                const double gx = height_at(i + 1, j) - height_at(i - 1, j);
                const double gy = height_at(i, j + 1) - height_at(i, j - 1);
                const double len = std::sqrt(gx * gx + gy * gy);
                const double facing = len > 0 ? (gx + gy) / (len * std::sqrt(2.0)) : 0.0;
                t = std::clamp(flat + 0.55 * facing, 0.0, 1.0);
            }
            canvas.set(x + i, y + j, style.face.pick(t, x + i, y + j));
        }
}
