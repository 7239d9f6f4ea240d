// Any bytes as an input script: the parser either refuses it (one line on
// stderr; run with -close_fd_mask=2) with an empty timeline, or gives a
// timeline in time order within its limits whose file names lie in the pool.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* in = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : std::tmpfile();
    if (!in)
        return 0;
    const bool parsed = script_parse("fuzz", in);
    std::fclose(in);
    const auto events = script_events();
    if (!parsed && !events.empty())
        std::abort();
    if (events.size() > SCRIPT_MAX_EVENTS)
        std::abort();
    uint64_t last_us = 0;
    for (const ScriptEvent& event : events) {
        if (event.offset_us < last_us || event.offset_us > script_length_us())
            std::abort();
        last_us = event.offset_us;
        if (event.action == ScriptAction::shot || event.action == ScriptAction::state) {
            const char* name = script_text(event.text);
            if (!name || std::strlen(name) >= SCRIPT_TEXT_BYTES)
                std::abort();
        }
    }
    script_clear();
    return 0;
}
