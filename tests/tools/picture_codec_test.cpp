// The picture stream: the encoder's output must decode to the same pixels,
// and the decoder must read hand-built streams of every item kind exactly as
// the format says, and stop safely on malformed ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tools/assets/picture_codec.h"
#include "tools/assets/png_io.h"

namespace {

// Builds streams item by item, reserving each control word where the
// decoder will read it (independent of the encoder's writer).
struct HandStream {
    std::vector<uint8_t> bytes{0, 0};
    size_t control_at = 0;
    unsigned bits = 0;
    void bit(unsigned b)
    {
        if (b)
            bytes[control_at + bits / 8] |= static_cast<uint8_t>(1u << (bits % 8));
        if (++bits == 16) {
            control_at = bytes.size();
            bytes.push_back(0);
            bytes.push_back(0);
            bits = 0;
        }
    }
    void byte(uint8_t b) { bytes.push_back(b); }
    void word(uint16_t w)
    {
        byte(w & 0xFF);
        byte(w >> 8);
    }
    void literal(uint8_t b)
    {
        bit(1);
        byte(b);
    }
    void short_match(unsigned length, unsigned distance)
    {
        bit(0);
        bit(0);
        bit(((length - 2) >> 1) & 1);
        bit((length - 2) & 1);
        byte(static_cast<uint8_t>(256 - distance));
    }
    static uint16_t distance_word(unsigned distance)
    {
        const unsigned v = 8192 - distance;
        return static_cast<uint16_t>(((v >> 8) << 11) | (v & 0xFF));
    }
    void long_match(unsigned length, unsigned distance)
    {
        bit(0);
        bit(1);
        word(static_cast<uint16_t>(distance_word(distance) | ((length - 2) << 8)));
    }
    void extended_match(unsigned length, unsigned distance)
    {
        bit(0);
        bit(1);
        word(distance_word(distance));
        byte(static_cast<uint8_t>(length - 1));
    }
    void mark(uint8_t n)
    {
        bit(0);
        bit(1);
        word(0);
        byte(n);
    }
};

// The size must be exact for status ok: a stream that yields less ends as short_output, one that
// yields more as output_overflow. The 0xEE filling makes a byte the decoder skipped show up in the
// caller's comparison.
std::vector<uint8_t> decode_small(const std::vector<uint8_t>& stream, size_t size,
                                  PictureStatus expected = PictureStatus::ok)
{
    std::vector<uint8_t> out(size, 0xEE);
    const PictureDecodeResult r = decode_picture_stream(stream, out);
    EXPECT_EQ(r.status, expected) << picture_status_text(r.status);
    return out;
}

TEST(PictureDecoder, LongMatchOfDistanceOneRepeatsThePreviousByteNineTimes)
{
    HandStream s;
    s.literal(7);
    // The source overlaps the target: each copied byte is the source of the next one, so one 7
    // grows to ten. A block copy of the old contents would fail here.
    s.long_match(9, 1);
    s.mark(STREAM_END_MARK);
    EXPECT_EQ(decode_small(s.bytes, 10), std::vector<uint8_t>(10, 7));
}

TEST(PictureDecoder, ShortMatchDataByte255IsDistanceOneAnd0IsDistance256)
{
    HandStream s;
    for (int i = 0; i < 256; ++i)
        s.literal(static_cast<uint8_t>(i));
    s.short_match(5, 256);  // data byte 0: copies bytes 0..4
    s.short_match(2, 1);    // data byte 255: repeats the last byte twice
    s.mark(STREAM_END_MARK);
    const std::vector<uint8_t> out = decode_small(s.bytes, 263);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 256, out.end()), (std::vector<uint8_t>{0, 1, 2, 3, 4, 4, 4}));
}

TEST(PictureDecoder, ExtendedMatchCopiesUpTo256BytesWithOverlap)
{
    HandStream s;
    s.literal(1);
    s.literal(2);
    s.literal(3);
    s.extended_match(256, 3);
    // Together the items give 3 + 256 + 3 = 262 bytes. Output 258 is the last of the pattern, 258
    // % 3 + 1 = 1, and is repeated three times.
    s.long_match(3, 8192 - 8191 + 0);  // distance 1
    s.mark(STREAM_END_MARK);
    const std::vector<uint8_t> out = decode_small(s.bytes, 262);
    for (size_t i = 0; i < 259; ++i)
        ASSERT_EQ(out[i], i % 3 + 1) << i;
    EXPECT_EQ(out[259], out[258]);
    EXPECT_EQ(out[261], out[258]);
}

TEST(PictureDecoder, LongMatchReachesTheFullWindowOf8192)
{
    HandStream s;
    std::vector<uint8_t> expect;
    for (int i = 0; i < 8192; ++i) {
        s.literal(static_cast<uint8_t>(i * 7));
        expect.push_back(static_cast<uint8_t>(i * 7));
    }
    // The largest distance leaves the distance bits all zero, so the word is just the length,
    // 0x0200. After 8192 literals the copy begins exactly at output byte 0.
    s.long_match(4, 8192);
    for (int i = 0; i < 4; ++i)
        expect.push_back(expect[i]);
    s.mark(STREAM_END_MARK);
    EXPECT_EQ(decode_small(s.bytes, expect.size()), expect);
}

// Seven literals take 14 flag bits; the match's "0 0" then ends the control
// word exactly, so its length bits and data byte follow the next control word.
TEST(PictureDecoder, ControlWordBetweenAnItemsFlagBitsAndItsData)
{
    // A literal takes one flag bit, so 1 to 16 literals shift the later items through all sixteen
    // positions in the control word. With lead 13, fourteen literal flags and the match's "0 0"
    // fill the word, and the match's length bits come from the next one.
    for (unsigned lead = 0; lead < 16; ++lead) {
        HandStream s;
        std::vector<uint8_t> expect;
        for (unsigned i = 0; i < lead + 1; ++i) {
            s.literal(static_cast<uint8_t>(10 + i));
            expect.push_back(static_cast<uint8_t>(10 + i));
        }
        s.short_match(3, 1);
        s.long_match(5, 2);
        s.extended_match(20, 1);
        s.mark(SEGMENT_MARK);
        s.literal(99);
        s.mark(STREAM_END_MARK);
        for (int i = 0; i < 3; ++i)
            expect.push_back(expect.back());
        // The size is read again for each byte, so the source moves along with the copy, as it
        // must when a match of 5 reaches back only 2.
        for (int i = 0; i < 5; ++i)
            expect.push_back(expect[expect.size() - 2]);
        for (int i = 0; i < 20; ++i)
            expect.push_back(expect.back());
        expect.push_back(99);
        EXPECT_EQ(decode_small(s.bytes, expect.size()), expect) << "lead " << lead;
    }
}

TEST(PictureDecoder, SegmentMarkProducesNoOutput)
{
    HandStream with, without;
    for (HandStream* s : {&with, &without}) {
        s->literal(5);
        if (s == &with)
            s->mark(SEGMENT_MARK);
        s->literal(6);
        s->mark(STREAM_END_MARK);
    }
    // decode_small also demands status ok for exactly two bytes, so a mark that wrote anything
    // would fail by itself, not just in the comparison.
    EXPECT_EQ(decode_small(with.bytes, 2), decode_small(without.bytes, 2));
}

// build makes the stream when the case runs. output_bytes is the number of bytes the decoder must
// report as written when it stops, with room for four.
struct MalformedCase {
    const char* name;
    std::vector<uint8_t> (*build)();
    PictureStatus status;
    uint32_t output_bytes;
};

std::vector<uint8_t> match_before_start()
{
    HandStream s;
    s.literal(1);
    s.short_match(2, 2);
    s.mark(STREAM_END_MARK);
    return s.bytes;
}
std::vector<uint8_t> long_match_before_start()
{
    HandStream s;
    s.literal(1);
    s.long_match(3, 8192);
    s.mark(STREAM_END_MARK);
    return s.bytes;
}
std::vector<uint8_t> literals_past_end()
{
    HandStream s;
    for (int i = 0; i < 6; ++i)
        s.literal(1);
    s.mark(STREAM_END_MARK);
    return s.bytes;
}
std::vector<uint8_t> match_past_end()
{
    HandStream s;
    s.literal(1);
    s.extended_match(200, 1);
    s.mark(STREAM_END_MARK);
    return s.bytes;
}
std::vector<uint8_t> no_end_mark()
{
    HandStream s;
    s.literal(1);
    s.literal(2);
    s.bytes.pop_back();  // loses the last literal's byte
    return s.bytes;
}
std::vector<uint8_t> empty_stream()
{
    return {};
}
std::vector<uint8_t> one_byte_stream()
{
    return {0x01};
}
std::vector<uint8_t> cut_in_long_word()
{
    HandStream s;
    s.literal(1);
    s.long_match(3, 1);
    s.bytes.pop_back();
    return s.bytes;
}
std::vector<uint8_t> short_picture()
{
    HandStream s;
    s.literal(1);
    s.mark(STREAM_END_MARK);
    return s.bytes;
}
std::vector<uint8_t> all_ones()
{
    return std::vector<uint8_t>(64, 0xFF);  // literals of 0xFF until it runs out
}

TEST(PictureDecoder, MalformedStreamsStopWithAStatusAndStayInBounds)
{
    const MalformedCase cases[] = {
        {"match before start", match_before_start, PictureStatus::match_before_start, 1},
        {"long match before start", long_match_before_start, PictureStatus::match_before_start, 1},
        {"literals past end", literals_past_end, PictureStatus::output_overflow, 4},
        {"match past end", match_past_end, PictureStatus::output_overflow, 1},
        {"no end mark", no_end_mark, PictureStatus::stream_ended, 1},
        {"empty", empty_stream, PictureStatus::stream_ended, 0},
        {"one byte", one_byte_stream, PictureStatus::stream_ended, 0},
        {"cut in a long word", cut_in_long_word, PictureStatus::stream_ended, 1},
        {"short picture", short_picture, PictureStatus::short_output, 1},
        {"all ones", all_ones, PictureStatus::output_overflow, 4},
    };
    for (const MalformedCase& c : cases) {
        // The stream lives in a buffer of exactly its size, so a read past
        // it is caught by the address sanitizer; the destination is guarded.
        const std::vector<uint8_t> stream = c.build();
        std::vector<uint8_t> guarded(4 + 8, 0xAA);
        const PictureDecodeResult r = decode_picture_stream(stream, std::span<uint8_t>(guarded).subspan(4, 4));
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.output_bytes, c.output_bytes) << c.name;
        EXPECT_LE(r.stream_bytes, stream.size()) << c.name;
        for (int i : {0, 1, 2, 3, 8, 9, 10, 11})
            EXPECT_EQ(guarded[i], 0xAA) << c.name << " byte " << i;
    }
}

TEST(PictureDecoder, RandomGarbageNeverEscapesItsBuffers)
{
    // A fixed seed gives the same 300 streams on every run, so a failure can be repeated.
    std::mt19937 rng(1234);
    std::vector<uint8_t> out(PICTURE_BYTES);
    for (int round = 0; round < 300; ++round) {
        // Lengths run from 0 to 3999, so empty and very short streams are possible too. The status
        // is not checked, since garbage may stop the decoder in different ways; what counts is
        // that both byte counts stay within their buffers.
        std::vector<uint8_t> stream(rng() % 4000);
        for (uint8_t& b : stream)
            b = static_cast<uint8_t>(rng());
        const PictureDecodeResult r = decode_picture_stream(stream, out);
        EXPECT_LE(r.stream_bytes, stream.size());
        EXPECT_LE(r.output_bytes, out.size());
    }
}

// Encodes and decodes with non-fatal checks and returns the stream, so that callers can go on to
// set a limit on its size.
std::vector<uint8_t> round_trip(const std::vector<uint8_t>& pixels)
{
    const std::vector<uint8_t> stream = encode_picture(pixels);
    EXPECT_EQ(stream.size() % PICTURE_PADDING, 0u);
    std::vector<uint8_t> out;
    const PictureDecodeResult r = decode_picture(stream, out);
    EXPECT_EQ(r.status, PictureStatus::ok) << picture_status_text(r.status);
    EXPECT_EQ(out, pixels);
    return stream;
}

struct ImageKind {
    const char* name;
    uint8_t (*pixel)(uint32_t x, uint32_t y, std::mt19937& rng);
    size_t max_stream_bytes;  // what a working match search achieves
};
void PrintTo(const ImageKind& c, std::ostream* os)
{
    *os << c.name << " (at most " << c.max_stream_bytes << " bytes)";
}

const ImageKind IMAGE_KINDS[] = {
    {"noise", [](uint32_t, uint32_t, std::mt19937& rng) { return static_cast<uint8_t>(rng()); },
     PICTURE_BYTES * 9 / 8 + 32},
    {"flat", [](uint32_t, uint32_t, std::mt19937&) { return uint8_t{0}; }, 900},
    {"gradient", [](uint32_t x, uint32_t y, std::mt19937&) { return static_cast<uint8_t>(96 + (x + y) * 160 / 520); },
     12000},
    {"stripes", [](uint32_t x, uint32_t y, std::mt19937&) { return static_cast<uint8_t>((x / 3 + y) % 7 + 1); }, 2000},
    {"sparse", [](uint32_t, uint32_t, std::mt19937& rng) { return static_cast<uint8_t>(rng() % 50 == 0 ? rng() : 96); },
     12000},
    {"tiles",
     [](uint32_t x, uint32_t y, std::mt19937&) { return static_cast<uint8_t>(((x % 37) * 5 + (y % 23) * 3) & 0xFF); },
     4000},
};

class PictureRoundTrip : public ::testing::TestWithParam<ImageKind> {};

TEST_P(PictureRoundTrip, DecodesToTheSamePixelsAndCompresses)
{
    std::mt19937 rng(99);
    std::vector<uint8_t> pixels(PICTURE_BYTES);
    // Pixels are made row by row; the random kinds depend on this order, since each call moves the
    // generator on.
    for (uint32_t i = 0; i < PICTURE_BYTES; ++i)
        pixels[i] = GetParam().pixel(i % 320, i / 320, rng);
    EXPECT_LE(round_trip(pixels).size(), GetParam().max_stream_bytes);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PictureRoundTrip, ::testing::ValuesIn(IMAGE_KINDS), NamedCaseName{});

TEST(PictureEncoder, NoiseCostsAtMostTheLiteralBound)
{
    std::mt19937 rng(7);
    std::vector<uint8_t> noise(PICTURE_BYTES);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(rng());
    // 9 bits a literal, plus the marks and the padding.
    EXPECT_LE(round_trip(noise).size(), PICTURE_BYTES * 9 / 8 + 32);
}

TEST(PictureEncoder, PutsOneSegmentMarkAfterAbout40960Bytes)
{
    std::mt19937 rng(3);
    std::vector<uint8_t> pixels(PICTURE_BYTES);
    for (uint8_t& b : pixels)
        b = static_cast<uint8_t>(rng() % 4);
    const std::vector<uint8_t> stream = encode_picture(pixels);
    // Walk the stream item by item and note where segment marks fall in
    // the output (the stream is well formed, as the round trips show).
    std::vector<uint32_t> marks;
    size_t in = 0, pos = 0;
    uint16_t control = static_cast<uint16_t>(stream[0] | stream[1] << 8);
    in = 2;
    int bits = 16;
    auto take = [&]() {
        const unsigned b = control & 1;
        control >>= 1;
        if (--bits == 0) {
            control = static_cast<uint16_t>(stream[in] | stream[in + 1] << 8);
            in += 2;
            bits = 16;
        }
        return b;
    };
    for (;;) {
        if (take()) {
            ++in;
            ++pos;
            continue;
        }
        if (!take()) {
            const unsigned b1 = take(), b0 = take();
            ++in;
            pos += 2 * b1 + b0 + 2;
            continue;
        }
        const uint16_t w = static_cast<uint16_t>(stream[in] | stream[in + 1] << 8);
        in += 2;
        if ((w >> 8) & 7) {
            pos += ((w >> 8) & 7) + 2;
            continue;
        }
        const uint8_t n = stream[in++];
        if (n == 0)
            break;
        if (n == 1) {
            marks.push_back(static_cast<uint32_t>(pos));
            continue;
        }
        pos += n + 1;
    }
    EXPECT_EQ(pos, PICTURE_BYTES);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_GE(marks[0], SEGMENT_MARK_AFTER_BYTES);
    EXPECT_LT(marks[0], SEGMENT_MARK_AFTER_BYTES + 256);
}

// The tool's own command line: decode-picture writes 64000 bytes for a good
// stream and exits 2 with one line on stderr for a malformed one.
std::string temp_path(const char* name)
{
    return std::string(::testing::TempDir()) + "dorvane_codec_" + std::to_string(getpid()) + "_" + name;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int run_tool(const std::string& args, const std::string& err_path)
{
    const std::string cmd = std::string(DORVANE_ASSET_TOOL) + " " + args + " 2>" + err_path;
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PictureTool, EncodesAPngAndDecodesItBack)
{
    std::vector<uint8_t> pixels(PICTURE_BYTES);
    for (uint32_t i = 0; i < PICTURE_BYTES; ++i)
        pixels[i] = static_cast<uint8_t>((i % 320) / 10 + (i / 320) / 20 * 3);
    std::vector<uint8_t> palette(768);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<uint8_t>(i);
    std::string error;
    const std::string png = temp_path("in.png"), stream = temp_path("stream"), raw = temp_path("raw"),
                      err = temp_path("err");
    ASSERT_TRUE(write_png_indexed(png.c_str(), 320, 200, pixels, palette, error)) << error;
    ASSERT_EQ(run_tool("encode-picture " + png + " " + stream, err), 0);
    ASSERT_EQ(run_tool("decode-picture " + stream + " " + raw, err), 0);
    std::ifstream in(raw, std::ios::binary);
    const std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(back, pixels);
}

TEST(PictureTool, MalformedStreamExitsWithCode2AndOneLine)
{
    const std::string stream = temp_path("bad"), raw = temp_path("bad_raw"), err = temp_path("bad_err");
    write_bytes(stream, match_before_start());
    EXPECT_EQ(run_tool("decode-picture " + stream + " " + raw, err), 2);
    std::ifstream in(err);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("match reaches before the first byte"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

TEST(PngFiles, IndexedPixelsAndPaletteSurviveAWriteAndARead)
{
    // 7 pixels is an odd row length, so bytes added to fill up a row would show in the comparison.
    // The values reach 34 * 7 = 238 and are all different, so a misplaced pixel shows as well.
    std::vector<uint8_t> pixels(7 * 5);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> palette(768);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<uint8_t>(255 - i % 256);
    std::string error;
    const std::string path = temp_path("small.png");
    ASSERT_TRUE(write_png_indexed(path.c_str(), 7, 5, pixels, palette, error)) << error;
    PngImage image;
    ASSERT_TRUE(read_png(path.c_str(), image, error)) << error;
    EXPECT_TRUE(image.indexed);
    EXPECT_EQ(image.width, 7u);
    EXPECT_EQ(image.height, 5u);
    EXPECT_EQ(image.pixels, pixels);
    EXPECT_EQ(image.palette, palette);
}

TEST(PngFiles, RgbImagesRoundTrip)
{
    std::vector<uint8_t> rgb(3 * 4 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i * 11);
    std::string error;
    const std::string path = temp_path("rgb.png");
    ASSERT_TRUE(write_png_rgb(path.c_str(), 4, 3, rgb, error)) << error;
    PngImage image;
    ASSERT_TRUE(read_png(path.c_str(), image, error)) << error;
    EXPECT_FALSE(image.indexed);
    EXPECT_EQ(image.pixels, rgb);
}

TEST(PngFiles, MissingTruncatedAndForeignFilesAreRefused)
{
    std::string error;
    PngImage image;
    EXPECT_FALSE(read_png(temp_path("does_not_exist.png").c_str(), image, error));
    const std::string foreign = temp_path("foreign.png");
    // Starts with a GIF signature instead of the PNG one, so the reader has to refuse it by
    // content.
    write_bytes(foreign, {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0});
    EXPECT_FALSE(read_png(foreign.c_str(), image, error));
    EXPECT_EQ(error, "not a PNG file");

    // 48 bytes are 16 palette entries, so pixel value 3 is in range and the uncut file is valid.
    std::vector<uint8_t> pixels(64 * 64, 3), palette(48, 9);
    const std::string good = temp_path("good.png");
    ASSERT_TRUE(write_png_indexed(good.c_str(), 64, 64, pixels, palette, error));
    std::ifstream in(good, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // Cuts just after the 8-byte signature, soon after the 25-byte header chunk that ends at byte
    // 33, in the middle, and 13 bytes from the end. The last cut removes the 12-byte IEND chunk
    // and one byte of the chunk before it.
    for (size_t keep : {size_t{9}, size_t{40}, bytes.size() / 2, bytes.size() - 13}) {
        const std::string cut = temp_path("cut.png");
        write_bytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(keep)));
        EXPECT_FALSE(read_png(cut.c_str(), image, error)) << keep;
    }
}

}  // namespace
