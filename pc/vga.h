// The VGA (pc/vga.cpp): mode 13h frame buffer, the DAC, the 70.086 Hz
// retrace on 3DAh, and the frame presented at each retrace start.
#pragma once

#include <cstddef>
#include <cstdint>

void vga_reset();
void vga_write(uint16_t port, uint8_t value);
uint8_t vga_read(uint16_t port);
uint64_t vga_next_retrace_start_us();
// The first retrace start after t_us.
uint64_t vga_retrace_start_after(uint64_t t_us);
void vga_run_due(uint64_t now_us);  // presents the frame at a retrace start
// The 0x3DA value at a moment, and the first edge of it after that moment.
uint8_t vga_status_at(uint64_t t_us);
uint64_t vga_next_edge_after(uint64_t t_us);
// A read of 0x3DA at a moment: its value, and whether it shows what the
// previous read showed (a poll that found nothing: the core then lets time
// pass, and notes the read with vga_status_seen once it has).
uint8_t vga_status_poll(uint64_t at_us, bool& repeats);
void vga_status_seen(uint8_t value);
// During a present: false when the frame cannot differ from the previous
// retrace's (pc_frame_buffer() was not called and the mode not set since).
bool vga_frame_may_have_changed();
