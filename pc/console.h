// The DOS console and BIOS keyboard (pc/console.cpp): a buffer of 15 keys,
// extended keys as 0 then the scan code, typematic repeat.
#pragma once

#include <cstddef>
#include <cstdint>

void console_reset();
uint64_t console_next_repeat_us();
void console_run_due(uint64_t now_us);
bool console_has_byte();
uint8_t console_take_byte();
void console_set_typematic(uint8_t delay_code, uint8_t rate_code);
uint64_t console_repeat_period_us(uint8_t rate_code);
uint64_t console_repeat_delay_us(uint8_t delay_code);
// Input from the door: a key pressed (it repeats while held) and let go.
void console_key_down(uint16_t key_id, uint8_t ascii, uint8_t scan);
void console_key_up(uint16_t key_id);
