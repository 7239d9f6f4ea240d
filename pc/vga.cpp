// The VGA: mode 13h's frame buffer, the DAC and the vertical retrace.
//
// Frames follow each other at 70.086 Hz from power-on; the last 1000 µs of
// each frame are the vertical retrace. At each retrace start the frame is
// handed to the backend (in text mode as black), and the audio is rendered up
// to that moment, in either backend, so that both take the same path.
//
// Input status 1 (port 0x3DA):
//   +---------+-------+---------+------------------+
//   | 7 ... 4 |   3   |  2   1  |        0         |
//   |    0    | vert. |    0    | display disabled |
//   |         | retr. |         | (set in blanking)|
//   +---------+-------+---------+------------------+
#include "pc/machine.h"

#include <array>
#include <cstring>

namespace {

constexpr uint64_t FRAMES_PER_1000_S = 70086;  // 70.086 Hz
constexpr uint64_t US_PER_1000_S = 1000000000;
constexpr uint64_t RETRACE_US = 1000;
constexpr uint8_t STATUS_RETRACE = 0x08;
constexpr uint8_t STATUS_BLANKING = 0x01;
constexpr uint8_t MODE_GRAPHICS = 0x13;
constexpr uint8_t MODE_TEXT = 0x03;
constexpr uint8_t DAC_STATE_READING = 0x03;  // 0x3C7 read: the DAC's last index was a read index
constexpr size_t FRAME_BYTES = 64000;
constexpr size_t DAC_BYTES = 768;
constexpr uint8_t DAC_MASK = 0x3F;

std::array<uint8_t, FRAME_BYTES> frame{};
std::array<uint8_t, FRAME_BYTES> black_frame{};
std::array<uint8_t, DAC_BYTES> dac{};
uint8_t video_mode = MODE_TEXT;

// The frame can change only through the pointer pc_frame_buffer() hands out
// (pc.h: it is fetched anew for each drawing, never kept across a wait) and
// through a mode change. A retrace that follows neither shows the frame of
// the retrace before, and the window need not compare it again.
bool frame_handed_out = true;
bool frame_may_have_changed = true;  // false only while presenting a retrace that follows neither

uint8_t write_index = 0;
uint8_t write_component = 0;
uint8_t read_index = 0;
uint8_t read_component = 0;
bool dac_reading = false;

uint64_t next_retrace_start_us = 0;
bool have_last_status = false;
uint8_t last_status = 0;

// Frame k begins at ceil(k * 10^9 / 70086) µs.
uint64_t frame_boundary_us(uint64_t k)
{
    return (k * US_PER_1000_S + FRAMES_PER_1000_S - 1) / FRAMES_PER_1000_S;
}

uint64_t frame_index_at(uint64_t t_us)
{
    return t_us * FRAMES_PER_1000_S / US_PER_1000_S;
}

// The start of the first retrace that begins after t_us.
uint64_t retrace_start_after(uint64_t t_us)
{
    uint64_t k = frame_index_at(t_us);
    while (frame_boundary_us(k + 1) - RETRACE_US <= t_us)
        ++k;
    return frame_boundary_us(k + 1) - RETRACE_US;
}

uint8_t status_read()
{
    const uint64_t now_us = machine_now();
    const uint8_t value = vga_status_at(now_us);
    // A read that shows what the previous one showed is a poll that found
    // nothing: let time pass up to the next edge (or an earlier event).
    if (have_last_status && value == last_status)
        machine_idle_until(vga_next_edge_after(now_us));
    have_last_status = true;
    last_status = value;
    return value;
}

}  // namespace

void vga_reset()
{
    frame.fill(0);
    frame_handed_out = true;
    dac.fill(0);
    video_mode = MODE_TEXT;
    write_index = write_component = 0;
    read_index = read_component = 0;
    dac_reading = false;
    next_retrace_start_us = retrace_start_after(0);
    have_last_status = false;
    last_status = 0;
    machine_events_changed();
}

uint8_t vga_status_at(uint64_t t_us)
{
    const uint64_t end_us = frame_boundary_us(frame_index_at(t_us) + 1);
    return t_us + RETRACE_US >= end_us ? STATUS_RETRACE | STATUS_BLANKING : 0;
}

uint64_t vga_next_edge_after(uint64_t t_us)
{
    const uint64_t end_us = frame_boundary_us(frame_index_at(t_us) + 1);
    return t_us + RETRACE_US < end_us ? end_us - RETRACE_US : end_us;
}

void vga_write(uint16_t port, uint8_t value)
{
    switch (port) {
    case PORT_DAC_READ_INDEX:
        read_index = value;
        read_component = 0;
        dac_reading = true;
        break;
    case PORT_DAC_WRITE_INDEX:
        write_index = value;
        write_component = 0;
        dac_reading = false;
        break;
    case PORT_DAC_DATA:
        dac[write_index * 3u + write_component] = value & DAC_MASK;
        if (++write_component == 3) {
            write_component = 0;
            ++write_index;
        }
        break;
    default:
        break;
    }
}

uint8_t vga_read(uint16_t port)
{
    switch (port) {
    case PORT_DAC_READ_INDEX:
        return dac_reading ? DAC_STATE_READING : 0;
    case PORT_DAC_WRITE_INDEX:
        return write_index;
    case PORT_DAC_DATA: {
        const uint8_t value = dac[read_index * 3u + read_component];
        if (++read_component == 3) {
            read_component = 0;
            ++read_index;
        }
        return value;
    }
    case PORT_INPUT_STATUS_1:
        return status_read();
    default:
        return OPEN_BUS;
    }
}

uint64_t vga_next_retrace_start_us()
{
    return next_retrace_start_us;
}

void vga_run_due(uint64_t now_us)
{
    if (next_retrace_start_us > now_us)
        return;
    next_retrace_start_us = retrace_start_after(next_retrace_start_us);
    machine_events_changed();
    audio_render_to(now_us);
    audio_flush();
    frame_may_have_changed = frame_handed_out;
    frame_handed_out = false;
    const Backend* backend = machine_backend();
    if (backend && backend->present)
        backend->present(video_mode == MODE_GRAPHICS ? frame.data() : black_frame.data(), dac.data());
    // Outside a retrace's present nothing is known.
    frame_may_have_changed = true;
}

const uint8_t* machine_dac_rgb6()
{
    return dac.data();
}

void pc_set_video_mode(uint8_t mode)
{
    frame_handed_out = true;
    video_mode = mode;
    if (mode == MODE_GRAPHICS)
        frame.fill(0);
}

uint8_t pc_video_mode()
{
    return video_mode;
}

uint8_t* pc_frame_buffer()
{
    frame_handed_out = true;
    return frame.data();
}

bool vga_frame_may_have_changed()
{
    return frame_may_have_changed;
}
