// The interrupt flag, handler nesting and the PIC's IRQ 0 bits (pc/interrupts.h).
#include "pc/interrupts.h"

namespace {

Interrupts& cpu = machine_interrupts;

}  // namespace

void machine_raise_irq0(uint64_t at_us)
{
    if (cpu.irq0_requested)
        return;  // the one request bit is already set: this tick is lost
    cpu.irq0_requested = true;
    cpu.irq0_requested_at_us = at_us;
}

void machine_call_as_interrupt(void (*handler)())
{
    if (!handler)
        return;
    const bool saved = cpu.flag;
    cpu.flag = false;
    ++cpu.handler_depth;
    handler();
    --cpu.handler_depth;
    cpu.flag = saved;
}

void interrupts_power_on()
{
    cpu = Interrupts{};
}

void irq0_begin_service()
{
    cpu.irq0_requested = false;
    cpu.irq0_in_service = true;
}

void irq0_end_of_interrupt()
{
    cpu.irq0_in_service = false;
}
