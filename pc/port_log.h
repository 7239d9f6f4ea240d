// A test's view of the port writes the game makes: while a log is open, every
// pc_outb is recorded with its virtual time into a buffer the test owns.
// Nothing is recorded otherwise, and the game never opens one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct PortWrite {
    uint64_t time_us;
    uint16_t port;
    uint8_t value;
};

// Called by the machine's pc_outb.
void port_log_record(uint16_t port, uint8_t value);

// ---- for tests only ---------------------------------------------------------
// Starts recording into `into`, from its first element; writes beyond its
// size are counted as lost.
void port_log_open(std::span<PortWrite> into);
void port_log_close();
// The writes recorded so far (at most the buffer's size).
std::span<const PortWrite> port_log_entries();
size_t port_log_lost();
