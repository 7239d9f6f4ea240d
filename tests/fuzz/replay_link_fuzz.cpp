// Any bytes as the binary form inside a replay link (deflated, with their
// CRC-32, in base64url, after "r="): the loader refuses the link with one
// line and leaves the options as they were, or takes it with options inside
// their ranges. A link comes from anyone; its decoding is checked here with
// inputs a damaged deflate stream would rarely reach.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/replay_load_check.h"

namespace {

constexpr char BASE64URL[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string link_of(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> body(data, data + size);
    const uLong crc = crc32(0L, body.data(), static_cast<uInt>(body.size()));
    for (int shift = 0; shift < 32; shift += 8)
        body.push_back(static_cast<uint8_t>(crc >> shift));
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        std::abort();
    std::vector<uint8_t> deflated(deflateBound(&z, static_cast<uLong>(body.size())));
    z.next_in = body.data();
    z.avail_in = static_cast<uInt>(body.size());
    z.next_out = deflated.data();
    z.avail_out = static_cast<uInt>(deflated.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        std::abort();
    deflated.resize(z.total_out);
    deflateEnd(&z);
    std::string link = "r=";
    for (size_t i = 0; i < deflated.size(); i += 3) {
        const uint32_t n = static_cast<uint32_t>(deflated[i]) << 16 |
            (i + 1 < deflated.size() ? static_cast<uint32_t>(deflated[i + 1]) << 8 : 0) |
            (i + 2 < deflated.size() ? deflated[i + 2] : 0);
        const size_t chars = i + 2 < deflated.size() ? 4 : i + 1 < deflated.size() ? 3 : 2;
        for (size_t c = 0; c < chars; ++c)
            link.push_back(BASE64URL[(n >> (18 - 6 * c)) & 0x3F]);
    }
    return link;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string link = link_of(data, size);
    check_replay_load(link.c_str(), false);
    return 0;
}
