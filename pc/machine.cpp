// The virtual PC's core: the clock, the interrupt flag and the PIC, the
// vectors and the BIOS timer handler, port dispatch, idling and the close
// request.
//
// Delivery is cooperative: each call of pc/pc.h first lets the clock run
// (one bus cycle for a port access), runs whatever device events that passes
// (in time order), and then, when the interrupt flag is set, delivers the
// interrupts that are waiting: IRQ 0 and the mouse driver's event calls,
// oldest first. A handler runs with the flag clear; when it sets the flag
// itself, other interrupts may nest in it, but IRQ 0 only after its end of
// interrupt, as with the 8259.
#include "pc/machine.h"
#include "pc/input_door.h"
#include "pc/port_log.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr uint8_t PIC_EOI = 0x20;

uint64_t now_us = 0;
bool interrupt_flag = true;
int handler_depth = 0;
uint64_t deliveries = 0;

// The 8259's view of IRQ 0: one request bit, one in-service bit.
bool irq0_requested = false;
uint64_t irq0_requested_at_us = 0;
bool irq0_in_service = false;

InterruptHandler timer_vector = nullptr;
InterruptHandler user_tick_vector = nullptr;
uint32_t bios_tick_count = 0;

const Backend* backend = nullptr;
CloseHandler close_handler = nullptr;
bool close_requested = false;
StateWriter state_writer = nullptr;
bool stage_active = false;

uint64_t script_next_us = NEVER_US;

// An in-process test's own player (machine_set_input_source_for_test).
uint64_t (*input_source_next)() = nullptr;
void (*input_source_run)(uint64_t now_us) = nullptr;
// Waits that reached the backend, counted from power-on: a recording names
// the one after which the backend handed input over.
uint64_t idle_count = 0;

// The earliest device event, recomputed when a device marks it stale.
bool events_stale = true;
uint64_t next_event_us = 0;
bool advancing = false;

volatile std::sig_atomic_t signal_close = 0;

uint32_t far_heap_limit_bytes = 0;
uint32_t far_heap_asked_bytes = 0;
uint32_t far_heap_offset = 0;
constexpr uint32_t FAR_HEAP_MAX_BYTES = 0xA0000;
constexpr uint32_t FAR_HEAP_SLACK_BYTES = 0x1000;  // room for the rounding of small blocks
alignas(16) uint8_t far_heap[FAR_HEAP_MAX_BYTES + FAR_HEAP_SLACK_BYTES];

bool test_mode = false;
int test_close_requests = 0;

void builtin_user_tick() {}

// The BIOS's INT 8: count the tick, call INT 1Ch, acknowledge the PIC.
void builtin_timer()
{
    ++bios_tick_count;
    machine_call_as_interrupt(user_tick_vector);
    pc_outb(PORT_PIC_COMMAND, PIC_EOI);
}

// Until the machine is put together nothing polls for a close: a signal
// then ends the program at once, as it would without a handler.
volatile std::sig_atomic_t starting = 0;

void on_signal(int number)
{
    if (starting) {
        std::signal(number, SIG_DFL);
        std::raise(number);  // delivered when the handler returns
        return;
    }
    signal_close = 1;
}

uint64_t compute_next_event()
{
    uint64_t next = pit_next_irq_us();
    next = std::min(next, vga_next_retrace_start_us());
    next = std::min(next, opl2_next_timer_us());
    next = std::min(next, console_next_repeat_us());
    next = std::min(next, script_next_us);
    next = std::min(next, input_door_next_us());
    next = std::min(next, input_source_next ? input_source_next() : NEVER_US);
    return next;
}

uint64_t next_event()
{
    if (events_stale) {
        next_event_us = compute_next_event();
        events_stale = false;
    }
    return next_event_us;
}

// Lets the clock run to t_us, running every device event on the way at its
// own moment (in time order; at one moment: IRQ 0, retrace, OPL, keys, script).
void advance_to(uint64_t t_us)
{
    if (advancing) {
        now_us = std::max(now_us, t_us);
        return;
    }
    advancing = true;
    while (next_event() <= t_us) {
        now_us = std::max(now_us, next_event_us);
        if (pit_next_irq_us() <= now_us)
            pit_run_due(now_us);
        if (vga_next_retrace_start_us() <= now_us)
            vga_run_due(now_us);
        if (opl2_next_timer_us() <= now_us)
            opl2_run_due(now_us);
        if (console_next_repeat_us() <= now_us)
            console_run_due(now_us);
        if (script_next_us <= now_us) {
            input_door_moment_begin();
            script_run_due(now_us);
            input_door_moment_end(now_us);
            script_next_us = script_next_time_us();
            // A script line never runs twice: its time must move on.
            if (script_next_us <= now_us && script_next_us != NEVER_US)
                script_next_us = now_us + 1;
        }
        if (input_source_next && input_source_next() <= now_us) {
            input_door_moment_begin();
            input_source_run(now_us);
            input_door_moment_end(now_us);
        }
        if (input_door_next_us() <= now_us)
            input_door_run_due(now_us);
        events_stale = true;
    }
    now_us = std::max(now_us, t_us);
    advancing = false;
}

void deliver_irq0()
{
    irq0_requested = false;
    irq0_in_service = true;
    machine_call_as_interrupt(timer_vector);
}

// Delivers, oldest first, every interrupt that may be delivered now.
void deliver()
{
    while (interrupt_flag) {
        const bool irq0_ready = irq0_requested && !irq0_in_service;
        uint64_t mouse_at_us = 0;
        const bool mouse_ready = mouse_driver_deliverable(mouse_at_us);
        if (irq0_ready && (!mouse_ready || irq0_requested_at_us <= mouse_at_us))
            deliver_irq0();
        else if (mouse_ready)
            mouse_driver_deliver();
        else
            return;
        ++deliveries;
    }
}

// What every call does once the clock has run: device events due now (a
// script line due at the very start included), signals, then interrupts.
void service()
{
    advance_to(now_us);
    if (signal_close) {
        signal_close = 0;
        host_request_close();
    }
    if (interrupt_flag)
        deliver();
}

void bus_cycle()
{
    advance_to(now_us + 1);
}

// The close request reaches the game only in the main program's context,
// at a poll or a wait with interrupts enabled.
void offer_close()
{
    if (!close_requested || !interrupt_flag || handler_depth > 0)
        return;
    close_requested = false;
    if (test_mode) {
        ++test_close_requests;
        if (close_handler)
            close_handler();
        return;
    }
    if (close_handler)
        close_handler();
    else
        pc_exit(0);
}

uint32_t bios_ticks_since_midnight()
{
    // The only wall-clock read of the core: the BIOS count starts at the
    // time of day, as on a PC that was switched on at midnight.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const uint64_t seconds = static_cast<uint64_t>(local.tm_hour) * 3600 +
                             static_cast<uint64_t>(local.tm_min) * 60 +
                             static_cast<uint64_t>(local.tm_sec);
    return static_cast<uint32_t>(seconds * PIT_INPUT_HZ / 65536);
}

void install_signals()
{
    struct sigaction action{};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    starting = 1;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void close_machine()
{
    input_door_close();
    audio_finish();
    if (backend && backend->close)
        backend->close();
    backend = nullptr;
}

}  // namespace

// ---- the core's internal interface ---------------------------------------------------

uint64_t machine_now()
{
    return now_us;
}

void machine_events_changed()
{
    events_stale = true;
}

const Backend* machine_backend()
{
    return backend;
}

void machine_raise_irq0(uint64_t at_us)
{
    if (irq0_requested)
        return;  // the one request bit is already set: this tick is lost
    irq0_requested = true;
    irq0_requested_at_us = at_us;
}

void machine_call_as_interrupt(void (*handler)())
{
    if (!handler)
        return;
    const bool saved = interrupt_flag;
    interrupt_flag = false;
    ++handler_depth;
    handler();
    --handler_depth;
    interrupt_flag = saved;
}

StateWriter machine_state_writer_get()
{
    return state_writer;
}

void machine_idle_until(uint64_t deadline_us)
{
    // Something delivered on the way in is something a poll may now find.
    const uint64_t deliveries_before = deliveries;
    service();
    if (deliveries != deliveries_before)
        return;
    const uint64_t idle_index = ++idle_count;
    uint64_t target_us = std::max(now_us, std::min(deadline_us, next_event()));
    target_us = input_door_idle_target(idle_index, now_us, target_us);
    uint64_t reached_us = target_us;
    if (backend && backend->wait) {
        reached_us = backend->wait(now_us, target_us);
        // While the input door holds the waits, each one ends at its target,
        // whatever comes in from the window meanwhile (only a close is taken).
        while (input_door_holds_waits() && reached_us < target_us && !close_requested) {
            if (backend->pump)
                backend->pump();
            reached_us = std::max(reached_us, backend->wait(reached_us, target_us));
        }
    }
    reached_us = std::clamp(reached_us, now_us, target_us);
    if (reached_us < target_us)
        input_door_wait_ended_early(idle_index, reached_us);
    advance_to(reached_us);
    input_door_pump(idle_index, now_us, backend);
    service();
}

// ---- pc/pc.h --------------------------------------------------------------------

void pc_cli()
{
    interrupt_flag = false;
}

void pc_sti()
{
    interrupt_flag = true;
    service();
}

bool pc_interrupts_enabled()
{
    return interrupt_flag;
}

bool pc_irq_save()
{
    const bool saved = interrupt_flag;
    interrupt_flag = false;
    return saved;
}

void pc_irq_restore(bool enabled)
{
    interrupt_flag = enabled;
    if (enabled)
        service();
}

void pc_outb(uint16_t port, uint8_t value)
{
    bus_cycle();
    port_log_record(port, value);
    switch (port) {
    case PORT_PIC_COMMAND:
        if (value & PIC_EOI)
            irq0_in_service = false;
        break;
    case PORT_PIT_CHANNEL0: case PORT_PIT_CHANNEL1: case PORT_PIT_CHANNEL2: case PORT_PIT_CONTROL:
        pit_write(port, value);
        break;
    case PORT_SYSTEM_CONTROL:
        speaker_write_port61(value);
        break;
    case PORT_GAME:
        game_port_write();
        break;
    case PORT_OPL_ADDRESS: case PORT_OPL_DATA:
        opl2_write(port, value);
        break;
    case PORT_DAC_READ_INDEX: case PORT_DAC_WRITE_INDEX: case PORT_DAC_DATA:
        vga_write(port, value);
        break;
    default:
        break;
    }
    service();
}

uint8_t pc_inb(uint16_t port)
{
    bus_cycle();
    uint8_t value = OPEN_BUS;
    switch (port) {
    case PORT_PIT_CHANNEL0: case PORT_PIT_CHANNEL1: case PORT_PIT_CHANNEL2: case PORT_PIT_CONTROL:
        value = pit_read(port);
        break;
    case PORT_SYSTEM_CONTROL:
        value = speaker_read_port61();
        break;
    case PORT_GAME:
        value = game_port_read();
        break;
    case PORT_OPL_ADDRESS: case PORT_OPL_DATA:
        value = opl2_read(port);
        break;
    case PORT_DAC_READ_INDEX: case PORT_DAC_WRITE_INDEX: case PORT_DAC_DATA: case PORT_INPUT_STATUS_1:
        value = vga_read(port);
        break;
    default:
        break;
    }
    service();
    return value;
}

InterruptHandler pc_get_vector(uint8_t vector)
{
    if (vector == INT_TIMER)
        return timer_vector;
    if (vector == INT_USER_TICK)
        return user_tick_vector;
    return nullptr;
}

void pc_set_vector(uint8_t vector, InterruptHandler handler)
{
    if (vector == INT_TIMER)
        timer_vector = handler;
    else if (vector == INT_USER_TICK)
        user_tick_vector = handler;
}

uint32_t pc_bios_tick_count()
{
    return bios_tick_count;
}

void pc_set_typematic(uint8_t delay_code, uint8_t rate_code)
{
    console_set_typematic(delay_code, rate_code);
}

bool pc_kbhit()
{
    service();
    offer_close();
    return console_has_byte();
}

uint8_t pc_getch()
{
    service();
    offer_close();
    while (!console_has_byte()) {
        machine_idle_until(NEVER_US);
        offer_close();
    }
    return console_take_byte();
}

bool pc_mouse_vector_present()
{
    return mouse_driver_installed();
}

void pc_int33(MouseRegs& regs, MouseEventHandler handler)
{
    if (!mouse_driver_installed())
        return;
    mouse_driver_call(regs, handler);
    service();
}

uint64_t pc_now_us()
{
    return now_us;
}

void pc_idle()
{
    machine_idle_until(NEVER_US);
    offer_close();
}

void pc_wait_until_us(uint64_t deadline_us)
{
    service();
    offer_close();
    while (now_us < deadline_us) {
        machine_idle_until(deadline_us);
        offer_close();
    }
}

void* pc_far_alloc(uint32_t bytes)
{
    // The limit counts what was asked; blocks start on 16-byte boundaries.
    const uint64_t rounded = (static_cast<uint64_t>(bytes) + 15u) & ~uint64_t{15};
    if (bytes > far_heap_limit_bytes - far_heap_asked_bytes || rounded > sizeof far_heap - far_heap_offset)
        return nullptr;
    void* block = far_heap + far_heap_offset;
    far_heap_asked_bytes += bytes;
    far_heap_offset += static_cast<uint32_t>(rounded);
    return block;
}

void pc_set_stage_active(bool active)
{
    stage_active = active;
}

bool machine_stage_active()
{
    return stage_active;
}

void pc_set_close_handler(CloseHandler handler)
{
    close_handler = handler;
}

[[noreturn]] void pc_exit(int code)
{
    close_machine();
    std::exit(code);
}

// ---- the close, from the input door; pc/host.h ------------------------------------

void machine_request_close()
{
    close_requested = true;
}

void host_set_state_writer(StateWriter writer)
{
    state_writer = writer;
}

// ---- start-up (pc/host_start.cpp puts the machine together) -----------------------

void machine_power_on(const HostOptions& options)
{
    close_machine();
    now_us = 0;
    interrupt_flag = true;
    handler_depth = 0;
    irq0_requested = false;
    irq0_in_service = false;
    timer_vector = builtin_timer;
    user_tick_vector = builtin_user_tick;
    bios_tick_count = options.bios_ticks_given ? options.bios_ticks : bios_ticks_since_midnight();
    close_handler = nullptr;
    close_requested = false;
    stage_active = false;
    signal_close = 0;
    script_next_us = NEVER_US;
    idle_count = 0;
    far_heap_limit_bytes = std::min(options.far_heap_bytes, FAR_HEAP_MAX_BYTES);
    far_heap_asked_bytes = 0;
    far_heap_offset = 0;
    test_mode = false;
    test_close_requests = 0;
    events_stale = true;
    install_signals();
}

void machine_started()
{
    starting = 0;
}

void machine_attach_backend(const Backend* opened)
{
    backend = opened;
    events_stale = true;
}

void machine_attach_script()
{
    script_next_us = script_next_time_us();
    events_stale = true;
}

void machine_close()
{
    close_machine();
}

// ---- in-process tests ------------------------------------------------------------------

void machine_set_test_mode()
{
    test_mode = true;
}

void machine_set_input_source_for_test(uint64_t (*next_us)(), void (*run_due)(uint64_t now_us))
{
    input_source_next = next_us;
    input_source_run = run_due;
    events_stale = true;
}

bool machine_input_source_active()
{
    return input_source_next && input_source_next() != NEVER_US;
}

int machine_close_requests_for_test()
{
    return test_close_requests;
}
