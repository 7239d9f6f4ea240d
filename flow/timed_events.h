// What happens by itself during a stage, as TickCallbacks: the countdown,
// the low-time warning blips and the flashing bonus stone.
#pragma once

#include <cstdint>

// Below this many seconds the warning starts.
constexpr int16_t WARNING_BELOW_SECONDS = 20;
constexpr int32_t WARNING_PAIR_GAP_MS = 300;
constexpr int32_t WARNING_PAUSE_MS = 1000;
constexpr int32_t BONUS_FLASH_MS = 300;
constexpr int32_t BONUS_DURATION_MS = 10000;

// Every second: one second less (not in training mode), the warning once
// below 20, and the time field redrawn.
void countdown_tick();
// Starts the warning chain afresh: any blip of it still waiting is removed,
// then warning_blip_a sounds.
void warning_start();
// Two blips 300 ms apart, then 1000 ms, for as long as the stage runs.
void warning_blip_a();
void warning_blip_b();
// Every minute: a stone with a removable partner starts flashing for 10 s.
void bonus_start();
void bonus_flash();
// Stops the flashing (normal look last); also called when the bonus stone
// is removed.
void bonus_end();
