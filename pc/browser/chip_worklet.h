// The audio worklet's module (chip_worklet.cpp): what audio_worklet.js calls.
#pragma once

#include <cstddef>
#include <cstdint>

// Records (sound_records.h) chip_take() takes at a time; samples one
// chip_render() gives at most.
constexpr size_t CHIP_RECORDS_ROOM = 4096;
constexpr size_t CHIP_RENDER_SAMPLES = 2048;

extern "C" {
// Where the caller puts the records to hand over (room for CHIP_RECORDS_ROOM).
int32_t* chip_records();
// Takes the first `count` records; returns how many it took (fewer when
// samples before a `begin` or `unheard` are still to be rendered: the
// caller renders them, then hands over the rest from the first not taken).
size_t chip_take(size_t count);
// Where chip_render() puts its samples.
int16_t* chip_out();
// Renders the next samples, no further than the records complete the log;
// returns how many (0: none are due).
size_t chip_render();
// Changes the log had no room for and words that were no record.
uint32_t chip_lost();
// The chip's registers as its synthesiser has them (256 bytes), for the
// page's tests.
const uint8_t* chip_registers();
}
