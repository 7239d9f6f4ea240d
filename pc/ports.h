// The I/O ports of the machine (pc/pc.h lists what each does) and what an
// unconnected one reads.
#pragma once

#include <cstdint>

constexpr uint8_t OPEN_BUS = 0xFF;

constexpr uint16_t PORT_PIC_COMMAND = 0x20;
constexpr uint16_t PORT_PIT_CHANNEL0 = 0x40;
constexpr uint16_t PORT_PIT_CHANNEL1 = 0x41;
constexpr uint16_t PORT_PIT_CHANNEL2 = 0x42;
constexpr uint16_t PORT_PIT_CONTROL = 0x43;
constexpr uint16_t PORT_SYSTEM_CONTROL = 0x61;  // speaker gate and data enable
constexpr uint16_t PORT_GAME = 0x201;
constexpr uint16_t PORT_OPL_ADDRESS = 0x388;  // write: register select; read: status
constexpr uint16_t PORT_OPL_DATA = 0x389;
constexpr uint16_t PORT_DAC_READ_INDEX = 0x3C7;
constexpr uint16_t PORT_DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t PORT_DAC_DATA = 0x3C9;
constexpr uint16_t PORT_INPUT_STATUS_1 = 0x3DA;
