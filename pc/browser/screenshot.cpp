// Screenshots in the browser: the frame through the DAC, encoded as a PNG by
// the browser's own encoder (the page has no libpng). The pixels are those of
// the native build's PNG; the bytes of the file may differ (another
// encoder). pc/screenshot_file.cpp saves it as natively.
#include <emscripten.h>

#include <array>
#include <cstdio>

#include "pc/backend.h"
#include "pc/browser/browser.h"
#include "pc/pc.h"

namespace {

constexpr const char* TEMP_PNG = "/tmp/dorvane-shot.png";
std::array<uint8_t, FRAME_PIXELS * 4> rgba{};

// clang-format off
EM_ASYNC_JS(int, page_write_png, (const uint8_t* pixels, const char* path), {
    return await dorvanePage.writePng(HEAPU8.slice(pixels, pixels + 320 * 200 * 4), UTF8ToString(path));
});
// clang-format on

}  // namespace

bool host_write_screenshot(std::FILE* out)
{
    const uint8_t* frame = pc_frame_buffer();
    const uint8_t* dac = machine_dac_rgb6();
    if (!out || !frame || !dac)
        return false;
    frame_to_rgba(frame, dac, rgba.data());
    if (!page_write_png(rgba.data(), TEMP_PNG))
        return false;
    std::FILE* in = std::fopen(TEMP_PNG, "rb");
    if (!in)
        return false;
    std::array<char, 4096> buffer;
    bool ok = true;
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;)
        ok = ok && std::fwrite(buffer.data(), 1, n, out) == n;
    std::fclose(in);
    std::remove(TEMP_PNG);
    return ok;
}
