// The 8253/8254 programmable interval timer: channel 0 drives IRQ 0,
// channel 2 the PC speaker. Counts are a pure function of virtual time, so
// latched reads (the joystick's stopwatch) are deterministic.
//
// Control word (port 0x43):
//   +-------+-------+-------+-----+
//   | 7   6 | 5   4 | 3 2 1 |  0  |
//   |channel| access| mode  | BCD |
//   +-------+-------+-------+-----+
//   access: 00 latch the count, 01 low byte only, 10 high byte only,
//           11 low byte then high byte
#include "pc/pit.h"

#include "pc/clock.h"
#include "pc/interrupts.h"
#include "pc/ports.h"
#include "pc/speaker.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint32_t FULL_DIVISOR = 65536;  // a divisor written as 0
constexpr uint8_t ACCESS_LATCH = 0;
constexpr uint8_t ACCESS_LOW = 1;
constexpr uint8_t ACCESS_HIGH = 2;
constexpr uint8_t ACCESS_BOTH = 3;

struct Channel {
    uint32_t divisor = FULL_DIVISOR;
    uint64_t loaded_at_us = 0;
    uint8_t access = ACCESS_BOTH;
    uint8_t mode = 3;
    bool write_high_next = false;
    uint8_t low_written = 0;
    bool read_high_next = false;
    bool latched = false;
    uint16_t latch = 0;
};

struct Pit {
    std::array<Channel, 3> channels{};
    // IRQ 0: the k-th request after a load comes k * divisor input clocks later.
    uint64_t irq0_index = 0;
    uint64_t irq0_next_us = NEVER_US;
};
Pit pit;

uint64_t clocks_to_us_ceil(uint64_t clocks)
{
    return (clocks * US_PER_SECOND + PIT_INPUT_HZ - 1) / PIT_INPUT_HZ;
}

uint64_t elapsed_clocks(const Channel& channel, uint64_t t_us)
{
    return (t_us - channel.loaded_at_us) * PIT_INPUT_HZ / US_PER_SECOND;
}

void schedule_irq0()
{
    const Channel& timer = pit.channels[0];
    pit.irq0_next_us = timer.loaded_at_us + clocks_to_us_ceil((pit.irq0_index + 1) * timer.divisor);
    machine_events_changed();
}

// Mode 3 counts down by 2 per input clock from the divisor, twice per
// period; modes 2 and others count down by 1 once per period.
uint16_t count_at(const Channel& channel, uint64_t t_us)
{
    const uint64_t phase = elapsed_clocks(channel, t_us) % channel.divisor;
    if (channel.mode == 3 || channel.mode == 7) {
        const uint64_t half = std::max<uint64_t>(channel.divisor / 2, 1);
        return static_cast<uint16_t>(channel.divisor - 2 * ((phase % half) + 1));
    }
    return static_cast<uint16_t>(channel.divisor - phase);
}

void load_divisor(int index, uint32_t value)
{
    Channel& channel = pit.channels[index];
    channel.divisor = value == 0 ? FULL_DIVISOR : value;
    channel.loaded_at_us = machine_now();
    if (index == 0) {
        pit.irq0_index = 0;
        schedule_irq0();
    } else if (index == 2) {
        speaker_set_divisor(channel.divisor);
    }
}

void write_control(uint8_t value)
{
    const int index = value >> 6;
    if (index == 3)
        return;  // read-back command: not used by the game
    Channel& channel = pit.channels[index];
    const uint8_t access = (value >> 4) & 3;
    if (access == ACCESS_LATCH) {
        if (!channel.latched) {
            channel.latched = true;
            channel.latch = count_at(channel, machine_now());
            channel.read_high_next = false;
        }
        return;
    }
    channel.access = access;
    channel.mode = (value >> 1) & 7;
    channel.write_high_next = access == ACCESS_HIGH;
    channel.read_high_next = access == ACCESS_HIGH;
    channel.latched = false;
}

void write_data(int index, uint8_t value)
{
    Channel& channel = pit.channels[index];
    switch (channel.access) {
    case ACCESS_LOW:
        load_divisor(index, value);
        break;
    case ACCESS_HIGH:
        load_divisor(index, static_cast<uint32_t>(value) << 8);
        break;
    default:
        if (!channel.write_high_next) {
            channel.low_written = value;
            channel.write_high_next = true;
        } else {
            channel.write_high_next = false;
            load_divisor(index, channel.low_written | (static_cast<uint32_t>(value) << 8));
        }
        break;
    }
}

uint8_t read_data(int index)
{
    Channel& channel = pit.channels[index];
    const uint16_t count = channel.latched ? channel.latch : count_at(channel, machine_now());
    if (channel.access == ACCESS_LOW) {
        channel.latched = false;
        return static_cast<uint8_t>(count);
    }
    if (channel.access == ACCESS_HIGH) {
        channel.latched = false;
        return static_cast<uint8_t>(count >> 8);
    }
    if (!channel.read_high_next) {
        channel.read_high_next = true;
        return static_cast<uint8_t>(count);
    }
    channel.read_high_next = false;
    channel.latched = false;
    return static_cast<uint8_t>(count >> 8);
}

}  // namespace

void pit_reset()
{
    pit = Pit{};
    schedule_irq0();
}

void pit_write(uint16_t port, uint8_t value)
{
    if (port == PORT_PIT_CONTROL)
        write_control(value);
    else
        write_data(port - PORT_PIT_CHANNEL0, value);
}

uint8_t pit_read(uint16_t port)
{
    if (port == PORT_PIT_CONTROL)
        return OPEN_BUS;
    return read_data(port - PORT_PIT_CHANNEL0);
}

uint64_t pit_next_irq_us()
{
    return pit.irq0_next_us;
}

void pit_run_due(uint64_t now_us)
{
    while (pit.irq0_next_us <= now_us) {
        machine_raise_irq0(pit.irq0_next_us);
        ++pit.irq0_index;
        schedule_irq0();
    }
}
