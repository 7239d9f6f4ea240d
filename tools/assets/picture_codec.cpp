#include "picture_codec.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "asset_tool.h"
#include "png_io.h"
#include "sprite_text.h"

namespace {

constexpr uint32_t MIN_MATCH = 2;
constexpr uint32_t MAX_SHORT_LENGTH = 5;
constexpr uint32_t MAX_LONG_LENGTH = 9;  // fits the three length bits of w
constexpr uint32_t MAX_MATCH = 256;      // the extended form's n + 1
constexpr uint32_t CHAIN_DEPTH = 256;    // candidates looked at per position
constexpr uint32_t EXTENDED_TRIES = 8;   // extended lengths tried one by one

// Item costs in stream bits (flag bits plus data bytes).
constexpr uint32_t LITERAL_BITS = 1 + 8;
constexpr uint32_t SHORT_BITS = 4 + 8;
constexpr uint32_t LONG_BITS = 2 + 16;
constexpr uint32_t EXTENDED_BITS = 2 + 16 + 8;

// Control words are reserved in the output where the decoder will read them:
// at the start, and right after the item part that took the 16th bit.
class StreamWriter {
public:
    StreamWriter() { reserve_control(); }
    void bit(unsigned b)
    {
        if (b)
            control_ |= static_cast<uint16_t>(1u << bits_);
        if (++bits_ == 16) {
            flush_control();
            reserve_control();
        }
    }
    void byte(uint8_t b) { out_.push_back(b); }
    void word(uint16_t w)
    {
        out_.push_back(static_cast<uint8_t>(w & 0xFF));
        out_.push_back(static_cast<uint8_t>(w >> 8));
    }
    std::vector<uint8_t> finish()
    {
        flush_control();
        while (out_.size() % PICTURE_PADDING != 0)
            out_.push_back(0);
        return std::move(out_);
    }

private:
    void reserve_control()
    {
        control_pos_ = out_.size();
        out_.push_back(0);
        out_.push_back(0);
        control_ = 0;
        bits_ = 0;
    }
    void flush_control()
    {
        out_[control_pos_] = static_cast<uint8_t>(control_ & 0xFF);
        out_[control_pos_ + 1] = static_cast<uint8_t>(control_ >> 8);
    }
    std::vector<uint8_t> out_;
    size_t control_pos_ = 0;
    uint16_t control_ = 0;
    unsigned bits_ = 0;
};

// The best matches found at one position: the longest within the short
// window and the longest within the long window (nearest first).
struct MatchInfo {
    uint16_t short_length = 0, short_distance = 0;
    uint16_t long_length = 0, long_distance = 0;
};

std::vector<MatchInfo> find_matches(std::span<const uint8_t> px)
{
    const size_t n = px.size();
    std::vector<MatchInfo> info(n);
    std::vector<int32_t> head(65536, -1);
    std::vector<int32_t> prev(n, -1);
    for (size_t i = 0; i + 1 < n; ++i) {
        const uint32_t key = (px[i] << 8) | px[i + 1];
        const size_t limit = std::min<size_t>(MAX_MATCH, n - i);
        MatchInfo& m = info[i];
        uint32_t depth = 0;
        for (int32_t j = head[key]; j >= 0 && depth < CHAIN_DEPTH; j = prev[j], ++depth) {
            const size_t distance = i - static_cast<size_t>(j);
            if (distance > LONG_MATCH_WINDOW)
                break;
            if (m.long_length >= limit && distance > SHORT_MATCH_WINDOW)
                break;
            // A candidate must at least pass the best length of its window;
            // one byte tells whether it can.
            const size_t to_beat = distance <= SHORT_MATCH_WINDOW ? m.short_length : m.long_length;
            if (to_beat > 0 && to_beat < limit && px[j + to_beat] != px[i + to_beat])
                continue;
            size_t len = 0;
            while (len < limit && px[j + len] == px[i + len])
                ++len;
            if (distance <= SHORT_MATCH_WINDOW && len > m.short_length) {
                m.short_length = static_cast<uint16_t>(len);
                m.short_distance = static_cast<uint16_t>(distance);
            }
            if (len > m.long_length) {
                m.long_length = static_cast<uint16_t>(len);
                m.long_distance = static_cast<uint16_t>(distance);
            }
            if (m.long_length >= limit && m.short_length >= std::min<size_t>(limit, MAX_SHORT_LENGTH))
                break;
        }
        prev[i] = head[key];
        head[key] = static_cast<int32_t>(i);
    }
    return info;
}

struct Choice {
    uint16_t length;  // 1 = literal
    uint16_t distance;
};

uint32_t match_bits(uint32_t length, const MatchInfo& m, uint16_t& distance)
{
    if (length <= MAX_SHORT_LENGTH && length <= m.short_length) {
        distance = m.short_distance;
        return SHORT_BITS;
    }
    distance = m.long_distance;
    return length <= MAX_LONG_LENGTH ? LONG_BITS : EXTENDED_BITS;
}

void emit_match(StreamWriter& w, uint32_t length, uint32_t distance)
{
    if (length <= MAX_SHORT_LENGTH && distance <= SHORT_MATCH_WINDOW) {
        const uint32_t code = length - 2;
        w.bit(0);
        w.bit(0);
        w.bit((code >> 1) & 1);
        w.bit(code & 1);
        w.byte(static_cast<uint8_t>(SHORT_MATCH_WINDOW - distance));
        return;
    }
    const uint32_t v = LONG_MATCH_WINDOW - distance;  // 0..8191
    const uint16_t base = static_cast<uint16_t>(((v >> 8) << 11) | (v & 0xFF));
    w.bit(0);
    w.bit(1);
    if (length <= MAX_LONG_LENGTH) {
        w.word(static_cast<uint16_t>(base | ((length - 2) << 8)));
    } else {
        w.word(base);
        w.byte(static_cast<uint8_t>(length - 1));
    }
}

void emit_mark(StreamWriter& w, uint8_t n)
{
    w.bit(0);
    w.bit(1);
    w.word(0);
    w.byte(n);
}

}  // namespace

// An optimal parse over the matches found: from the end backwards, each
// position takes the item that minimises the bits of the rest of the stream.
std::vector<uint8_t> encode_picture(std::span<const uint8_t> px)
{
    const size_t n = px.size();
    const std::vector<MatchInfo> info = find_matches(px);
    std::vector<uint32_t> cost(n + 1, 0);
    std::vector<Choice> choice(n);
    for (size_t i = n; i-- > 0;) {
        cost[i] = LITERAL_BITS + cost[i + 1];
        choice[i] = {1, 0};
        const MatchInfo& m = info[i];
        const uint32_t longest = std::max(m.long_length, m.short_length);
        // Extended lengths all cost the same; past a few of them only the
        // longest is worth trying (long runs would otherwise cost 256 steps).
        const uint32_t last_tried = std::min(longest, MAX_LONG_LENGTH + EXTENDED_TRIES);
        for (uint32_t len = MIN_MATCH; len <= longest; len = (len == last_tried && len < longest) ? longest : len + 1) {
            if (len == MIN_MATCH && m.short_length < MIN_MATCH)
                continue;  // length 2 exists only in the short window
            uint16_t distance = 0;
            const uint32_t c = match_bits(len, m, distance) + cost[i + len];
            if (c < cost[i]) {
                cost[i] = c;
                choice[i] = {static_cast<uint16_t>(len), distance};
            }
        }
    }

    StreamWriter w;
    bool segment_done = false;
    for (size_t i = 0; i < n;) {
        if (!segment_done && i >= SEGMENT_MARK_AFTER_BYTES) {
            emit_mark(w, SEGMENT_MARK);
            segment_done = true;
        }
        const Choice c = choice[i];
        if (c.length == 1) {
            w.bit(1);
            w.byte(px[i]);
        } else {
            emit_match(w, c.length, c.distance);
        }
        i += c.length;
    }
    emit_mark(w, STREAM_END_MARK);
    return w.finish();
}

PictureDecodeResult decode_picture(std::span<const uint8_t> stream, std::vector<uint8_t>& pixels)
{
    pixels.assign(PICTURE_BYTES, 0);
    return decode_picture_stream(stream, pixels);
}

namespace {

int run_encode(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "encode-picture: usage: encode-picture IN.png OUT\n");
        return 2;
    }
    PngImage image;
    std::string error;
    if (!read_png(argv[1], image, error)) {
        std::fprintf(stderr, "encode-picture: %s: %s\n", argv[1], error.c_str());
        return 2;
    }
    if (!image.indexed || image.width != 320 || image.height != 200) {
        std::fprintf(stderr, "encode-picture: %s: need a 320 x 200 indexed PNG\n", argv[1]);
        return 2;
    }
    if (!write_whole_file(argv[2], encode_picture(image.pixels))) {
        std::fprintf(stderr, "encode-picture: cannot write %s\n", argv[2]);
        return 2;
    }
    return 0;
}

int run_decode(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "decode-picture: usage: decode-picture STREAM OUT\n");
        return 2;
    }
    std::vector<uint8_t> stream;
    if (!read_whole_file(argv[1], stream)) {
        std::fprintf(stderr, "decode-picture: cannot read %s\n", argv[1]);
        return 2;
    }
    std::vector<uint8_t> pixels;
    const PictureDecodeResult r = decode_picture(stream, pixels);
    if (r.status != PictureStatus::ok) {
        std::fprintf(stderr, "decode-picture: %s: malformed stream at byte %u (output %u): %s\n", argv[1],
                     r.stream_bytes, r.output_bytes, picture_status_text(r.status));
        return 2;
    }
    if (!write_whole_file(argv[2], pixels)) {
        std::fprintf(stderr, "decode-picture: cannot write %s\n", argv[2]);
        return 2;
    }
    return 0;
}

const AssetCommand encode_command("encode-picture", "encode-picture IN.png OUT", run_encode);
const AssetCommand decode_command("decode-picture", "decode-picture STREAM OUT", run_decode);

}  // namespace
