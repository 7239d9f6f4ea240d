#include "sprite_text.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr int SCREEN_PITCH = 320;
constexpr int MAX_SPRITE_SIDE = 320;

std::string strip_comment(const std::string& line)
{
    // A '#' inside a grid row is a grid character; comments follow the row.
    if (!line.empty() && line[0] == '|') {
        // The cut is at the second bar, so "|.a.| note" becomes "|.a.|" even without a '#'. A row
        // with no second bar is returned whole, and the loader's check on the last character then
        // rejects it.
        const size_t end = line.find('|', 1);
        return end == std::string::npos ? line : line.substr(0, end + 1);
    }
    const size_t hash = line.find('#');
    return hash == std::string::npos ? line : line.substr(0, hash);
}

bool parse_int(const std::string& word, int low, int high, int& value)
{
    // strtol on an empty word would stop at the terminator and yield 0, which would pass as a
    // number.
    if (word.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    // Trailing characters as in "12x" leave end short of the terminator. Values too big for long
    // are clamped by strtol, so the range test rejects them too.
    if (*end != '\0' || v < low || v > high)
        return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

int16_t sprite_origin_offset(int down, int right)
{
    // Down 2 and right -3 give 2 * 320 - 3 = 637; negative values move the origin up or left.
    return static_cast<int16_t>(down * SCREEN_PITCH + right);
}

bool load_text_sprites(const std::string& path, std::vector<TextSprite>& items, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    // Indexed by byte value: -2 means no colour given yet, -1 transparent, 0 to 255 a palette
    // index.
    std::array<int, 256> colours;
    colours.fill(-2);
    colours['.'] = -1;
    items.clear();
    std::string raw;
    int line_no = 0;
    // Captures line_no by reference, so a message carries the line number current when it is
    // called. Items read before the failure stay in the vector.
    auto fail = [&](const std::string& what) {
        error = path + ":" + std::to_string(line_no) + ": " + what;
        return false;
    };
    while (std::getline(in, raw)) {
        ++line_no;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::string line = strip_comment(raw);
        if (!line.empty() && line[0] == '|') {
            if (items.empty())
                return fail("grid row before any sprite or glyph line");
            if (line.size() < 3 || line.back() != '|')
                return fail("grid row must be |...| with at least one pixel");
            TextSprite& s = items.back();
            const int width = static_cast<int>(line.size()) - 2;
            // The first row fixes the width; while height is 0 there is nothing to compare with.
            if (s.height > 0 && width != s.width)
                return fail("grid row of " + std::to_string(width) + " pixels, the item has " +
                            std::to_string(s.width));
            if (width > MAX_SPRITE_SIDE || s.height >= MAX_SPRITE_SIDE)
                return fail("sprite too large");
            s.width = width;
            for (int i = 0; i < width; ++i) {
                const unsigned char ch = static_cast<unsigned char>(line[1 + i]);
                if (colours[ch] == -2)
                    return fail(std::string("no colour given for '") + static_cast<char>(ch) + "'");
                // The index is stored, not the character, so giving a character a new colour later
                // leaves earlier rows unchanged.
                s.pixels.push_back(static_cast<int16_t>(colours[ch]));
            }
            ++s.height;
            continue;
        }
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword))
            continue;
        if (keyword == "colour") {
            std::string ch, index;
            int value = 0;
            if (!(words >> ch >> index) || ch.size() != 1 || !parse_int(index, 0, 255, value))
                return fail("expected: colour CH INDEX (0..255)");
            if (ch[0] == '.' || ch[0] == '|' || ch[0] == ' ')
                return fail("'.', '|' and space cannot be colours");
            std::string extra;
            if (words >> extra)
                return fail("unexpected '" + extra + "'");
            colours[static_cast<unsigned char>(ch[0])] = value;
        } else if (keyword == "sprite" || keyword == "glyph") {
            TextSprite s;
            s.line = line_no;
            if (!(words >> s.name))
                return fail("expected a name after " + keyword);
            if (keyword == "glyph" && s.name.size() != 1)
                return fail("a glyph is named by one character");
            std::string key, value;
            // Offsets may come in either order, and a repeated key overwrites the earlier value.
            while (words >> key) {
                int v = 0;
                if (!(words >> value) || (key != "down" && key != "right") ||
                    !parse_int(value, -(MAX_SPRITE_SIDE), MAX_SPRITE_SIDE, v))
                    return fail("expected: down N or right N");
                (key == "down" ? s.down : s.right) = v;
            }
            if (!items.empty() && items.back().height == 0)
                return fail("item '" + items.back().name + "' has no grid rows");
            items.push_back(std::move(s));
        } else {
            return fail("unknown line '" + keyword + "'");
        }
    }
    if (!items.empty() && items.back().height == 0) {
        // Reading has reached the end of the file, so the message is pointed back at the line
        // where the item began.
        line_no = items.back().line;
        return fail("item '" + items.back().name + "' has no grid rows");
    }
    return true;
}

std::vector<uint8_t> encode_sprite(int16_t origin, int width, int height, std::span<const int16_t> pixels)
{
    std::vector<uint8_t> out;
    auto word = [&](uint16_t w) {
        out.push_back(static_cast<uint8_t>(w & 0xFF));
        out.push_back(static_cast<uint8_t>(w >> 8));
    };
    word(static_cast<uint16_t>(origin));
    word(static_cast<uint16_t>(height));
    word(static_cast<uint16_t>(width));
    const size_t positions = size_t(width) * size_t(height);
    // One group per 16 positions; the last group may cover fewer (or none:
    // then it is the lone zero word the reader takes after the 16th bit).
    for (size_t first = 0; first <= positions; first += 16) {
        uint16_t control = 0;
        std::vector<uint8_t> colours;
        for (size_t i = first; i < first + 16 && i < positions; ++i) {
            if (pixels[i] >= 0) {
                control = static_cast<uint16_t>(control | (1u << (i - first)));
                colours.push_back(static_cast<uint8_t>(pixels[i]));
            }
        }
        word(control);
        out.insert(out.end(), colours.begin(), colours.end());
    }
    return out;
}

bool read_whole_file(const char* path, std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    bytes.clear();
    uint8_t buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + got);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool write_whole_file(const char* path, std::span<const uint8_t> bytes)
{
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered data may reach the disk only at fclose, so its result counts too. It stands first
    // so that the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}
