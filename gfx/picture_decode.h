// The picture stream decoder, shared by the game (which decodes straight into
// the frame buffer) and the asset compiler (which checks and dumps streams).
// It is a pure function of its two spans: it never reads past the stream and
// never writes outside the destination, whatever the stream holds.
//
// Stream layout: 16-bit little-endian control words, taken least significant
// bit first, interleaved with data bytes. The next control word is read the
// moment the 16th bit of the current one has been taken, before any data byte
// of the item that bit belongs to.
//
//   flags     data                      item
//   1         byte b                    literal b
//   0 0 b1 b0 byte o                    short match: length 2*b1+b0+2, distance 256-o
//   0 1       word w, w[10:8] != 0      long match: length w[10:8]+2
//   0 1       word w, w[10:8] == 0, n   n=0 end, n=1 segment mark, else length n+1
//
//   long distance = 8192 - (w[15:11] * 256 + w[7:0])
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

constexpr uint32_t PICTURE_BYTES = 64000;
constexpr uint32_t SHORT_MATCH_WINDOW = 256;
constexpr uint32_t LONG_MATCH_WINDOW = 8192;
constexpr uint8_t STREAM_END_MARK = 0;
constexpr uint8_t SEGMENT_MARK = 1;

enum class PictureStatus : uint8_t {
    ok,                  // end mark reached after exactly the destination's size
    short_output,        // end mark reached before the destination was filled
    stream_ended,        // the stream ran out before its end mark
    match_before_start,  // a match reached back before the first output byte
    output_overflow,     // an item would have written past the destination
};

const char* picture_status_text(PictureStatus status);

struct PictureDecodeResult {
    PictureStatus status;
    uint32_t output_bytes;  // bytes written to the destination
    uint32_t stream_bytes;  // bytes of the stream consumed
};

// Decodes until the end mark or the first fault; on a fault the destination
// holds what was written up to the faulty item and nothing more.
inline PictureDecodeResult decode_picture_stream(std::span<const uint8_t> stream, std::span<uint8_t> out)
{
    const size_t in_size = stream.size();
    const size_t out_size = out.size();
    size_t in = 0;
    size_t pos = 0;
    uint16_t control = 0;
    int bits_left = 0;
    auto result = [&](PictureStatus s) {
        return PictureDecodeResult{s, static_cast<uint32_t>(pos), static_cast<uint32_t>(in)};
    };
    auto read_control = [&]() -> bool {
        if (in_size - in < 2)
            return false;
        control = static_cast<uint16_t>(stream[in] | (stream[in + 1] << 8));
        in += 2;
        bits_left = 16;
        return true;
    };
    // Takes one flag bit into `bit`; false when the control word that must
    // follow a 16th bit is missing.
    auto take_bit = [&](unsigned& bit) -> bool {
        bit = control & 1u;
        control = static_cast<uint16_t>(control >> 1);
        if (--bits_left == 0)
            return read_control();
        return true;
    };
    auto copy_match = [&](size_t length, size_t distance) -> PictureStatus {
        if (distance > pos)
            return PictureStatus::match_before_start;
        if (length > out_size - pos)
            return PictureStatus::output_overflow;
        // Byte by byte: a distance shorter than the length repeats bytes.
        for (size_t i = 0; i < length; ++i, ++pos)
            out[pos] = out[pos - distance];
        return PictureStatus::ok;
    };

    if (!read_control())
        return result(PictureStatus::stream_ended);
    for (;;) {
        unsigned flag = 0;
        if (!take_bit(flag))
            return result(PictureStatus::stream_ended);
        if (flag) {
            if (in >= in_size)
                return result(PictureStatus::stream_ended);
            if (pos >= out_size)
                return result(PictureStatus::output_overflow);
            out[pos++] = stream[in++];
            continue;
        }
        if (!take_bit(flag))
            return result(PictureStatus::stream_ended);
        if (!flag) {
            unsigned b1 = 0, b0 = 0;
            if (!take_bit(b1) || !take_bit(b0) || in >= in_size)
                return result(PictureStatus::stream_ended);
            const size_t length = 2 * b1 + b0 + 2;
            const size_t distance = SHORT_MATCH_WINDOW - stream[in++];
            const PictureStatus s = copy_match(length, distance);
            if (s != PictureStatus::ok)
                return result(s);
            continue;
        }
        if (in_size - in < 2)
            return result(PictureStatus::stream_ended);
        const uint16_t w = static_cast<uint16_t>(stream[in] | (stream[in + 1] << 8));
        in += 2;
        const size_t distance = LONG_MATCH_WINDOW - ((w >> 11) * 256u + (w & 0xFFu));
        size_t length = ((w >> 8) & 7u) + 2;
        if (length == 2) {
            if (in >= in_size)
                return result(PictureStatus::stream_ended);
            const uint8_t n = stream[in++];
            if (n == STREAM_END_MARK)
                return result(pos == out_size ? PictureStatus::ok : PictureStatus::short_output);
            if (n == SEGMENT_MARK)
                continue;  // a flat address space has no windows to move
            length = size_t{n} + 1;
        }
        const PictureStatus s = copy_match(length, distance);
        if (s != PictureStatus::ok)
            return result(s);
    }
}

inline const char* picture_status_text(PictureStatus status)
{
    switch (status) {
    case PictureStatus::ok:
        return "ok";
    case PictureStatus::short_output:
        return "stream ends before the picture is complete";
    case PictureStatus::stream_ended:
        return "stream ends before its end mark";
    case PictureStatus::match_before_start:
        return "match reaches before the first byte";
    case PictureStatus::output_overflow:
        return "output runs past the picture";
    }
    return "unknown status";
}
