// Any bytes as a sprite, a pixel block or a rectangle, at any position: the
// primitives write only inside the 64000-byte screen (a global with
// AddressSanitizer red zones on both sides) and read only inside the data,
// which is copied into a heap block of exactly its size.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "gfx/sprite.h"
#include "pc/pc.h"

namespace {

int16_t word(const uint8_t* at)
{
    return static_cast<int16_t>(at[0] | (at[1] << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // op, x, y, x2, y2, then the data.
    constexpr size_t PREFIX = 9;
    if (size < PREFIX)
        return 0;
    const uint8_t op = data[0];
    const int16_t x = word(data + 1), y = word(data + 3), x2 = word(data + 5), y2 = word(data + 7);
    const size_t bytes = size - PREFIX;
    const auto copy = std::make_unique<uint8_t[]>(bytes);
    std::memcpy(copy.get(), data + PREFIX, bytes);
    const std::span<const uint8_t> item(copy.get(), bytes);

    switch (op % 7) {
    case 0: {
        const uint32_t need = sprite_size(item);
        if (need > bytes)
            std::abort();
        draw_sprite(x, y, item);
        break;
    }
    case 1:
        shade_sprite(x, y, item);
        break;
    case 2:
        put_block(x, y, item);
        break;
    case 3: {
        // A destination of the size the data says, cut short by the low bits of op.
        const size_t room = bytes > 0 ? copy[0] * 97u + (op >> 3) : 0;
        const auto out = std::make_unique<uint8_t[]>(room);
        save_block(x, y, x2, y2, std::span(out.get(), room));
        break;
    }
    case 4: {
        const size_t image_bytes = (op & 0x80) ? SCREEN_BYTES : bytes;
        const auto image = std::make_unique<uint8_t[]>(image_bytes);
        copy_rect_from_image(x, y, x2, y2, std::span<const uint8_t>(image.get(), image_bytes));
        break;
    }
    case 5:
        line_colour = op;
        draw_line(x, y, x2, y2);
        break;
    default:
        draw_frame(x, y, x2, y2);
        break;
    }
    return 0;
}
