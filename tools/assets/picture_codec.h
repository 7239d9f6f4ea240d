// The compressed picture format on the tool side: an encoder for our own
// pictures and a checked decoder (the same one the game uses, see
// gfx/picture_decode.h). Usable from any tool file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gfx/picture_decode.h"

// After about this many output bytes the encoder puts its one segment mark.
constexpr uint32_t SEGMENT_MARK_AFTER_BYTES = 40960;
// Streams are kept with the program padded with zeros to this multiple.
constexpr uint32_t PICTURE_PADDING = 16;

// Encodes 64000 pixels (any length works; the game's pictures are 64000) into
// a stream ending in the end mark, padded with zeros to a multiple of 16.
std::vector<uint8_t> encode_picture(std::span<const uint8_t> pixels64000);

// Decodes a stream into 64000 bytes; the status says whether the stream was
// well formed and filled the picture exactly.
PictureDecodeResult decode_picture(std::span<const uint8_t> stream, std::vector<uint8_t>& pixels);
