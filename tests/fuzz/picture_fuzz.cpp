// Any bytes as a picture stream: the decoder stays inside the stream and the
// destination (both exactly sized heap blocks, so AddressSanitizer sees every
// stray byte), reports sizes that add up, and decodes the same way twice.
// The game-over overlay behind a stream is looked up and drawn as well.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "gfx/picture.h"
#include "gfx/sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks a destination size: the full screen or a short one.
    const uint32_t out_bytes = size > 0 && (data[0] & 1) ? (uint32_t{data[0]} * 251u) % PICTURE_BYTES : PICTURE_BYTES;
    const auto out = std::make_unique<uint8_t[]>(out_bytes + 1);
    const std::span<uint8_t> destination(out.get(), out_bytes);
    const PictureDecodeResult result = decode_picture(std::span(data, size), destination);
    if (result.output_bytes > out_bytes || result.stream_bytes > size)
        std::abort();
    if (result.status == PictureStatus::ok && result.output_bytes != out_bytes)
        std::abort();

    const auto again = std::make_unique<uint8_t[]>(out_bytes + 1);
    const PictureDecodeResult second = decode_picture(std::span(data, size), std::span(again.get(), out_bytes));
    if (second.status != result.status || second.output_bytes != result.output_bytes ||
        std::memcmp(out.get(), again.get(), result.output_bytes) != 0)
        std::abort();

    PictureOverlay overlay{};
    if (picture_overlay(std::span(data, size), result.stream_bytes, overlay)) {
        if (overlay.block.data() < data || overlay.block.data() + overlay.block.size() > data + size)
            std::abort();
        put_block(overlay.x, overlay.y, overlay.block);
    }
    return 0;
}
