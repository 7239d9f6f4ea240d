// Deflate for the replay link, by zlib (raw deflate, no zlib header, as the
// browsers' CompressionStream("deflate-raw") reads and writes it).
#include "pc/replay_deflate.h"

#include <zlib.h>

bool replay_deflate_available()
{
    return true;
}

bool replay_deflate(const std::vector<uint8_t>& in, std::vector<uint8_t>& out)
{
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&z, static_cast<uLong>(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return result == Z_STREAM_END;
}

bool replay_inflate(const std::vector<uint8_t>& in, size_t max_bytes, std::vector<uint8_t>& out)
{
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    int result = Z_OK;
    uint8_t chunk[16384];
    while (result == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        const size_t got = sizeof chunk - z.avail_out;
        if (out.size() + got > max_bytes || (result == Z_OK && got == 0 && z.avail_in == 0))
            result = Z_DATA_ERROR;
        else
            out.insert(out.end(), chunk, chunk + got);
    }
    inflateEnd(&z);
    return result == Z_STREAM_END && z.avail_in == 0;
}
