// The 8253/8254 timer (pc/pit.cpp): channel 0 raises IRQ 0, channel 2
// drives the speaker; counts follow the virtual clock.
#pragma once

#include <cstddef>
#include <cstdint>

void pit_reset();
void pit_write(uint16_t port, uint8_t value);
uint8_t pit_read(uint16_t port);
uint64_t pit_next_irq_us();
void pit_run_due(uint64_t now_us);
