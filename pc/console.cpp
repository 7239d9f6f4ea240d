// The keyboard as DOS sees it: the BIOS buffer of 15 keys, the console's
// "0 then scan code" form of extended keys, and the typematic repeat of the
// key held down (INT 16h AX=0305h sets its delay and rate).
#include "pc/console.h"

#include "pc/clock.h"

#include <array>

namespace {

constexpr size_t BUFFER_KEYS = 15;  // a key arriving when full is dropped
constexpr uint8_t POWER_ON_DELAY_CODE = 1;
constexpr uint8_t POWER_ON_RATE_CODE = 11;
constexpr uint64_t DELAY_STEP_US = 250000;  // codes 0-3: 250, 500, 750, 1000 ms
// Rate code r (bits: 4-3 exponent B, 2-0 mantissa A):
// period = (8 + A) * 2^B * 4.17 ms; code 0 is 30 cps, 31 is 2.0 cps.
constexpr uint64_t RATE_UNIT_US = 4170;

struct Key {
    uint8_t ascii;
    uint8_t scan;
};

struct Console {
    std::array<Key, BUFFER_KEYS> buffer{};
    size_t head = 0;
    size_t count = 0;
    bool scan_pending = false;
    uint8_t pending_scan = 0;
    uint8_t delay_code = POWER_ON_DELAY_CODE;
    uint8_t rate_code = POWER_ON_RATE_CODE;
    bool key_held = false;
    uint16_t held_id = 0;
    Key held_key{};
    uint64_t next_repeat_us = NEVER_US;
};
Console console;

void enqueue(Key key)
{
    if (console.count == BUFFER_KEYS)
        return;
    console.buffer[(console.head + console.count) % BUFFER_KEYS] = key;
    ++console.count;
}

}  // namespace

uint64_t console_repeat_delay_us(uint8_t code)
{
    return ((code & 3u) + 1) * DELAY_STEP_US;
}

uint64_t console_repeat_period_us(uint8_t code)
{
    const uint64_t mantissa = 8 + (code & 7u);
    const uint64_t exponent = (code >> 3) & 3u;
    return (mantissa << exponent) * RATE_UNIT_US;
}

void console_reset()
{
    console = Console{};
    machine_events_changed();
}

void console_set_typematic(uint8_t new_delay_code, uint8_t new_rate_code)
{
    console.delay_code = new_delay_code & 3u;
    console.rate_code = new_rate_code & 31u;
}

uint64_t console_next_repeat_us()
{
    return console.next_repeat_us;
}

void console_run_due(uint64_t now_us)
{
    while (console.key_held && console.next_repeat_us <= now_us) {
        enqueue(console.held_key);
        console.next_repeat_us += console_repeat_period_us(console.rate_code);
    }
    machine_events_changed();
}

bool console_has_byte()
{
    return console.scan_pending || console.count > 0;
}

uint8_t console_take_byte()
{
    if (console.scan_pending) {
        console.scan_pending = false;
        return console.pending_scan;
    }
    if (console.count == 0)
        return 0;
    const Key key = console.buffer[console.head];
    console.head = (console.head + 1) % BUFFER_KEYS;
    --console.count;
    if (key.ascii == 0) {
        console.scan_pending = true;
        console.pending_scan = key.scan;
    }
    return key.ascii;
}

void console_key_down(uint16_t key_id, uint8_t ascii, uint8_t scan)
{
    const Key key{ascii, scan};
    enqueue(key);
    // Only the key pressed last repeats, as on the PC keyboard.
    console.key_held = true;
    console.held_id = key_id;
    console.held_key = key;
    console.next_repeat_us = machine_now() + console_repeat_delay_us(console.delay_code);
    machine_events_changed();
}

void console_key_up(uint16_t key_id)
{
    if (!console.key_held || key_id != console.held_id)
        return;
    console.key_held = false;
    console.next_repeat_us = NEVER_US;
    machine_events_changed();
}
