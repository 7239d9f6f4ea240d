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
#include "pc/far_heap.h"
#include "pc/input_door.h"
#include "pc/port_log.h"
#include "pc/script.h"
#include "pc/signals.h"
#include "pc/vectors.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr uint8_t PIC_EOI = 0x20;

// The core's own state; the clock, the interrupt flag, the vectors, the far
// heap and what it holds for the host have modules of their own.
struct Core {
    uint64_t deliveries = 0;
    CloseHandler close_handler = nullptr;
    uint64_t script_next_us = NEVER_US;
    // Waits that reached the backend, counted from power-on: a recording
    // names the one after which the backend handed input over.
    uint64_t idle_count = 0;
    // The earliest device event, recomputed when a device marks it stale.
    uint64_t next_event_us = 0;
    bool advancing = false;
    bool test_mode = false;
    int test_close_requests = 0;
};
Core core;

// An in-process test's own player (machine_set_input_source_for_test); it
// stays across power-ons.
uint64_t (*input_source_next)() = nullptr;
void (*input_source_run)(uint64_t now_us) = nullptr;

uint64_t compute_next_event()
{
    uint64_t next = pit_next_irq_us();
    next = std::min(next, vga_next_retrace_start_us());
    next = std::min(next, opl2_next_timer_us());
    next = std::min(next, console_next_repeat_us());
    next = std::min(next, core.script_next_us);
    next = std::min(next, input_door_next_us());
    next = std::min(next, input_source_next ? input_source_next() : NEVER_US);
    return next;
}

uint64_t next_event()
{
    if (clock_take_events_changed())
        core.next_event_us = compute_next_event();
    return core.next_event_us;
}

// Lets the clock run to t_us, running every device event on the way at its
// own moment (in time order; at one moment: IRQ 0, retrace, OPL, keys, script).
void advance_to(uint64_t t_us)
{
    if (core.advancing) {
        clock_set_now(std::max(machine_now(), t_us));
        return;
    }
    core.advancing = true;
    while (next_event() <= t_us) {
        clock_set_now(std::max(machine_now(), core.next_event_us));
        // Each check reads the clock afresh, as what runs may move it on.
        if (pit_next_irq_us() <= machine_now())
            pit_run_due(machine_now());
        if (vga_next_retrace_start_us() <= machine_now())
            vga_run_due(machine_now());
        if (opl2_next_timer_us() <= machine_now())
            opl2_run_due(machine_now());
        if (console_next_repeat_us() <= machine_now())
            console_run_due(machine_now());
        if (core.script_next_us <= machine_now()) {
            input_door_moment_begin();
            script_run_due(machine_now());
            input_door_moment_end(machine_now());
            core.script_next_us = script_next_time_us();
            // A script line never runs twice: its time must move on.
            if (core.script_next_us <= machine_now() && core.script_next_us != NEVER_US)
                core.script_next_us = machine_now() + 1;
        }
        if (input_source_next && input_source_next() <= machine_now()) {
            input_door_moment_begin();
            input_source_run(machine_now());
            input_door_moment_end(machine_now());
        }
        if (input_door_next_us() <= machine_now())
            input_door_run_due(machine_now());
        machine_events_changed();
    }
    clock_set_now(std::max(machine_now(), t_us));
    core.advancing = false;
}

void deliver_irq0()
{
    irq0_begin_service();
    machine_call_as_interrupt(vectors_timer());
}

// Delivers, oldest first, every interrupt that may be delivered now.
void deliver()
{
    while (interrupts_enabled()) {
        uint64_t irq0_at_us = 0;
        const bool irq0 = irq0_ready(irq0_at_us);
        uint64_t mouse_at_us = 0;
        const bool mouse_ready = mouse_driver_deliverable(mouse_at_us);
        if (irq0 && (!mouse_ready || irq0_at_us <= mouse_at_us))
            deliver_irq0();
        else if (mouse_ready)
            mouse_driver_deliver();
        else
            return;
        ++core.deliveries;
    }
}

// What every call does once the clock has run: device events due now (a
// script line due at the very start included), signals, then interrupts.
void service()
{
    advance_to(machine_now());
    if (signals_take_close())
        host_request_close();
    if (interrupts_enabled())
        deliver();
}

void bus_cycle()
{
    advance_to(machine_now() + 1);
}

// The close request reaches the game only in the main program's context,
// at a poll or a wait with interrupts enabled.
void offer_close()
{
    if (!machine_close_requested() || !interrupts_enabled() || interrupts_handler_depth() > 0)
        return;
    machine_forget_close_request();
    if (core.test_mode) {
        ++core.test_close_requests;
        if (core.close_handler)
            core.close_handler();
        return;
    }
    machine_note_closing();
    if (core.close_handler)
        core.close_handler();
    else
        pc_exit(0);
}

// A read of 3DAh that shows what the previous one showed is a poll that
// found nothing: time passes up to the next edge (or an earlier event).
uint8_t read_input_status()
{
    const uint64_t at_us = machine_now();
    bool repeats = false;
    const uint8_t value = vga_status_poll(at_us, repeats);
    if (repeats) {
        machine_idle_until(vga_next_edge_after(at_us));
        vga_status_seen(value);
    }
    return value;
}

void close_machine()
{
    input_door_close();
    audio_finish();
    const Backend* backend = machine_backend();
    if (backend && backend->close)
        backend->close();
    machine_attach_backend(nullptr);
}

}  // namespace

// ---- the core's internal interface ---------------------------------------------------

void machine_idle_until(uint64_t deadline_us)
{
    // Something delivered on the way in is something a poll may now find.
    const uint64_t deliveries_before = core.deliveries;
    service();
    if (core.deliveries != deliveries_before)
        return;
    const uint64_t idle_index = ++core.idle_count;
    const Backend* backend = machine_backend();
    uint64_t target_us = std::max(machine_now(), std::min(deadline_us, next_event()));
    target_us = input_door_idle_target(idle_index, machine_now(), target_us);
    uint64_t reached_us = target_us;
    if (backend && backend->wait) {
        reached_us = backend->wait(machine_now(), target_us);
        // While the input door holds the waits, each one ends at its target,
        // whatever comes in from the window meanwhile (only a close is taken).
        while (input_door_holds_waits() && reached_us < target_us && !machine_close_requested()) {
            if (backend->pump)
                backend->pump();
            reached_us = std::max(reached_us, backend->wait(reached_us, target_us));
        }
    }
    reached_us = std::clamp(reached_us, machine_now(), target_us);
    if (reached_us < target_us)
        input_door_wait_ended_early(idle_index, reached_us);
    advance_to(reached_us);
    input_door_pump(idle_index, machine_now(), backend);
    service();
}

// ---- pc/pc.h --------------------------------------------------------------------

void pc_cli()
{
    interrupts_set_enabled(false);
}

void pc_sti()
{
    interrupts_set_enabled(true);
    service();
}

bool pc_interrupts_enabled()
{
    return interrupts_enabled();
}

bool pc_irq_save()
{
    const bool saved = interrupts_enabled();
    interrupts_set_enabled(false);
    return saved;
}

void pc_irq_restore(bool enabled)
{
    interrupts_set_enabled(enabled);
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
            irq0_end_of_interrupt();
        break;
    case PORT_PIT_CHANNEL0:
    case PORT_PIT_CHANNEL1:
    case PORT_PIT_CHANNEL2:
    case PORT_PIT_CONTROL:
        pit_write(port, value);
        break;
    case PORT_SYSTEM_CONTROL:
        speaker_write_port61(value);
        break;
    case PORT_GAME:
        game_port_write();
        break;
    case PORT_OPL_ADDRESS:
    case PORT_OPL_DATA:
        opl2_write(port, value);
        break;
    case PORT_DAC_READ_INDEX:
    case PORT_DAC_WRITE_INDEX:
    case PORT_DAC_DATA:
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
    case PORT_PIT_CHANNEL0:
    case PORT_PIT_CHANNEL1:
    case PORT_PIT_CHANNEL2:
    case PORT_PIT_CONTROL:
        value = pit_read(port);
        break;
    case PORT_SYSTEM_CONTROL:
        value = speaker_read_port61();
        break;
    case PORT_GAME:
        value = game_port_read();
        break;
    case PORT_OPL_ADDRESS:
    case PORT_OPL_DATA:
        value = opl2_read(port);
        break;
    case PORT_DAC_READ_INDEX:
    case PORT_DAC_WRITE_INDEX:
    case PORT_DAC_DATA:
        value = vga_read(port);
        break;
    case PORT_INPUT_STATUS_1:
        value = read_input_status();
        break;
    default:
        break;
    }
    service();
    return value;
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
    return machine_now();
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
    while (machine_now() < deadline_us) {
        machine_idle_until(deadline_us);
        offer_close();
    }
}

void pc_set_close_handler(CloseHandler handler)
{
    core.close_handler = handler;
}

[[noreturn]] void pc_exit(int code)
{
    close_machine();
    std::exit(code);
}

// ---- start-up (pc/host_start.cpp puts the machine together) -----------------------

void machine_power_on(const HostOptions& options)
{
    close_machine();
    clock_power_on();
    interrupts_power_on();
    vectors_power_on(options.bios_ticks_given ? options.bios_ticks : bios_ticks_since_midnight());
    backend_power_on();
    far_heap_power_on(options.far_heap_bytes);
    core = Core{};
    signals_install();
}

void machine_attach_script()
{
    core.script_next_us = script_next_time_us();
    machine_events_changed();
}

void machine_close()
{
    close_machine();
}

// ---- in-process tests ------------------------------------------------------------------

void machine_set_test_mode()
{
    core.test_mode = true;
}

void machine_set_input_source_for_test(uint64_t (*next_us)(), void (*run_due)(uint64_t now_us))
{
    input_source_next = next_us;
    input_source_run = run_due;
    machine_events_changed();
}

bool machine_input_source_active()
{
    return input_source_next && input_source_next() != NEVER_US;
}

int machine_close_requests_for_test()
{
    return core.test_close_requests;
}
