/*
 * Defines the storage behind the shared game record, which starts with its member initialisers,
 * and spells each Screen as its enumerator's name.
 */
#include "rules/game_state.h"

GameState game;

const char* screen_name(Screen screen)
{
    switch (screen) {
    case Screen::title: return "title";
    case Screen::menu: return "menu";
    case Screen::instructions: return "instructions";
    case Screen::highscores: return "highscores";
    case Screen::name_entry: return "name_entry";
    case Screen::play: return "play";
    case Screen::memory: return "memory";
    case Screen::pause: return "pause";
    case Screen::out_of_time: return "out_of_time";
    case Screen::stage_completed: return "stage_completed";
    case Screen::password: return "password";
    case Screen::game_over: return "game_over";
    }
    // Reached only by a value that is no enumerator, as each one returns above.
    return "unknown";
}
