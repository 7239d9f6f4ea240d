// The full-screen pictures: compressed streams (format in
// gfx/picture_decode.h) decoded straight into the frame buffer, and the
// screens that show them. Every picture uses game_palette; the callers fade
// out before showing one so that it is decoded out of sight.
#pragma once

#include <cstdint>
#include <span>

#include "gfx/picture_decode.h"

// Decodes the stream into the destination (64000 bytes). A malformed stream
// stops the decoding at the faulty item, inside the destination; the status
// says what was wrong.
PictureDecodeResult decode_picture(std::span<const uint8_t> picture, std::span<uint8_t> destination);
// decode_picture into the frame buffer at pixel (0, 0).
PictureDecodeResult show_picture(std::span<const uint8_t> picture);

// The game-over overlay kept behind the pause picture's stream, at the next
// multiple of 16 bytes: 16-bit y, 16-bit x, then a PixelBlock.
struct PictureOverlay {
    int16_t x;
    int16_t y;
    std::span<const uint8_t> block;
};
constexpr uint32_t OVERLAY_ALIGN_BYTES = 16;
constexpr uint32_t OVERLAY_POSITION_BYTES = 4;
// `stream_bytes` is what decoding the blob's stream consumed. False when the
// blob holds no complete overlay there.
bool picture_overlay(std::span<const uint8_t> blob, uint32_t stream_bytes, PictureOverlay& overlay);

void show_title_picture();         // then fade_in
void show_menu_picture();          // then fade_in
void show_scroll_picture();        // palette unchanged; the caller fades in
void show_highscore_picture();     // palette unchanged
void show_pause_picture();         // then fade_in
void show_game_over_picture();     // the pause picture with the overlay, then fade_in
void show_instructions_picture();  // palette unchanged
