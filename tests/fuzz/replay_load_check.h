// What both replay fuzzers hold the loader to: a refused recording (one
// line on stderr) leaves the options as they were; a taken one leaves them
// inside their ranges, with the private highscore copy and the game's
// arguments, and (for a file) the file it names.
#pragma once

#include <cstdlib>

#include "pc/host.h"
#include "pc/replay.h"

inline void check_replay_load(const char* source, bool names_the_file)
{
    static char program[] = "dorvane";
    static char* argv[] = {program, nullptr};
    HostOptions options;
    options.game_argc = 1;
    options.game_argv = argv;
    const HostOptions before = options;
    if (!replay_load(source, options)) {
        if (options.hsc_path != before.hsc_path || options.replay_path != nullptr)
            std::abort();
        return;
    }
    if ((names_the_file && !options.replay_path) || !options.hsc_path || options.far_heap_bytes > 0xA0000 ||
        options.game_argc < 1 || options.game_argv[options.game_argc] != nullptr)
        std::abort();
    for (int i = 0; i < options.game_argc; ++i)
        if (!options.game_argv[i])
            std::abort();
}
