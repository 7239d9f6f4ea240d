#include "pc/port_log.h"

#include "pc/machine.h"

namespace {

std::span<PortWrite> buffer{};
size_t recorded = 0;
size_t lost = 0;
bool log_open = false;

}  // namespace

void port_log_open(std::span<PortWrite> into)
{
    buffer = into;
    recorded = 0;
    lost = 0;
    log_open = true;
}

void port_log_close()
{
    log_open = false;
}

std::span<const PortWrite> port_log_entries()
{
    return {buffer.data(), recorded};
}

size_t port_log_lost()
{
    return lost;
}

void port_log_record(uint16_t port, uint8_t value)
{
    if (!log_open)
        return;
    if (recorded < buffer.size())
        buffer[recorded++] = PortWrite{machine_now(), port, value};
    else
        ++lost;
}
