// --resume in the window: the interrupted game's recording runs as fast as
// the machine goes to its end, as the page's does: no wall clock, no frame
// shown, the sound device closed (nothing is synthesised for nobody). At
// the hand-over the sound device opens again from that moment, the wall
// clock is anchored anew where the machine is, and the last frame of the
// race is shown at once: the machine itself is as it was at the cut.
#include "pc/audio_mix.h"
#include "pc/replay.h"
#include "pc/window/window.h"

namespace {

struct Race {
    bool ahead = false;    // --resume: the race is still to be run
    bool running = false;  // it has begun (the sound device is closed)
    bool had_sound = false;
    const uint8_t* frame = nullptr;  // the last frame the race made, and its DAC
    const uint8_t* dac_rgb6 = nullptr;
};
Race race;

void begin()
{
    race.running = true;
    race.had_sound = window_audio_playing();
    window_audio_close();
    audio_set_backend_plays(false);
}

void end()
{
    audio_set_backend_plays(true);
    if (race.had_sound) {
        window_audio_open();
        if (window_audio_playing())
            audio_device_takes_over();
    }
    if (race.frame) {
        window_redraw_later();
        window_show_frame(race.frame, race.dac_rgb6, window_wall_us());
    }
}

}  // namespace

void window_race_reset(bool resume)
{
    race = Race{};
    race.ahead = resume;
}

WindowRace window_race_step()
{
    if (!race.ahead)
        return WindowRace::none;
    if (replay_playing()) {
        if (!race.running)
            begin();
        return WindowRace::running;
    }
    race.ahead = false;
    if (!race.running)
        return WindowRace::none;
    end();
    return WindowRace::ended;
}

bool window_race_holds_frame(const uint8_t* frame, const uint8_t* dac_rgb6)
{
    if (!race.running || !race.ahead)
        return false;
    race.frame = frame;
    race.dac_rgb6 = dac_rgb6;
    return true;
}
