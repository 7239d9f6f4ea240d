// The millisecond delay of short waits (sound effects, fades, animations).
// Below the screen and the sound, which both wait with it.
#pragma once

#include <cstdint>

// Nothing to measure: our machine has a microsecond clock and delay_ms
// waits on it. The name stays so the start-up reads as designed.
void delay_calibrate();
void delay_ms(uint16_t ms);
