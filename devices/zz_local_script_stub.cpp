// LOCAL ONLY, never committed.
#include <cstdint>
#include "devices/backend.h"
// Refuses every script and screenshot with false, and counts as already done.
bool script_load(const char*) { return false; }
// The largest value never lowers a minimum of due times.
uint64_t script_next_time_us() { return UINT64_MAX; }
void script_run_due(uint64_t) {}
bool script_done() { return true; }
bool host_save_screenshot(const char*) { return false; }
