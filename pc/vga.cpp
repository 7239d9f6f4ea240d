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
#include "pc/vga.h"

#include "pc/audio_mix.h"
#include "pc/backend.h"
#include "pc/clock.h"
#include "pc/ports.h"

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

const std::array<uint8_t, FRAME_BYTES> black_frame{};  // what text mode shows here

struct Vga {
    std::array<uint8_t, FRAME_BYTES> frame{};
    std::array<uint8_t, DAC_BYTES> dac{};
    uint8_t video_mode = MODE_TEXT;
    // The frame can change only through the pointer pc_frame_buffer() hands
    // out (pc.h: it is fetched anew for each drawing, never kept across a
    // wait) and through a mode change. A retrace that follows neither shows
    // the frame of the retrace before, and the window need not compare it again.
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
};
Vga vga;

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

}  // namespace

void vga_reset()
{
    vga = Vga{};
    vga.next_retrace_start_us = retrace_start_after(0);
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
        vga.read_index = value;
        vga.read_component = 0;
        vga.dac_reading = true;
        break;
    case PORT_DAC_WRITE_INDEX:
        vga.write_index = value;
        vga.write_component = 0;
        vga.dac_reading = false;
        break;
    case PORT_DAC_DATA:
        vga.dac[vga.write_index * 3u + vga.write_component] = value & DAC_MASK;
        if (++vga.write_component == 3) {
            vga.write_component = 0;
            ++vga.write_index;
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
        return vga.dac_reading ? DAC_STATE_READING : 0;
    case PORT_DAC_WRITE_INDEX:
        return vga.write_index;
    case PORT_DAC_DATA: {
        const uint8_t value = vga.dac[vga.read_index * 3u + vga.read_component];
        if (++vga.read_component == 3) {
            vga.read_component = 0;
            ++vga.read_index;
        }
        return value;
    }
    default:
        return OPEN_BUS;
    }
}

uint64_t vga_next_retrace_start_us()
{
    return vga.next_retrace_start_us;
}

uint64_t vga_retrace_start_after(uint64_t t_us)
{
    return retrace_start_after(t_us);
}

void vga_run_due(uint64_t now_us)
{
    if (vga.next_retrace_start_us > now_us)
        return;
    vga.next_retrace_start_us = retrace_start_after(vga.next_retrace_start_us);
    machine_events_changed();
    audio_render_to(now_us);
    audio_flush();
    vga.frame_may_have_changed = vga.frame_handed_out;
    vga.frame_handed_out = false;
    const Backend* backend = machine_backend();
    if (backend && backend->present)
        backend->present(vga.video_mode == MODE_GRAPHICS ? vga.frame.data() : black_frame.data(), vga.dac.data());
    // Outside a retrace's present nothing is known.
    vga.frame_may_have_changed = true;
}

const uint8_t* machine_dac_rgb6()
{
    return vga.dac.data();
}

void pc_set_video_mode(uint8_t mode)
{
    vga.frame_handed_out = true;
    vga.video_mode = mode;
    if (mode == MODE_GRAPHICS)
        vga.frame.fill(0);
}

uint8_t pc_video_mode()
{
    return vga.video_mode;
}

uint8_t* pc_frame_buffer()
{
    vga.frame_handed_out = true;
    return vga.frame.data();
}

uint8_t vga_status_poll(uint64_t at_us, bool& repeats)
{
    const uint8_t value = vga_status_at(at_us);
    repeats = vga.have_last_status && value == vga.last_status;
    if (!repeats)
        vga_status_seen(value);
    return value;
}

void vga_status_seen(uint8_t value)
{
    vga.have_last_status = true;
    vga.last_status = value;
}

bool vga_frame_may_have_changed()
{
    return vga.frame_may_have_changed;
}
