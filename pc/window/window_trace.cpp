// The window backend's timing trace. Its lines on stderr are key=value
// pairs, so that a script can pick them apart:
//   dorvane: trace: first_frame_wall_us=W after_start_ms=S
//   dorvane: trace: retraces=N on_time=M latest_us=L
//   dorvane: trace: audio_pulls=P log_min_ms=A latency_max_ms=B found_short=E
// (A and B with one decimal): the device pulled P buffers; after a pull the
// machine's log of what is heard reached at least A past the last sample
// rendered; a sample was played at most B after its moment; E pulls found
// the log not complete far enough once the sound had begun.
// W is the wall clock (CLOCK_REALTIME) when the first picture was presented,
// so that a launcher can subtract its own start stamp; S is the same moment
// counted from the kernel's record of the process start (10 ms steps).
#include "pc/window/window_trace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

// A frame counts as on time when it reaches the window within one frame of
// a 60 Hz monitor after its retrace.
constexpr int64_t ON_TIME_US = 16667;
constexpr uint64_t US_PER_SECOND = 1000000;
constexpr uint64_t NS_PER_US = 1000;

struct Trace {
    bool enabled = false;
    bool first_present_seen = false;
    uint64_t retraces = 0;
    uint64_t retraces_on_time = 0;
    int64_t latest_us = 0;
    uint64_t audio_pulls = 0;
    uint64_t log_min_us = 0;
    uint64_t latency_max_us = 0;
    uint64_t found_short = 0;
};
Trace trace;

uint64_t clock_us(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<uint64_t>(t.tv_sec) * US_PER_SECOND + static_cast<uint64_t>(t.tv_nsec) / NS_PER_US;
}

// Milliseconds since the kernel started this process: field 22 of
// /proc/self/stat, in clock ticks since boot; -1 when it cannot be read.
long ms_since_process_start()
{
    std::FILE* file = std::fopen("/proc/self/stat", "r");
    if (!file)
        return -1;
    char line[1024] = {};
    const size_t length = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[length] = '\0';
    // The command name may hold spaces and parentheses: fields count from its last ')'.
    const char* field = std::strrchr(line, ')');
    if (!field)
        return -1;
    unsigned long long start_ticks = 0;
    if (std::sscanf(field + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                    &start_ticks) != 1)
        return -1;
    const long ticks_per_s = sysconf(_SC_CLK_TCK);
    if (ticks_per_s <= 0)
        return -1;
    const uint64_t start_us = start_ticks * US_PER_SECOND / static_cast<uint64_t>(ticks_per_s);
    const uint64_t now_us = clock_us(CLOCK_BOOTTIME);
    return now_us >= start_us ? static_cast<long>((now_us - start_us) / 1000) : -1;
}

}  // namespace

void window_trace_start()
{
    const char* value = std::getenv("DORVANE_TRACE");
    trace = Trace{};
    trace.enabled = value && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

bool window_trace_enabled()
{
    return trace.enabled;
}

void window_trace_first_present()
{
    if (!trace.enabled || trace.first_present_seen)
        return;
    trace.first_present_seen = true;
    const uint64_t wall_us = clock_us(CLOCK_REALTIME);
    std::fprintf(stderr, "dorvane: trace: first_frame_wall_us=%llu after_start_ms=%ld\n",
                 static_cast<unsigned long long>(wall_us), ms_since_process_start());
}

void window_trace_retrace(int64_t lateness_us)
{
    if (!trace.enabled)
        return;
    ++trace.retraces;
    if (lateness_us <= ON_TIME_US)
        ++trace.retraces_on_time;
    trace.latest_us = std::max(trace.latest_us, lateness_us);
}

void window_trace_audio(uint64_t least_margin_us, uint64_t most_latency_us, uint64_t pulls, uint64_t short_pulls)
{
    if (!trace.enabled)
        return;
    trace.log_min_us = least_margin_us;
    trace.latency_max_us = most_latency_us;
    trace.audio_pulls = pulls;
    trace.found_short = short_pulls;
}

void window_trace_finish()
{
    if (!trace.enabled)
        return;
    std::fprintf(stderr, "dorvane: trace: retraces=%llu on_time=%llu latest_us=%lld\n",
                 static_cast<unsigned long long>(trace.retraces),
                 static_cast<unsigned long long>(trace.retraces_on_time), static_cast<long long>(trace.latest_us));
    std::fprintf(stderr, "dorvane: trace: audio_pulls=%llu log_min_ms=%.1f latency_max_ms=%.1f found_short=%llu\n",
                 static_cast<unsigned long long>(trace.audio_pulls), static_cast<double>(trace.log_min_us) / 1000.0,
                 static_cast<double>(trace.latency_max_us) / 1000.0,
                 static_cast<unsigned long long>(trace.found_short));
    trace.enabled = false;
}
