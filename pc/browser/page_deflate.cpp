// The replay link's deflate in the web build (pc/replay_deflate.h). The
// web toolchain here has no zlib, and the browser's own CompressionStream
// ("deflate-raw", the same form) answers only asynchronously, so links are
// made and opened by the native game for now; here a link is refused with
// one line that says so.
#include "pc/replay_deflate.h"

bool replay_deflate_available()
{
    return false;
}

bool replay_deflate(const std::vector<uint8_t>&, std::vector<uint8_t>&)
{
    return false;
}

bool replay_inflate(const std::vector<uint8_t>&, size_t, std::vector<uint8_t>&)
{
    return false;
}
