// The replay link's deflate in the web build (pc/replay_deflate.h). The web
// toolchain here has no zlib; the browser's own CompressionStream and
// DecompressionStream ("deflate-raw", the same raw form as zlib's) do the
// work. They answer asynchronously: the game's stack waits for them as it
// waits in page_sleep (ASYNCIFY), and the result is fetched in a second,
// plain call.
#include <emscripten.h>

#include "pc/replay_deflate.h"

namespace {

// clang-format off
// (Written without array literals, destructuring or for-of, which the C++
// lint cannot read.) Runs the stream over the bytes; keeps the result in the page and returns
// its length, or -1 when the stream refused them or gave more than max_bytes.
EM_ASYNC_JS(int, page_deflate_run_js, (const uint8_t* from, int count, int inflate, double max_bytes), {
    Module.dorvaneDeflated = null;
    try {
        const blob = new Blob(new Array(HEAPU8.slice(from, from + count)));
        const stream = blob.stream().pipeThrough(
            inflate ? new DecompressionStream('deflate-raw') : new CompressionStream('deflate-raw'));
        const reader = stream.getReader();
        const parts = new Array();
        let total = 0;
        while (true) {
            const chunk = await reader.read();
            if (chunk.done) break;
            const value = chunk.value;
            total += value.length;
            if (total > max_bytes) { reader.cancel().catch(function() {}); return -1; }
            parts.push(value);
        }
        const out = new Uint8Array(total);
        let at = 0;
        for (let i = 0; i < parts.length; i++) {
            out.set(parts[i], at);
            at += parts[i].length;
        }
        Module.dorvaneDeflated = out;
        return total;
    } catch (error) {
        return -1;
    }
});

EM_JS(void, page_deflate_take_js, (uint8_t* out), {
    HEAPU8.set(Module.dorvaneDeflated, out);
    Module.dorvaneDeflated = null;
});
// clang-format on

bool run(const std::vector<uint8_t>& in, bool inflate, size_t max_bytes, std::vector<uint8_t>& out)
{
    const int count =
        page_deflate_run_js(in.data(), static_cast<int>(in.size()), inflate ? 1 : 0, static_cast<double>(max_bytes));
    if (count < 0)
        return false;
    out.resize(static_cast<size_t>(count));
    if (count > 0)
        page_deflate_take_js(out.data());
    return true;
}

}  // namespace

bool replay_deflate_available()
{
    return true;
}

bool replay_deflate(const std::vector<uint8_t>& in, std::vector<uint8_t>& out)
{
    // Deflate makes at most a few bytes more than it is given per block.
    return run(in, false, in.size() + in.size() / 8 + 64, out);
}

bool replay_inflate(const std::vector<uint8_t>& in, size_t max_bytes, std::vector<uint8_t>& out)
{
    return run(in, true, max_bytes, out);
}
