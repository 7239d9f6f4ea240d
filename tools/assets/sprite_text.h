// Sprites drawn as text: the pointer, the path dots and the font glyphs are
// kept in the repository as grids of characters, each character standing for
// one palette index ('.' is transparent). This reads such files and packs
// their items into the game's Sprite format.
//
//   # comment                       (also after an item line or a grid row;
//                                   so '#' cannot stand for a colour)
//   colour CH INDEX                 CH stands for palette index INDEX
//   sprite NAME [down N] [right N]  a new item; its origin offset is
//   glyph CH [down N] [right N]     N(down) * 320 + N(right); for glyphs the
//                                   name is the character itself
//   |..ab..|                        one grid row, all rows of an item equally long
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct TextSprite {
    std::string name;
    int line = 0;  // where the item starts, for messages
    int down = 0;
    int right = 0;
    int width = 0;
    int height = 0;
    std::vector<int16_t> pixels;  // row by row; -1 transparent, else the index
};

// False with a one-line message "FILE:LINE: problem" on any error.
bool load_text_sprites(const std::string& path, std::vector<TextSprite>& items, std::string& error);

// The origin offset of a sprite drawn `down` rows and `right` columns away.
int16_t sprite_origin_offset(int down, int right);

// Packs pixels (-1 transparent) into the Sprite format, including the extra
// zero control word when height * width is a multiple of 16.
std::vector<uint8_t> encode_sprite(int16_t origin, int width, int height, std::span<const int16_t> pixels);
inline std::vector<uint8_t> encode_sprite(const TextSprite& s)
{
    return encode_sprite(sprite_origin_offset(s.down, s.right), s.width, s.height, s.pixels);
}

// Asset files shared by the sprite commands.
bool read_whole_file(const char* path, std::vector<uint8_t>& bytes);
bool write_whole_file(const char* path, std::span<const uint8_t> bytes);
