// The executable: the harness's command line, the backend (the window, or
// headless the core's own), the machine, then the game.
#include <cstdio>

#include "flow/game_options.h"
#include "flow/startup.h"
#include "pc/host.h"
#include "pc/resume_slot.h"
#include "pc/window/sdl_backend.h"
#include "pc/window/window_settings.h"

int main(int argc, char** argv)
{
    if (!host_parse_options(argc, argv, host_options, game_option_table()))
        return 2;
    // A window a player uses (a continued game's too) remembers its size and
    // fullscreen; a scripted or replayed run opens the same way on every machine.
    if (!host_options.headless && !host_options.script_path && (!host_options.replay_path || host_options.resume))
        host_options.window_settings_path = window_settings_file();
    // A window game a player plays (a continued one too) is kept for
    // --resume while it is under way; tests, scripts and replays keep none.
    if (!host_options.headless && (!host_options.script_path || host_options.keep_slot) &&
        (!host_options.replay_path || host_options.resume))
        host_options.resume_slot_path = resume_slot_default_path();
    if (!host_options.headless)
        host_options.open_backend = sdl_backend_open;
    return dorvane_main(host_options);
}
