// The far heap that the program's start-up reservation comes from (pc_far_alloc, pc/pc.h).
#pragma once

#include <cstdint>

// Power-on: an empty heap that gives at most limit_bytes in all.
void far_heap_power_on(uint32_t limit_bytes);
