// Putting the machine together: power on, every device in its power-on
// state, the chosen backend, the audio sinks and the input script. host_start
// may run more than once in a process (each test starts a fresh machine).
#include <cstdio>

#include "pc/input_door.h"
#include "pc/machine.h"
#include "pc/printable.h"
#include "pc/replay_file.h"
#include "pc/replay_link.h"
#include "pc/script.h"
#include "pc/signals.h"

namespace {

// A recording that names another build is refused: it may not play the same.
bool replay_fits_this_build(const HostOptions& options)
{
    char why[REPLAY_BUILD_WHY_BYTES];
    if (!options.replay_path || replay_fits_build(options, why, sizeof why))
        return true;
    const char* name = replay_link_is_link(options.replay_path) ? "the replay link" : nullptr;
    const Printable printable(options.replay_path);
    std::fprintf(stderr, "dorvane: %s: %s\n", name ? name : printable.c_str(), why);
    return false;
}

}  // namespace

bool host_start(const HostOptions& options)
{
    if (!replay_fits_this_build(options))
        return false;
    machine_power_on(options);
    pit_reset();
    vga_reset();
    console_reset();
    mouse_driver_reset(!options.no_mouse);
    // A replay connects the joystick its recording started with, in a window too.
    game_port_reset(options.joystick && (options.headless || options.replay_path));
    speaker_reset();
    audio_set_sources({opl2_render, speaker_mix, opl2_hear, speaker_hear});
    if (!opl2_reset()) {
        std::fprintf(stderr, "dorvane: the OPL2 emulation could not be started\n");
        return false;
    }

    // The script is read and checked before the backend opens: a bad one
    // ends the start with its one line, and no window flashes up meanwhile.
    // The backend takes no virtual time, so the timeline starts at the same
    // moment either way.
    if (options.script_path && !script_load(options.script_path))
        return false;
    const Backend* backend = options.open_backend ? options.open_backend(options) : headless_backend_open(options);
    if (!backend)
        return false;
    machine_attach_backend(backend);
    if (!audio_reset(backend->audio != nullptr, options.audio_out_path)) {
        machine_close();
        return false;
    }
    if (!input_door_open(options)) {
        machine_close();
        return false;
    }
    if (options.script_path)
        machine_attach_script();
    machine_started();
    return true;
}

bool machine_start_for_test(HostOptions options)
{
    options.headless = true;
    options.open_backend = nullptr;
    if (!host_start(options))
        return false;
    machine_set_test_mode();
    return true;
}

void machine_shutdown_for_test()
{
    machine_close();
}

void machine_set_backend_for_test(const Backend* test_backend)
{
    audio_finish();
    machine_attach_backend(test_backend);
    audio_reset(test_backend && test_backend->audio, nullptr);
}
