// The CPU's interrupt flag, the nesting of handlers, and the 8259's view of
// IRQ 0 (one request bit, one in-service bit). Devices raise IRQ 0 and call
// handlers as interrupts through here; the core (pc/machine.cpp) delivers.
#pragma once

#include <cstdint>

// IRQ 0 from the PIT: sets the PIC's request bit (one bit: a second request
// before the first is served is lost).
void machine_raise_irq0(uint64_t at_us);
// Runs handler as an interrupt would: interrupt flag clear on entry, restored
// on return.
void machine_call_as_interrupt(void (*handler)());

// ---- the core's side (asked at every call: the state lives here, inline) ----------
struct Interrupts {
    bool flag = true;
    int handler_depth = 0;
    bool irq0_requested = false;
    uint64_t irq0_requested_at_us = 0;
    bool irq0_in_service = false;
};
inline Interrupts machine_interrupts;

void interrupts_power_on();
inline bool interrupts_enabled()
{
    return machine_interrupts.flag;
}
inline void interrupts_set_enabled(bool enabled)
{
    machine_interrupts.flag = enabled;
}
// Handlers running now (0: the main program).
inline int interrupts_handler_depth()
{
    return machine_interrupts.handler_depth;
}
// IRQ 0 requested and not held off by one in service; when it was requested.
inline bool irq0_ready(uint64_t& requested_at_us)
{
    requested_at_us = machine_interrupts.irq0_requested_at_us;
    return machine_interrupts.irq0_requested && !machine_interrupts.irq0_in_service;
}
// Delivery takes the request and marks it in service; the EOI ends that.
void irq0_begin_service();
void irq0_end_of_interrupt();
