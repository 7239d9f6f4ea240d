// A fresh headless virtual PC for each test, driven in-process.
#pragma once

#include <gtest/gtest.h>

#include "pc/machine.h"
#include "pc/pc.h"

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(machine_start_for_test(options())); }
    void TearDown() override { machine_shutdown_for_test(); }
    virtual HostOptions options() { return HostOptions{}; }
};

// Lets virtual time pass, idling, with the interrupt flag as it is.
inline void run_for_us(uint64_t duration_us)
{
    pc_wait_until_us(pc_now_us() + duration_us);
}

inline void out_word_divisor(uint16_t data_port, uint8_t control, uint32_t divisor)
{
    pc_outb(0x43, control);
    pc_outb(data_port, static_cast<uint8_t>(divisor & 0xFF));
    pc_outb(data_port, static_cast<uint8_t>((divisor >> 8) & 0xFF));
}
