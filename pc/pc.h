// The virtual PC: the one narrow interface between the game and the machine
// it believes it runs on. Game code (rules/, flow/, scores/, gfx/, sound/ and
// the device modules of devices/) reaches the hardware only through this
// header; nothing here names a host library.
//
// The model is cooperative: one thread runs the game and every "interrupt
// handler". Interrupts are delivered only inside the calls of this header
// (port I/O, polls, waits, enabling interrupts), never in the middle of plain
// computation, and only while the interrupt flag is set. Every port access
// costs about one ISA bus cycle (1 µs) of virtual time, so counted waits
// (status reads, game-port polls) measure something real.
//
// Ports modelled:
//   0x20        PIC: write 0x20 = end of interrupt
//   0x40, 0x42  PIT channel 0 and 2 data;  0x43 PIT control
//   0x61        bit 0 channel 2 gate, bit 1 speaker data enable
//   0x201       game port (write: start one-shots; read: axes bits 0-3, buttons 4-7, 0 = pressed)
//   0x388/0x389 OPL2 address/status and data (emulated YM3812)
//   0x3C7/0x3C8/0x3C9  VGA DAC read index, write index, data (6-bit components)
//   0x3DA       VGA input status 1: bit 3 vertical retrace (70.086 Hz)
// Unconnected ports read 0xFF.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- interrupt flag --------------------------------------------------------
// cli/sti, and a saved form so that critical sections nest.
void pc_cli();
void pc_sti();  // delivers pending interrupts at once
bool pc_interrupts_enabled();
bool pc_irq_save();                 // returns the current flag, then disables
void pc_irq_restore(bool enabled);  // restores a flag returned by pc_irq_save

// The same as a scope: interrupts off for the lifetime of the object, the
// caller's flag restored at its end, so that sections nest.
class PcIrqSection {
public:
    PcIrqSection() : enabled_(pc_irq_save()) {}
    ~PcIrqSection() { pc_irq_restore(enabled_); }
    PcIrqSection(const PcIrqSection&) = delete;
    PcIrqSection& operator=(const PcIrqSection&) = delete;

private:
    bool enabled_;
};

// ---- I/O ports ---------------------------------------------------------------
void pc_outb(uint16_t port, uint8_t value);
uint8_t pc_inb(uint16_t port);

// ---- interrupt vectors -------------------------------------------------------
// INT 8 (IRQ 0, timer) and INT 1Ch (BIOS user tick) can be read and replaced.
// The built-in INT 8 handler advances the BIOS tick count, calls INT 1Ch and
// acknowledges the PIC. The built-in INT 1Ch handler does nothing.
using InterruptHandler = void (*)();
constexpr uint8_t INT_TIMER = 0x08;
constexpr uint8_t INT_USER_TICK = 0x1C;
InterruptHandler pc_get_vector(uint8_t vector);
void pc_set_vector(uint8_t vector, InterruptHandler handler);

// ---- BIOS ----------------------------------------------------------------
// The tick count at 0040:006C: IRQ 0 ticks (18.2065 Hz) since midnight.
uint32_t pc_bios_tick_count();
// INT 10h AH=0: set video mode (0x13 graphics 320x200x256, 0x03 text).
void pc_set_video_mode(uint8_t mode);
uint8_t pc_video_mode();
// The frame buffer at A000:0000, 64000 bytes, pixel (x, y) at 320*y + x.
// Fetched anew for each drawing: a pointer kept across a wait (an idle, a
// delay, a key read) must not be written through, since the window compares
// the frame with the last one shown only at retraces after a fetch.
uint8_t* pc_frame_buffer();
// INT 16h AX=0305h: typematic delay code (0-3) and rate code (0-31).
void pc_set_typematic(uint8_t delay_code, uint8_t rate_code);

// ---- DOS console -------------------------------------------------------------
// Character waiting? Read one without echo (extended keys: 0, then the scan
// code). Neither echoes; Ctrl-C and Ctrl-Break end nothing.
bool pc_kbhit();
uint8_t pc_getch();  // blocks (idling) until a character is there

// ---- mouse driver (INT 33h) --------------------------------------------------
// False when the INT 33h vector is null (no driver installed).
bool pc_mouse_vector_present();
struct MouseRegs {
    uint16_t ax, bx, cx, dx;
};
// The driver's event call: condition bits, buttons, x (0..639), y (0..199).
using MouseEventHandler = void (*)(uint16_t conditions, uint16_t buttons, int16_t x, int16_t y);
// Functions 0, 3, 4, 7, 8 use regs as INT 33h does; for function 0x0C the
// handler stands for ES:DX.
void pc_int33(MouseRegs& regs, MouseEventHandler handler = nullptr);

// ---- time and waiting --------------------------------------------------------
// Virtual microseconds since the machine was switched on.
uint64_t pc_now_us();
// A poll found nothing to do: let time pass until the next event that could
// change what the game sees (an interrupt, a retrace edge, an input). The
// window backend sleeps meanwhile; the headless one jumps. Pending interrupts
// are delivered before it returns (when enabled).
void pc_idle();
// Let time pass, idling, until pc_now_us() >= deadline_us.
void pc_wait_until_us(uint64_t deadline_us);

// ---- the host's window ------------------------------------------------------------
// The game says when a stage is being played (true from its start to its end,
// false during the pause). The window captures the mouse only then, and when
// it loses the focus then, it pauses the stage by typing P, as a player
// would. Headless this changes nothing; it never takes virtual time.
void pc_set_stage_active(bool active);
// The game says when a game is under way: true from the moment a game
// starts (its first stage is set up) until it is over (the last screen of
// its end has gone: back at the menu), false otherwise. A window game under
// way is kept for --resume while it runs (pc/resume_slot.h); it never takes
// virtual time and changes nothing of the game's course.
void pc_set_game_under_way(bool under_way);
// What the player cannot see on the picture itself (a mode that is on), in
// a few words, or "" for nothing: the window says it in its title beside the
// game's name. Words beyond PC_BESIDE_PICTURE_CHARS - 1 bytes are cut off.
// Headless this changes nothing; it never takes virtual time.
constexpr size_t PC_BESIDE_PICTURE_CHARS = 64;
void pc_say_beside_picture(const char* words);

// ---- the program's own edges ---------------------------------------------------
// The far heap for the start-up reservation; nullptr when it cannot be had.
void* pc_far_alloc(uint32_t bytes);
// Called, in the main program's context at a poll or wait, when the window is
// closed (or SIGINT/SIGTERM, or a headless script has ended). The game's
// handler runs its orderly shutdown, which ends in pc_exit.
using CloseHandler = void (*)();
void pc_set_close_handler(CloseHandler handler);
// --resume: called once, in the main program's context, when the recording
// has been played to its end and live input takes over (before the P that
// pauses a running stage): from then on the game is the player's again, and
// what it saves is theirs. nullptr: nothing to do.
using HandOverHandler = void (*)();
void pc_set_hand_over_handler(HandOverHandler handler);
// Ends the program: flushes captures (audio file), closes the window, exits.
[[noreturn]] void pc_exit(int code);
