// GameState: the one plain record of the game's global variables. Each module
// that owns a field writes it directly; module-private state stays in its
// own file. Fields written from interrupt context (tick callbacks, the mouse
// handler) are read afresh after every platform call, which delivers them.
#pragma once

#include <array>
#include <cstdint>

#include "data/screens.h"
#include "rules/board.h"

// Which screen is showing (the list is data/screens.h); reported by the
// harness's `state` dump.
#define DORVANE_SCREEN_ENUMERATOR(name) name,
enum class Screen : uint8_t { DORVANE_SCREENS(DORVANE_SCREEN_ENUMERATOR) };
#undef DORVANE_SCREEN_ENUMERATOR
const char* screen_name(Screen screen);

using DigitCache = std::array<char, 6>;  // five characters and a NUL; '?' = nothing drawn

struct GameState {
    Board board{};
    CellIndex marked_cell = NO_CELL;
    int16_t remaining_stones = 0;
    int16_t total_stones = 0;
    int32_t score = 0;          // capped at 99999
    int32_t hud_highscore = 0;  // the highscore field of the play screen
    int16_t time_left = 0;      // seconds
    int16_t jokers_left = 0;
    uint16_t joker_armed = 0;
    uint16_t game_mode = 0;  // 0 Game A, 1 Game B
    uint16_t training_mode = 0;
    int16_t stage = 0;  // 0..4, 5 after the last
    uint16_t memory_stage = 0;
    uint16_t board_hidden = 0;
    uint32_t last_match_tick = 0;
    CellIndex bonus_cell = NO_CELL;
    uint16_t bonus_lit = 0;
    uint16_t warning_started = 0;
    DigitCache time_digits{};
    DigitCache score_digits{};
    DigitCache highscore_digits{};
    uint16_t fm_available = 0;
    uint16_t music_on = 0;
    uint16_t stage_running = 0;
    uint16_t start_requested = 0;
    uint16_t quit_requested = 0;
    // Mouse (written by the mouse module).
    uint16_t mouse_present = 0;
    uint16_t event_buttons = 0;
    int16_t event_x = 0;
    int16_t event_y = 0;
    // Joystick (written by the joystick module).
    uint16_t joy_present = 0;
    int16_t joy_centre_x = 0;
    int16_t joy_centre_y = 0;
    int16_t joy_dead_x = 0;
    int16_t joy_dead_y = 0;
    uint8_t* work_buffer = nullptr;  // 16 bytes reserved at start-up
    Screen screen = Screen::title;
};

extern GameState game;
