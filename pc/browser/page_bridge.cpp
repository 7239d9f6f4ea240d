// The C++ side's calls into the page (page.js's `dorvanePage`). Kept here so
// that the rest of the backend is ordinary C++.
#include <emscripten.h>

#include "pc/browser/browser.h"

// clang-format off
EM_JS(void, page_present_js, (const uint8_t* rgba), {
    dorvanePage.present(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4));
});

EM_JS(int, page_audio_ready_js, (), {
    return dorvanePage.audioReady() ? 1 : 0;
});

EM_JS(int, page_sound_records_js, (const int32_t* words, int count), {
    return dorvanePage.soundRecords(HEAP32.subarray(words >> 2, (words >> 2) + count)) ? 1 : 0;
});

EM_ASYNC_JS(void, page_sleep_js, (double ms), {
    await dorvanePage.sleep(ms);
});

EM_JS(void, page_wake_js, (), {
    dorvanePage.wake();
});

EM_JS(void, page_closed_js, (), {
    dorvanePage.closed();
});

EM_JS(void, page_exited_js, (int exit_code), {
    dorvanePage.exited(exit_code);
});

EM_JS(void, page_seed_js, (int seed), {
    dorvanePage.replaySeed(seed);
});

EM_JS(void, page_link_js, (const char* link), {
    dorvanePage.recorded(UTF8ToString(link));
});

EM_ASYNC_JS(void, page_table_save_begins_js, (), {
    await dorvaneTableStore.saveBegins();
});

EM_JS(int, page_table_save_ends_js, (int saved), {
    return dorvaneTableStore.saveEnds(saved !== 0) ? 1 : 0;
});

EM_JS(double, page_now_ms_js, (), {
    return performance.now();
});
// clang-format on

void page_present(const uint8_t* rgba)
{
    page_present_js(rgba);
}

bool page_audio_ready()
{
    return page_audio_ready_js() != 0;
}

bool page_sound_records(const int32_t* words, size_t count)
{
    return page_sound_records_js(words, static_cast<int>(count)) != 0;
}

void page_sleep(double ms)
{
    page_sleep_js(ms);
    page_links_serve();
}

void page_wake()
{
    page_wake_js();
}

uint64_t page_now_us()
{
    return static_cast<uint64_t>(page_now_ms_js() * 1000.0);
}

void page_closed()
{
    page_closed_js();
}

void page_exited(int exit_code)
{
    page_exited_js(exit_code);
}

void page_seed(uint16_t seed)
{
    page_seed_js(seed);
}

void page_link(const char* link)
{
    page_link_js(link);
}

void page_table_save_begins()
{
    page_table_save_begins_js();
}

bool page_table_save_ends(bool saved)
{
    return page_table_save_ends_js(saved ? 1 : 0) != 0;
}
