// The millisecond delay on the real headless machine's clock.
#include <gtest/gtest.h>

#include "devices/delay.h"
#include "pc/pc.h"
#include "tests/support/machine_fixture.h"

namespace {

class DelayTest : public MachineTest {};

TEST_F(DelayTest, ZeroReturnsAtOnceAndADelayWaitsOnTheClock)
{
    const uint64_t t0 = pc_now_us();
    delay_ms(0);
    EXPECT_EQ(pc_now_us(), t0);
    delay_ms(250);
    EXPECT_GE(pc_now_us() - t0, 250000u);
    EXPECT_LT(pc_now_us() - t0, 251000u);
}

}  // namespace
