// The game's full-screen pictures and its screens, one list each. Everything
// that names them comes from here: the blobs the build compiles
// (data/CMakeLists.txt reads the PICTURE lines of this file), their
// declarations (data/assets.h), the painters of dorvane-assets and its
// gallery and previews (tools/assets/), `Screen` and `screen_name`
// (rules/game_state.h). A new picture is one PICTURE line and its painter
// `paint_NAME`; a new screen is one SCREEN line and what draws it.
//
// PICTURE(STEM, name): the blob STEM_PICTURE, painted by
// `dorvane-assets picture name`. One entry a line, in this form.
//
// SCREEN(name): the screen `Screen::name`, named "name" in the state dump.
#pragma once

#define DORVANE_PICTURES(PICTURE) \
    PICTURE(TITLE, title)         \
    PICTURE(MENU, menu)           \
    PICTURE(SCROLL, scroll)       \
    PICTURE(HIGHSCORE, highscore) \
    PICTURE(PAUSE, pause)         \
    PICTURE(INSTRUCTIONS, instructions)

#define DORVANE_SCREENS(SCREEN) \
    SCREEN(title)               \
    SCREEN(menu)                \
    SCREEN(instructions)        \
    SCREEN(highscores)          \
    SCREEN(name_entry)          \
    SCREEN(play)                \
    SCREEN(memory)              \
    SCREEN(pause)               \
    SCREEN(out_of_time)         \
    SCREEN(stage_completed)     \
    SCREEN(password)            \
    SCREEN(game_over)
