#include "sound/opl_player.h"

#include <array>
#include <cstddef>

#include "data/assets.h"
#include "pc/pc.h"
#include "rules/game_state.h"

const Song menu_song = asset_span(MENU_SONG);
const Song stage_song = asset_span(STAGE_SONG);

namespace {

// ---- the chip and its waits ------------------------------------------------------

// Slow, safe waits (status-port reads) until the calibration has measured the
// machine; they make the reset at start-up take a noticeable moment.
constexpr uint16_t DEFAULT_ADDRESS_DELAY = 2000;
constexpr uint16_t DEFAULT_DATA_DELAY = 7000;

/* Status register (read at 0x388):
 *   bit 7  IRQ: a timer flag is set
 *   bit 6  Timer 1 expired
 *   bit 5  Timer 2 expired
 *   bits 4-0  unused
 * Timer control (register 0x04):
 *   0x80   reset both timer flags
 *   0x01   start Timer 1
 */
constexpr uint8_t STATUS_TIMER1_EXPIRED = 0x40;
constexpr uint8_t REG_TIMER1_PRESET = 0x02;
constexpr uint8_t REG_TIMER_CONTROL = 0x04;
constexpr uint8_t TIMER_FLAGS_RESET = 0x80;
constexpr uint8_t TIMER1_START = 0x01;
// Timer 1 counts 80 µs steps from its preset to 256: 0x80 gives 10.24 ms.
constexpr uint8_t CALIBRATION_PRESET = 0x80;
constexpr uint32_t CALIBRATION_MAX_READS = 65536;
// What a Timer 1 that never reports counts as: delays of 3 and 16.
constexpr uint32_t CALIBRATION_FALLBACK_COUNT = 7000;
// 10.24 ms / 3103 = 3.3 µs after an address write, / 445 = 23 µs after a data
// write: at least the chip's recovery times.
constexpr uint32_t ADDRESS_DELAY_DIVISOR = 3103;
constexpr uint32_t DATA_DELAY_DIVISOR = 445;

// ---- the timer ------------------------------------------------------------------

constexpr uint16_t PIC_COMMAND_PORT = 0x20;
constexpr uint8_t PIC_END_OF_INTERRUPT = 0x20;
constexpr uint16_t PIT_CHANNEL0_PORT = 0x40;
constexpr uint16_t PIT_CONTROL_PORT = 0x43;
// Channel 0, low byte then high byte, mode 3 (square wave), binary counting.
constexpr uint8_t PIT_CHANNEL0_MODE3 = 0x36;
// 1193182 / 16384 = 72.83 Hz, four times the standard tick.
constexpr uint16_t MUSIC_TIMER_DIVISOR = 0x4000;
// Divisor 0 counts 65536: the standard 18.2 Hz.
constexpr uint16_t STANDARD_TIMER_DIVISOR = 0;
constexpr uint8_t CHAIN_PERIOD_TICKS = 4;
constexpr uint8_t START_SPEED_TICKS = 9;

// ---- the byte code --------------------------------------------------------------

enum class Code : uint8_t {
    silent_step = 0x00,
    register_list = 0x01,
    stop = 0x02,
    set_loop = 0x03,
    loop = 0x04,
    set_speed = 0x05,
    jump = 0x06,
};
constexpr uint8_t LIST_END = 0xFF;
constexpr uint8_t MARK_END_OF_PATTERN = 0xFE;
constexpr uint8_t STOPPED = 0xFF;
constexpr uint8_t PLAYING = 0x00;
// Codes 0x04, 0x05 and 0x06 do not end a step, so a song whose jumps or
// loops lead back to themselves would keep the interrupt reading for ever.
// A step that needs more of them than this stops the song instead.
constexpr int MAX_CONTINUING_CODES_PER_STEP = 64;

// ---- player state (one player per program) ----------------------------------------
struct Player {
    uint16_t address_delay = DEFAULT_ADDRESS_DELAY;
    uint16_t data_delay = DEFAULT_DATA_DELAY;
    InterruptHandler previous_timer_handler = nullptr;
    uint8_t chain_count = CHAIN_PERIOD_TICKS;
    uint8_t tempo_count = START_SPEED_TICKS;
    Song song_base{};
    // Offsets into song_base; reading is checked against its size.
    size_t read_pos = 0;
    size_t loop_pos = 0;  // set by code 0x03; not reset when a song starts
    uint16_t pattern_slot = 0;
    uint8_t speed = START_SPEED_TICKS;
    uint8_t stopped = STOPPED;
};
Player player;

void status_reads(uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i)
        (void)pc_inb(OPL_ADDRESS_PORT);
}

void program_timer(uint16_t divisor)
{
    pc_outb(PIT_CONTROL_PORT, PIT_CHANNEL0_MODE3);
    pc_outb(PIT_CHANNEL0_PORT, static_cast<uint8_t>(divisor & 0xFF));
    pc_outb(PIT_CHANNEL0_PORT, static_cast<uint8_t>(divisor >> 8));
}

// The byte at read_pos, advancing; false (the song stopped) past the end.
bool next_byte(uint8_t& value)
{
    if (player.read_pos >= player.song_base.size()) {
        player.stopped = STOPPED;
        return false;
    }
    value = player.song_base[player.read_pos++];
    return true;
}

// read_pos = the pattern-table entry at pattern_slot; false (the song
// stopped) when the entry or the pattern it names lies outside the song.
bool go_to_table_entry()
{
    const size_t slot = player.pattern_slot;
    if (slot + 1 >= player.song_base.size()) {
        player.stopped = STOPPED;
        return false;
    }
    const size_t offset = player.song_base[slot] | (size_t{player.song_base[slot + 1]} << 8);
    if (offset >= player.song_base.size()) {
        player.stopped = STOPPED;
        return false;
    }
    player.read_pos = offset;
    return true;
}

// Code 0x01: the register pairs, then the end mark.
void play_register_list()
{
    for (;;) {
        uint8_t reg = 0;
        if (!next_byte(reg))
            return;
        if (reg == LIST_END) {
            uint8_t mark = 0;
            if (!next_byte(mark))
                return;
            if (mark == MARK_END_OF_PATTERN) {
                player.pattern_slot = static_cast<uint16_t>(player.pattern_slot + 2);
                go_to_table_entry();
            }
            return;
        }
        uint8_t value = 0;
        if (!next_byte(value))
            return;
        opl_write(reg, value);
    }
}

// Reads one step: up to and including the first code that ends it.
void play_step()
{
    for (int continuing = 0; continuing <= MAX_CONTINUING_CODES_PER_STEP; ++continuing) {
        uint8_t code = 0;
        if (!next_byte(code))
            return;
        switch (static_cast<Code>(code)) {
        case Code::silent_step:
            return;
        case Code::register_list:
            play_register_list();
            return;
        case Code::set_loop:
            player.loop_pos = player.read_pos;
            return;
        case Code::loop:
            player.read_pos = player.loop_pos;
            break;
        case Code::set_speed:
            if (!next_byte(player.speed))
                return;
            break;
        case Code::jump: {
            uint8_t pattern = 0;
            if (!next_byte(pattern))
                return;
            player.pattern_slot = static_cast<uint16_t>(2 * pattern);
            if (!go_to_table_entry())
                return;
            break;
        }
        case Code::stop:
        default:  // 0x07 to 0xFF end the song like 0x02
            player.stopped = STOPPED;
            return;
        }
    }
    player.stopped = STOPPED;
}

}  // namespace

// The address write, its wait and the data write must not be split by the
// music interrupt's own writes, or the data would land in the register the
// interrupt selected last; so the whole write runs with interrupts disabled,
// and the caller's interrupt state comes back afterwards.
void opl_write(uint8_t reg, uint8_t value)
{
    const bool enabled = pc_irq_save();
    pc_outb(OPL_ADDRESS_PORT, reg);
    status_reads(player.address_delay);
    pc_outb(OPL_DATA_PORT, value);
    status_reads(player.data_delay);
    pc_irq_restore(enabled);
}

void opl_reset()
{
    /* Register 0x01 bit 5: waveform selection enabled.
     * Register 0x08: composite sine speech mode off, note select 0.
     * Register 0xBD: bit 5 rhythm mode on, no drum keyed, depth bits 0. */
    constexpr uint8_t WAVEFORM_SELECT_ENABLE = 0x20;
    constexpr uint8_t RHYTHM_MODE_ON = 0x20;
    constexpr uint8_t QUIETEST_LEVEL = 0x3F;
    constexpr uint8_t CHANNEL_COUNT = 9;
    constexpr uint8_t LEVEL_REGISTER_FIRST = 0x40;
    constexpr uint8_t LEVEL_REGISTER_LAST = 0x55;

    opl_write(0x01, WAVEFORM_SELECT_ENABLE);
    opl_write(REG_TIMER_CONTROL, TIMER_FLAGS_RESET);
    opl_write(0x08, 0x00);
    opl_write(0xBD, RHYTHM_MODE_ON);
    for (uint8_t ch = 0; ch < CHANNEL_COUNT; ++ch)
        opl_write(static_cast<uint8_t>(0xB0 + ch), 0x00);
    for (uint8_t reg = LEVEL_REGISTER_FIRST; reg <= LEVEL_REGISTER_LAST; ++reg)
        opl_write(reg, QUIETEST_LEVEL);
}

void opl_calibrate()
{
    opl_write(REG_TIMER_CONTROL, TIMER_FLAGS_RESET);
    opl_write(REG_TIMER1_PRESET, CALIBRATION_PRESET);

    // Timer 1 starts with the data write; no data wait follows, so that the
    // count below covers the whole of its 10.24 ms.
    const bool enabled = pc_irq_save();
    pc_outb(OPL_ADDRESS_PORT, REG_TIMER_CONTROL);
    status_reads(player.address_delay);
    pc_outb(OPL_DATA_PORT, TIMER1_START);

    uint32_t count = 0;
    while (count < CALIBRATION_MAX_READS && !(pc_inb(OPL_ADDRESS_PORT) & STATUS_TIMER1_EXPIRED))
        ++count;
    pc_irq_restore(enabled);
    if (count == CALIBRATION_MAX_READS)
        count = CALIBRATION_FALLBACK_COUNT;

    player.address_delay = static_cast<uint16_t>(count / ADDRESS_DELAY_DIVISOR + 1);
    player.data_delay = static_cast<uint16_t>(count / DATA_DELAY_DIVISOR + 1);
    opl_write(REG_TIMER_CONTROL, TIMER_FLAGS_RESET);
}

void music_init()
{
    player.address_delay = DEFAULT_ADDRESS_DELAY;
    player.data_delay = DEFAULT_DATA_DELAY;
    player.stopped = STOPPED;
    opl_reset();
    opl_calibrate();
    player.chain_count = CHAIN_PERIOD_TICKS;
    player.tempo_count = START_SPEED_TICKS;

    const bool enabled = pc_irq_save();
    player.previous_timer_handler = pc_get_vector(INT_TIMER);
    pc_set_vector(INT_TIMER, music_interrupt);
    program_timer(MUSIC_TIMER_DIVISOR);
    pc_irq_restore(enabled);
}

void music_shutdown()
{
    player.stopped = STOPPED;
    opl_reset();

    const bool enabled = pc_irq_save();
    program_timer(STANDARD_TIMER_DIVISOR);
    // Without an earlier music_init there is no handler to give back.
    if (player.previous_timer_handler) {
        pc_set_vector(INT_TIMER, player.previous_timer_handler);
        player.previous_timer_handler = nullptr;
    }
    pc_irq_restore(enabled);
}

// The interrupt reads nothing while stopped is set, so it never sees a
// half-set song.
void music_play(Song song)
{
    player.stopped = STOPPED;
    player.speed = START_SPEED_TICKS;
    player.song_base = song;
    player.pattern_slot = 0;
    if (!go_to_table_entry())
        return;
    player.stopped = PLAYING;
}

void music_stop()
{
    player.stopped = STOPPED;
}

// Every fourth music tick goes on to the handler that was there before (the
// BIOS tick, which acknowledges the interrupt controller itself), so the
// 18.2 Hz tick and the tick scheduler keep their rate and run before the step.
void music_interrupt()
{
    if (--player.chain_count == 0 && player.previous_timer_handler) {
        player.chain_count = CHAIN_PERIOD_TICKS;
        player.previous_timer_handler();
    } else {
        if (player.chain_count == 0)
            player.chain_count = CHAIN_PERIOD_TICKS;
        pc_outb(PIC_COMMAND_PORT, PIC_END_OF_INTERRUPT);
    }
    if (--player.tempo_count != 0)
        return;
    player.tempo_count = player.speed;
    if (player.stopped == STOPPED)
        return;
    play_step();
}

uint16_t music_address_delay()
{
    return player.address_delay;
}

uint16_t music_data_delay()
{
    return player.data_delay;
}

bool music_playing()
{
    return player.stopped != STOPPED;
}

uint8_t music_speed()
{
    return player.speed;
}

// Starting always begins the chosen song at its first pattern; stopping only
// halts the reader, so keyed notes fade as far as their envelopes let them.
void music_toggle()
{
    if (game.fm_available == 0)
        return;
    if (game.music_on) {
        music_stop();
        game.music_on = 0;
        return;
    }
    music_play(game.stage_running ? stage_song : menu_song);
    game.music_on = 1;
}
