// The far heap (pc/far_heap.h): fixed storage, handed out in 16-byte
// blocks up to the limit of the power-on; nothing is ever given back.
#include "pc/far_heap.h"

#include <algorithm>

#include "pc/pc.h"

namespace {

constexpr uint32_t FAR_HEAP_MAX_BYTES = 0xA0000;
constexpr uint32_t FAR_HEAP_SLACK_BYTES = 0x1000;  // room for the rounding of small blocks
alignas(16) uint8_t storage[FAR_HEAP_MAX_BYTES + FAR_HEAP_SLACK_BYTES];

struct FarHeap {
    uint32_t limit_bytes = 0;
    uint32_t asked_bytes = 0;
    uint32_t offset = 0;
};
FarHeap heap;

}  // namespace

void far_heap_power_on(uint32_t limit_bytes)
{
    heap = FarHeap{std::min(limit_bytes, FAR_HEAP_MAX_BYTES)};
}

void* pc_far_alloc(uint32_t bytes)
{
    // The limit counts what was asked; blocks start on 16-byte boundaries.
    const uint64_t rounded = (static_cast<uint64_t>(bytes) + 15u) & ~uint64_t{15};
    if (bytes > heap.limit_bytes - heap.asked_bytes || rounded > sizeof storage - heap.offset)
        return nullptr;
    void* block = storage + heap.offset;
    heap.asked_bytes += bytes;
    heap.offset += static_cast<uint32_t>(rounded);
    return block;
}
