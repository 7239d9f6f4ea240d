// Asset commands for sprites and pixel blocks:
//   sprite IN.png OUT [--origin N] [--transparent INDEX]
//   pixel-block IN.png OUT
//   sprite-block SPRITES.txt OUT   the pointer and the path dots (gfx/sprite_block.h)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "asset_tool.h"
#include "gfx/sprite_block.h"
#include "png_io.h"
#include "sprite_text.h"

namespace {

// Turns indexed PNGs, or a text file of sprites, into the game's binary picture formats. The two
// PNG commands load through load_indexed, which reports its own errors, and then encode the
// palette indices: sprite marks one index as transparent, pixel-block copies them behind a small
// header. sprite-block encodes every item of its list and compares it with its slot in
// SPRITE_BLOCK_SLOTS. All three build the complete output in memory before writing, so an input
// that is refused leaves the output file alone.
constexpr int DEFAULT_TRANSPARENT_INDEX = 0;

// Prints its own message under the given command name, so callers just return 2 on false.
bool load_indexed(const char* command, const char* path, PngImage& image)
{
    std::string error;
    if (!read_png(path, image, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", command, path, error.c_str());
        return false;
    }
    if (!image.indexed) {
        std::fprintf(stderr, "%s: %s: need an 8-bit indexed PNG\n", command, path);
        return false;
    }
    // pixel-block stores each dimension in two bytes; a larger one would lose its upper bits.
    if (image.width > 0xFFFF || image.height > 0xFFFF) {
        std::fprintf(stderr, "%s: %s: image too large\n", command, path);
        return false;
    }
    return true;
}

// The whole text has to be a number: "12x" stops at the x and is refused. Empty text needs its own
// test, as strtol also ends at the terminator there. A number too large for long comes back as the
// type's limit, which lies outside the ranges used here.
bool parse_option(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return *text != '\0' && *end == '\0' && value >= low && value <= high;
}

int run_sprite(int argc, char** argv)
{
    long origin = 0, transparent = DEFAULT_TRANSPARENT_INDEX;
    const char* paths[2] = {nullptr, nullptr};
    int path_count = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--origin") == 0 && i + 1 < argc) {
            if (!parse_option(argv[++i], -32768, 32767, origin)) {
                std::fprintf(stderr, "sprite: --origin needs a number from -32768 to 32767\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--transparent") == 0 && i + 1 < argc) {
            if (!parse_option(argv[++i], 0, 255, transparent)) {
                std::fprintf(stderr, "sprite: --transparent needs an index from 0 to 255\n");
                return 2;
            }
        } else if (path_count < 2 && argv[i][0] != '-') {
            paths[path_count++] = argv[i];
        } else {
            std::fprintf(stderr, "sprite: usage: sprite IN.png OUT [--origin N] [--transparent INDEX]\n");
            return 2;
        }
    }
    if (path_count != 2) {
        std::fprintf(stderr, "sprite: usage: sprite IN.png OUT [--origin N] [--transparent INDEX]\n");
        return 2;
    }
    PngImage image;
    if (!load_indexed("sprite", paths[0], image))
        return 2;
    std::vector<int16_t> pixels(image.pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = image.pixels[i] == transparent ? int16_t{-1} : int16_t{image.pixels[i]};
    const std::vector<uint8_t> bytes = encode_sprite(static_cast<int16_t>(origin), static_cast<int>(image.width),
                                                     static_cast<int>(image.height), pixels);
    if (!write_whole_file(paths[1], bytes)) {
        std::fprintf(stderr, "sprite: cannot write %s\n", paths[1]);
        return 2;
    }
    return 0;
}

int run_pixel_block(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "pixel-block: usage: pixel-block IN.png OUT\n");
        return 2;
    }
    PngImage image;
    if (!load_indexed("pixel-block", argv[1], image))
        return 2;
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(image.height & 0xFF), static_cast<uint8_t>(image.height >> 8),
                                  static_cast<uint8_t>(image.width & 0xFF), static_cast<uint8_t>(image.width >> 8)};
    bytes.insert(bytes.end(), image.pixels.begin(), image.pixels.end());
    if (!write_whole_file(argv[2], bytes)) {
        std::fprintf(stderr, "pixel-block: cannot write %s\n", argv[2]);
        return 2;
    }
    return 0;
}

// The items must come in the block's order with exactly the sizes the game
// expects, so that the fixed offsets of gfx/sprite_block.h hold.
int run_sprite_block(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "sprite-block: usage: sprite-block SPRITES.txt OUT\n");
        return 2;
    }
    std::vector<TextSprite> items;
    std::string error;
    if (!load_text_sprites(argv[1], items, error)) {
        std::fprintf(stderr, "sprite-block: %s\n", error.c_str());
        return 2;
    }
    constexpr size_t slot_count = std::size(SPRITE_BLOCK_SLOTS);
    if (items.size() != slot_count) {
        std::fprintf(stderr, "sprite-block: %s: %zu sprites, the block holds %zu\n", argv[1], items.size(), slot_count);
        return 2;
    }
    std::vector<uint8_t> block;
    for (size_t i = 0; i < slot_count; ++i) {
        const SpriteSlot& slot = SPRITE_BLOCK_SLOTS[i];
        const TextSprite& s = items[i];
        const std::vector<uint8_t> bytes = encode_sprite(s);
        if (s.width != slot.width || s.height != slot.height || sprite_origin_offset(s.down, s.right) != slot.origin ||
            bytes.size() != slot.bytes) {
            std::fprintf(stderr,
                         "sprite-block: %s:%d: '%s' is %d x %d, origin %d, %zu bytes; "
                         "its slot wants %u x %u, origin %d, %u bytes\n",
                         argv[1], s.line, s.name.c_str(), s.width, s.height, sprite_origin_offset(s.down, s.right),
                         bytes.size(), slot.width, slot.height, slot.origin, slot.bytes);
            return 2;
        }
        block.insert(block.end(), bytes.begin(), bytes.end());
    }
    if (block.size() != SPRITE_BLOCK_BYTES || !write_whole_file(argv[2], block)) {
        std::fprintf(stderr, "sprite-block: cannot write %s\n", argv[2]);
        return 2;
    }
    return 0;
}

const AssetCommand sprite_command("sprite", "sprite IN.png OUT [--origin N] [--transparent INDEX]", run_sprite);
const AssetCommand pixel_block_command("pixel-block", "pixel-block IN.png OUT", run_pixel_block);
const AssetCommand sprite_block_command("sprite-block", "sprite-block SPRITES.txt OUT", run_sprite_block);

}  // namespace
