// The font block command:
//   font-block MENU.txt PLAY.txt INITIALS.txt OUT
// Compiles the two fonts and the initials (sprite text files, see
// sprite_text.h) into FONT_BLOCK, the layout of gfx/font_block.h. Every
// area must fit its size exactly; the rest of each area is zero.
#include <cstdio>
#include <string>
#include <vector>

#include "asset_tool.h"
#include "font_block.h"
#include "gfx/font_block.h"
#include "sprite_text.h"

namespace {

constexpr int MIN_GLYPH_WIDTH = 2;
constexpr int MAX_GLYPH_WIDTH = 8;

bool fail(const std::string& message)
{
    std::fprintf(stderr, "font-block: %s\n", message.c_str());
    return false;
}

void put_word(std::vector<uint8_t>& block, uint32_t at, uint16_t value)
{
    block[at] = static_cast<uint8_t>(value & 0xFF);
    block[at + 1] = static_cast<uint8_t>(value >> 8);
}

bool place(std::vector<uint8_t>& block, uint32_t at, uint32_t room, const std::vector<uint8_t>& bytes,
           const std::string& what)
{
    if (bytes.size() > room)
        return fail(what + " takes " + std::to_string(bytes.size()) + " bytes, its area holds " + std::to_string(room));
    std::copy(bytes.begin(), bytes.end(), block.begin() + at);
    return true;
}

// A font: exactly the characters of FONT_CHARACTER_SET, each once, glyphs
// packed one after another behind the index.
bool build_font(const char* path, uint32_t font_offset, uint32_t glyph_room, std::vector<uint8_t>& block)
{
    std::vector<TextSprite> glyphs;
    std::string error;
    if (!load_text_sprites(path, glyphs, error))
        return fail(error);
    std::vector<bool> seen(FONT_CHARACTERS, false);
    std::vector<uint8_t> area;
    for (const TextSprite& g : glyphs) {
        const unsigned char ch = static_cast<unsigned char>(g.name[0]);
        const std::string where = std::string(path) + ":" + std::to_string(g.line) + ": glyph '" + g.name + "'";
        if (g.name.size() != 1 || FONT_CHARACTER_SET.find(static_cast<char>(ch)) == std::string_view::npos)
            return fail(where + " is not one of the font's characters");
        if (seen[ch])
            return fail(where + " is given twice");
        if (g.width < MIN_GLYPH_WIDTH || g.width > MAX_GLYPH_WIDTH)
            return fail(where + " is " + std::to_string(g.width) + " wide, glyphs are 2 to 8");
        seen[ch] = true;
        const uint32_t offset = FONT_INDEX_BYTES + static_cast<uint32_t>(area.size());
        put_word(block, font_offset + 2 * ch, static_cast<uint16_t>(offset));
        const std::vector<uint8_t> bytes = encode_sprite(g);
        area.insert(area.end(), bytes.begin(), bytes.end());
    }
    for (char ch : FONT_CHARACTER_SET)
        if (!seen[static_cast<unsigned char>(ch)])
            return fail(std::string(path) + ": no glyph for '" + ch + "'");
    return place(block, font_offset + FONT_INDEX_BYTES, glyph_room, area, std::string(path) + ": the glyphs");
}

bool build_initials(const char* path, std::vector<uint8_t>& block)
{
    std::vector<TextSprite> items;
    std::string error;
    if (!load_text_sprites(path, items, error))
        return fail(error);
    std::vector<bool> placed(INITIAL_LETTERS.size() + 1, false);
    for (const TextSprite& s : items) {
        const std::string where = std::string(path) + ":" + std::to_string(s.line) + ": '" + s.name + "'";
        const std::vector<uint8_t> bytes = encode_sprite(s);
        size_t slot = 0;
        if (s.name == "big_initial_Y") {
            if (s.width != BIG_INITIAL_SIZE || s.height != BIG_INITIAL_SIZE)
                return fail(where + " must be 14 x 14");
            if (!place(block, BIG_INITIAL_OFFSET, BIG_INITIAL_BYTES, bytes, where))
                return false;
            slot = INITIAL_LETTERS.size();
        } else {
            slot = s.name.size() == 1 ? INITIAL_LETTERS.find(s.name[0]) : std::string_view::npos;
            if (slot == std::string_view::npos)
                return fail(where + " is neither an initial (G H P S T Y) nor big_initial_Y");
            if (s.width != INITIAL_SIZE || s.height != INITIAL_SIZE)
                return fail(where + " must be 7 x 7");
            if (!place(block, static_cast<uint32_t>(INITIALS_OFFSET + slot * INITIAL_BYTES), INITIAL_BYTES, bytes,
                       where))
                return false;
        }
        if (placed[slot])
            return fail(where + " is given twice");
        placed[slot] = true;
    }
    for (size_t i = 0; i < placed.size(); ++i)
        if (!placed[i])
            return fail(std::string(path) + ": missing " +
                        (i < INITIAL_LETTERS.size() ? std::string("initial ") + INITIAL_LETTERS[i]
                                                    : std::string("big_initial_Y")));
    return true;
}

int run_font_block(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "font-block: usage: font-block MENU.txt PLAY.txt INITIALS.txt OUT\n");
        return 2;
    }
    std::vector<uint8_t> block;
    if (!compile_font_block(argv[1], argv[2], argv[3], block))
        return 2;
    if (!write_whole_file(argv[4], block)) {
        std::fprintf(stderr, "font-block: cannot write %s\n", argv[4]);
        return 2;
    }
    return 0;
}

const AssetCommand font_block_command("font-block", "font-block MENU.txt PLAY.txt INITIALS.txt OUT", run_font_block);

}  // namespace

bool compile_font_block(const std::string& menu, const std::string& play, const std::string& initials,
                        std::vector<uint8_t>& block)
{
    block.assign(FONT_BLOCK_BYTES, 0);
    return build_font(menu.c_str(), MENU_FONT_OFFSET, MENU_GLYPHS_BYTES, block) &&
        build_font(play.c_str(), PLAY_FONT_OFFSET, PLAY_GLYPHS_BYTES, block) && build_initials(initials.c_str(), block);
}
