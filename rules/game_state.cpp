#include "rules/game_state.h"

GameState game;

const char* screen_name(Screen screen)
{
    switch (screen) {
#define DORVANE_SCREEN_CASE(name) \
    case Screen::name:            \
        return #name;
        DORVANE_SCREENS(DORVANE_SCREEN_CASE)
#undef DORVANE_SCREEN_CASE
    }
    return "unknown";
}
