// Any bytes as a song, played for a bounded number of steps through the
// player's own timer interrupt on the headless machine with the real OPL2
// emulation: the reader never leaves the song (a heap block of exactly its
// size) and every step ends.
//
// The loop below is the player's only driver: the timer interrupt goes back
// to the BIOS handler after music_init. Otherwise the PIT would play steps of
// its own, nested in the loop's calls, and a song whose step outlasts a music
// tick (a register list of some 500 writes, at the calibrated waits) keeps the
// interrupt busy for ever, as it would on the PC: a hang of the harness, not
// of the reader. The seed corpus holds such a song (long_steps).
#include <cstdint>
#include <cstring>
#include <memory>

#include "pc/machine.h"
#include "pc/pc.h"
#include "sound/opl_player.h"

namespace {

// About 28 steps at the starting speed, fewer when the song slows itself.
constexpr int MAX_INTERRUPTS = 256;
// Each register write waits some 28 status reads of virtual time: a song of
// long register lists stops here, after a dozen long steps, so that an input
// costs milliseconds, not a second.
constexpr uint64_t MAX_VIRTUAL_US = 250'000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    machine_start_for_test();
    const InterruptHandler bios_timer = pc_get_vector(INT_TIMER);
    music_init();
    pc_set_vector(INT_TIMER, bios_timer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto song = std::make_unique<uint8_t[]>(size);
    std::memcpy(song.get(), data, size);
    music_play(Song(song.get(), size));
    const uint64_t start_us = machine_now();
    for (int i = 0; i < MAX_INTERRUPTS && music_playing() && machine_now() - start_us < MAX_VIRTUAL_US; ++i)
        music_interrupt();
    music_stop();
    return 0;
}
