// The sound tests' machine: a fresh headless virtual PC with a port log open,
// GameState cleared, and the music driver given back at the end.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "pc/port_log.h"
#include "rules/game_state.h"
#include "sound/opl_player.h"
#include "tests/support/machine_fixture.h"

// One music tick: 16384 PIT clocks.
constexpr double MUSIC_TICK_US = 16384.0 * 1e6 / 1193182.0;

// An OPL2 register write as the chip saw it: the register selected last, the
// value written to the data port, and when.
struct OplWrite {
    uint64_t time_us;
    uint8_t reg;
    uint8_t value;
};

class SoundTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        game = GameState{};
        log_buffer.assign(1 << 20, PortWrite{});
        port_log_open(log_buffer);
    }
    void TearDown() override
    {
        if (driver_started)
            music_shutdown();
        port_log_close();
        MachineTest::TearDown();
    }
    void start_driver()
    {
        music_init();
        driver_started = true;
    }
    void clear_log() { port_log_open(log_buffer); }

    static std::vector<PortWrite> writes_to(std::initializer_list<uint16_t> ports)
    {
        std::vector<PortWrite> out;
        for (const PortWrite& w : port_log_entries())
            for (uint16_t port : ports)
                if (w.port == port)
                    out.push_back(w);
        return out;
    }

    static std::vector<OplWrite> opl_writes()
    {
        std::vector<OplWrite> out;
        uint8_t selected = 0;
        for (const PortWrite& w : port_log_entries()) {
            if (w.port == OPL_ADDRESS_PORT)
                selected = w.value;
            else if (w.port == OPL_DATA_PORT)
                out.push_back(OplWrite{w.time_us, selected, w.value});
        }
        return out;
    }

    std::vector<PortWrite> log_buffer;
    bool driver_started = false;
};

// A song made of byte-code patterns, with a table of exactly one entry per
// pattern (the player reads only the entries the code asks for).
inline std::vector<uint8_t> song_of(std::initializer_list<std::vector<uint8_t>> patterns)
{
    std::vector<uint8_t> song(2 * patterns.size(), 0);
    size_t entry = 0;
    for (const std::vector<uint8_t>& pattern : patterns) {
        const size_t offset = song.size();
        song[2 * entry] = static_cast<uint8_t>(offset & 0xFF);
        song[2 * entry + 1] = static_cast<uint8_t>(offset >> 8);
        song.insert(song.end(), pattern.begin(), pattern.end());
        ++entry;
    }
    return song;
}
