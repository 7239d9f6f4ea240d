#include "devices/delay.h"

#include "pc/pc.h"

void delay_calibrate() {}

void delay_ms(uint16_t ms)
{
    if (ms == 0)
        return;
    pc_wait_until_us(pc_now_us() + static_cast<uint64_t>(ms) * 1000);
}
