/*
 * One shared record holds the caller's span and two counters; a full span keeps its earliest
 * writes and later ones are only counted.
 */
#include "pc/port_log.h"

#include "pc/clock.h"

namespace {

struct PortLog {
    std::span<PortWrite> buffer{};
    size_t recorded = 0;
    size_t lost = 0;
    bool log_open = false;
};
PortLog port_log;

}  // namespace

void port_log_open(std::span<PortWrite> into)
{
    port_log = PortLog{into, 0, 0, true};
}

void port_log_close()
{
    // Span and counts survive closing, so entries can still be read while the caller's buffer
    // lives.
    port_log.log_open = false;
}

std::span<const PortWrite> port_log_entries()
{
    return {port_log.buffer.data(), port_log.recorded};
}

size_t port_log_lost()
{
    return port_log.lost;
}

void port_log_record(uint16_t port, uint8_t value)
{
    if (!port_log.log_open)
        return;
    if (port_log.recorded < port_log.buffer.size())
        port_log.buffer[port_log.recorded++] = PortWrite{machine_now(), port, value};
    else
        ++port_log.lost;
}
