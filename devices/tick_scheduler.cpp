// The tick scheduler's table and its walk. Everything is static; nothing is
// allocated. The main program and tick_interrupt meet here, so every write
// of the table happens with interrupts disabled.
#include "devices/tick_scheduler.h"

#include <array>

#include "pc/pc.h"

namespace {

struct TickEntry {
    TickCallback func;
    uint16_t period_ticks;
    uint32_t last_run;
    uint8_t hold;
};

// The TickScheduler: the table and its counters.
struct TickScheduler {
    std::array<TickEntry, TICK_SLOTS> entries{};
    // Read afresh on every step of the walk: callbacks add and remove rows.
    volatile int16_t entry_count = 0;
    volatile uint32_t tick_count = 0;
    int16_t saved_count = 0;
    uint32_t saved_tick = 0;
    // Between tick_pause_all and tick_resume_all; read by tests only.
    bool paused = false;
    InterruptHandler previous_tick_handler = nullptr;
};
TickScheduler scheduler;

}  // namespace

uint16_t tick_period_ticks(int32_t period_ms)
{
    // The product is formed in 64 bits so that no period, however long, can
    // overflow; for every period up to 11.8 million ms this is the 32-bit
    // result of the design.
    const int64_t ticks = static_cast<int64_t>(period_ms) * TICK_MS_FACTOR / TICK_MS_DIVISOR;
    return static_cast<uint16_t>(ticks);
}

void tick_install()
{
    PcIrqSection section;
    // Only the first install records the previous handler, so a second one
    // never stores tick_interrupt itself.
    if (scheduler.previous_tick_handler == nullptr)
        scheduler.previous_tick_handler = pc_get_vector(INT_USER_TICK);
    scheduler.tick_count = 0;
    scheduler.entry_count = 0;
    scheduler.paused = false;
    pc_set_vector(INT_USER_TICK, tick_interrupt);
}

void tick_uninstall()
{
    PcIrqSection section;
    if (scheduler.previous_tick_handler != nullptr)
        pc_set_vector(INT_USER_TICK, scheduler.previous_tick_handler);
}

void tick_clear()
{
    PcIrqSection section;
    scheduler.tick_count = 0;
    scheduler.entry_count = 0;
}

int16_t tick_schedule(TickCallback callback, int32_t period_ms)
{
    PcIrqSection section;
    if (period_ms != 0) {
        if (scheduler.entry_count >= TICK_SLOTS)
            return -1;
        scheduler.entries[scheduler.entry_count] =
            TickEntry{callback, tick_period_ticks(period_ms), scheduler.tick_count, 0};
        scheduler.entry_count = static_cast<int16_t>(scheduler.entry_count + 1);
        return 0;
    }
    // The search for the row and the compaction form one indivisible step:
    // a callback running in between could itself compact the table, and the
    // row found would then be the wrong one (or past the end).
    int16_t row = 0;
    while (row < scheduler.entry_count && scheduler.entries[row].func != callback)
        ++row;
    if (row >= scheduler.entry_count)
        return -1;
    scheduler.entry_count = static_cast<int16_t>(scheduler.entry_count - 1);
    for (int16_t i = row; i < scheduler.entry_count; ++i)
        scheduler.entries[i] = scheduler.entries[i + 1];
    return 0;
}

void tick_hold(TickCallback callback, uint8_t hold)
{
    PcIrqSection section;
    for (int16_t i = 0; i < scheduler.entry_count; ++i) {
        if (scheduler.entries[i].func == callback) {
            scheduler.entries[i].hold = hold;
            return;
        }
    }
}

void tick_pause_all()
{
    PcIrqSection section;
    scheduler.saved_count = scheduler.entry_count;
    scheduler.entry_count = 0;
    scheduler.saved_tick = scheduler.tick_count;
    scheduler.paused = true;
}

void tick_resume_all()
{
    PcIrqSection section;
    scheduler.entry_count = scheduler.saved_count;
    scheduler.tick_count = scheduler.saved_tick;
    scheduler.paused = false;
}

bool tick_paused()
{
    return scheduler.paused;
}

void tick_interrupt()
{
    if (scheduler.previous_tick_handler != nullptr)
        scheduler.previous_tick_handler();
    pc_sti();
    scheduler.tick_count = scheduler.tick_count + 1;
    for (int16_t i = 0; i < scheduler.entry_count; ++i) {
        TickEntry& entry = scheduler.entries[i];
        // Unsigned and modulo 2^32: the count passing 0 changes nothing.
        const uint32_t elapsed = scheduler.tick_count - entry.last_run;
        if (elapsed < entry.period_ticks || entry.hold != 0)
            continue;
        const TickCallback func = entry.func;
        entry.last_run = scheduler.tick_count;
        entry.hold = 1;
        func();
        // The callback may have removed rows at or before i, so its entry
        // can only have moved down; if it removed itself there is nothing
        // left to clear.
        PcIrqSection section;
        int16_t row = i < scheduler.entry_count ? i : static_cast<int16_t>(scheduler.entry_count - 1);
        while (row >= 0 && !(scheduler.entries[row].func == func && scheduler.entries[row].hold != 0))
            --row;
        if (row >= 0)
            scheduler.entries[row].hold = 0;
    }
}

uint32_t tick_count_now()
{
    return scheduler.tick_count;
}
int16_t tick_entry_count()
{
    return scheduler.entry_count;
}

void tick_set_count(uint32_t count)
{
    PcIrqSection section;
    scheduler.tick_count = count;
}
