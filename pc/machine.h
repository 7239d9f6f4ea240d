// Inside the virtual PC: how its core (pc/machine.cpp) and its device
// models (PIT, VGA, console, mouse driver, game port, OPL2, speaker, audio)
// meet. Nothing outside pc/ includes this, except in-process tests.
//
// Time: machine.cpp owns the virtual clock. Each device that has something
// happening at a future moment (an IRQ 0, a retrace start, an OPL timer, a key
// repeat) reports that moment through its *_next_*_us() function, and is
// called back with *_run_due(now) once the clock reaches it. A device whose
// next moment changes calls machine_events_changed().
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/backend.h"
#include "pc/pc.h"

constexpr uint64_t NEVER_US = UINT64_MAX;
constexpr uint32_t PIT_INPUT_HZ = 1193182;
constexpr uint64_t US_PER_SECOND = 1000000;
constexpr uint8_t OPEN_BUS = 0xFF;  // what an unconnected port reads

// The ports of the machine.
constexpr uint16_t PORT_PIC_COMMAND = 0x20;
constexpr uint16_t PORT_PIT_CHANNEL0 = 0x40;
constexpr uint16_t PORT_PIT_CHANNEL1 = 0x41;
constexpr uint16_t PORT_PIT_CHANNEL2 = 0x42;
constexpr uint16_t PORT_PIT_CONTROL = 0x43;
constexpr uint16_t PORT_SYSTEM_CONTROL = 0x61;  // speaker gate and data enable
constexpr uint16_t PORT_GAME = 0x201;
constexpr uint16_t PORT_OPL_ADDRESS = 0x388;    // write: register select; read: status
constexpr uint16_t PORT_OPL_DATA = 0x389;
constexpr uint16_t PORT_DAC_READ_INDEX = 0x3C7;
constexpr uint16_t PORT_DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t PORT_DAC_DATA = 0x3C9;
constexpr uint16_t PORT_INPUT_STATUS_1 = 0x3DA;

// ---- the core (machine.cpp) -------------------------------------------------------
uint64_t machine_now();
void machine_events_changed();
// Idles (asking the backend to wait) until deadline_us, the next device event
// or host input, whichever comes first; runs what is due and delivers
// interrupts. Returns at once, after delivering, if an interrupt was waiting.
void machine_idle_until(uint64_t deadline_us);
const Backend* machine_backend();
// IRQ 0 from the PIT: sets the PIC's request bit (one bit: a second request
// before the first is served is lost).
void machine_raise_irq0(uint64_t at_us);
// Runs handler as an interrupt would: interrupt flag clear on entry, restored
// (to set) on return.
void machine_call_as_interrupt(void (*handler)());
StateWriter machine_state_writer_get();
// The input door passed a close (window, signal, script, end of input).
void machine_request_close();

// Start-up, in this order: power on (clock, flag, PIC, vectors, BIOS count,
// far heap, signals), the devices' resets, the backend, the script.
void machine_power_on(const HostOptions& options);
void machine_attach_backend(const Backend* opened);
void machine_attach_script();
// The machine is whole: from now on SIGINT and SIGTERM ask for the orderly
// shutdown; before, during the start-up, they end the program at once.
void machine_started();
void machine_close();  // finishes the captures and closes the backend
void machine_set_test_mode();

// ---- devices: reset to power-on, ports, events -----------------------------------
void pit_reset();
void pit_write(uint16_t port, uint8_t value);
uint8_t pit_read(uint16_t port);
uint64_t pit_next_irq_us();
void pit_run_due(uint64_t now_us);

void vga_reset();
void vga_write(uint16_t port, uint8_t value);
uint8_t vga_read(uint16_t port);
uint64_t vga_next_retrace_start_us();
void vga_run_due(uint64_t now_us);  // presents the frame at a retrace start
// The 0x3DA value at a moment, and the first edge of it after that moment.
uint8_t vga_status_at(uint64_t t_us);
uint64_t vga_next_edge_after(uint64_t t_us);
// During a present: false when the frame cannot differ from the previous
// retrace's (pc_frame_buffer() was not called and the mode not set since).
bool vga_frame_may_have_changed();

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

void mouse_driver_reset(bool installed);
bool mouse_driver_installed();
void mouse_driver_call(MouseRegs& regs, MouseEventHandler handler);
// The oldest queued event that can be delivered now (a handler is set and
// the driver is not already inside it); false when there is none.
bool mouse_driver_deliverable(uint64_t& queued_at_us);
void mouse_driver_deliver();
// Input from the door, in screen pixels: relative motion, a position, a button.
void mouse_driver_motion(int dx_pixels, int dy_pixels);
void mouse_driver_position(int x_pixel, int y_pixel);
void mouse_driver_button(int button, bool down);

void game_port_reset(bool connected);
void game_port_write();
uint8_t game_port_read();
// Input from the door: joystick A plugged in or not, its stick, its buttons 1 and 2.
void game_port_connect(bool connected);
void game_port_stick(int x_permille, int y_permille);
void game_port_button(int button, bool down);

// The chip is created once per machine start (start-up, not a game path).
bool opl2_reset();
void opl2_destroy();
void opl2_write(uint16_t port, uint8_t value);
uint8_t opl2_read(uint16_t port);
uint64_t opl2_next_timer_us();
void opl2_run_due(uint64_t now_us);
void opl2_render(int16_t* samples, size_t count);

void speaker_reset();
void speaker_set_divisor(uint32_t divisor);
void speaker_write_port61(uint8_t value);
uint8_t speaker_read_port61();
// Adds the speaker's output for samples [first_sample, first_sample + count)
// to the chip's, clamped to 16 bits; a silent speaker leaves them as they are.
void speaker_mix(int16_t* out, uint64_t first_sample, size_t count);

// ---- audio: the mix, handed to the backend and the WAV capture --------------------
bool audio_reset(bool backend_plays, const char* wav_path);  // false: WAV could not be opened
bool audio_has_sink();
void audio_render_to(uint64_t t_us);
void audio_flush();  // hands what was rendered to the sinks (at each retrace)
void audio_finish();  // flushes and closes the WAV capture

// The capture is written by the rules of pc/safe_file.h; a failure says why.
struct FileProblem;
bool wav_open(const char* path, FileProblem& problem);
void wav_append(const int16_t* samples, size_t count);
bool wav_finish(FileProblem& problem);
bool wav_is_open();

// ---- in-process tests -----------------------------------------------------------
// A fresh headless machine (options.headless is forced); the close request is
// counted instead of ending the process. Script, audio-out and the other
// options are honoured.
bool machine_start_for_test(HostOptions options = HostOptions{});
int machine_close_requests_for_test();
// A test's own player, run at the clock's own moments as script lines are:
// next_us() says when it wants to act next (NEVER_US: never), run_due(now)
// acts through the host_* doors. It stays, across power-ons, until replaced
// (nullptr, nullptr removes it). The
// source must call machine_events_changed() when its next moment changes
// other than by running.
void machine_set_input_source_for_test(uint64_t (*next_us)(), void (*run_due)(uint64_t now_us));
// A test's player has more to do (the headless machine does not close yet).
bool machine_input_source_active();
// Finishes captures and closes the backend without exiting.
void machine_shutdown_for_test();
// Puts a test's own backend (one that records what it is given) in place of
// the headless one; audio goes to it when it has an audio function. A WAV
// capture of the start is ended.
void machine_set_backend_for_test(const Backend* test_backend);
