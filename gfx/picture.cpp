/*
 * Decodes compressed pictures into a given buffer or the frame buffer, and locates the overlay
 * behind a stream from the stream_bytes count a decode reports.
 */
#include "gfx/picture.h"

#include "gfx/sprite.h"
#include "pc/pc.h"

PictureDecodeResult decode_picture(std::span<const uint8_t> picture, std::span<uint8_t> destination)
{
    return decode_picture_stream(picture, destination);
}

PictureDecodeResult show_picture(std::span<const uint8_t> picture)
{
    return decode_picture(picture, std::span<uint8_t>(pc_frame_buffer(), SCREEN_BYTES));
}

bool picture_overlay(std::span<const uint8_t> blob, uint32_t stream_bytes, PictureOverlay& overlay)
{
    // Rounds up to a multiple of 16: 33 gives 48, while 32 stays 32.
    const size_t at = (size_t{stream_bytes} + OVERLAY_ALIGN_BYTES - 1) / OVERLAY_ALIGN_BYTES * OVERLAY_ALIGN_BYTES;
    if (blob.size() < at + OVERLAY_POSITION_BYTES + BLOCK_HEADER_BYTES)
        return false;
    // Low byte first, and y comes before x, unlike the struct's order.
    overlay.y = static_cast<int16_t>(blob[at] | (blob[at + 1] << 8));
    overlay.x = static_cast<int16_t>(blob[at + 2] | (blob[at + 3] << 8));
    overlay.block = blob.subspan(at + OVERLAY_POSITION_BYTES);
    const uint16_t height = static_cast<uint16_t>(overlay.block[0] | (overlay.block[1] << 8));
    const uint16_t width = static_cast<uint16_t>(overlay.block[2] | (overlay.block[3] << 8));
    // The overlay is already filled in when this yields false, so only the result tells whether
    // the pixels are complete.
    return overlay.block.size() >= block_bytes(width, height);
}
