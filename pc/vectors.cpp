// The interrupt vectors, the BIOS timer handler and the BIOS tick count
// (pc/vectors.h).
#include "pc/vectors.h"

#include <ctime>

#include "pc/clock.h"
#include "pc/interrupts.h"
#include "pc/ports.h"

namespace {

constexpr uint8_t PIC_EOI = 0x20;

struct Vectors {
    InterruptHandler timer = nullptr;
    InterruptHandler user_tick = nullptr;
    uint32_t bios_tick_count = 0;
};
Vectors vectors;

void builtin_user_tick() {}

// The BIOS's INT 8: count the tick, call INT 1Ch, acknowledge the PIC.
void builtin_timer()
{
    ++vectors.bios_tick_count;
    machine_call_as_interrupt(vectors.user_tick);
    pc_outb(PORT_PIC_COMMAND, PIC_EOI);
}

}  // namespace

void vectors_power_on(uint32_t bios_ticks)
{
    vectors = Vectors{builtin_timer, builtin_user_tick, bios_ticks};
}

InterruptHandler vectors_timer()
{
    return vectors.timer;
}

uint32_t bios_ticks_since_midnight()
{
    // The only wall-clock read of the core: the BIOS count starts at the
    // time of day, as on a PC that was switched on at midnight.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const uint64_t seconds = static_cast<uint64_t>(local.tm_hour) * 3600 + static_cast<uint64_t>(local.tm_min) * 60 +
        static_cast<uint64_t>(local.tm_sec);
    return static_cast<uint32_t>(seconds * PIT_INPUT_HZ / 65536);
}

// ---- pc/pc.h --------------------------------------------------------------------------

InterruptHandler pc_get_vector(uint8_t vector)
{
    if (vector == INT_TIMER)
        return vectors.timer;
    if (vector == INT_USER_TICK)
        return vectors.user_tick;
    return nullptr;
}

void pc_set_vector(uint8_t vector, InterruptHandler handler)
{
    if (vector == INT_TIMER)
        vectors.timer = handler;
    else if (vector == INT_USER_TICK)
        vectors.user_tick = handler;
}

uint32_t pc_bios_tick_count()
{
    return vectors.bios_tick_count;
}
