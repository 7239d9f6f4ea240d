// The input door: every input of the window, the script, a replay and the
// tests enters the virtual PC through host_input and reaches its device
// from here, and only here are inputs recorded and replays played back.
// While a replay plays, live input is refused (but a close) and the
// recorded input is handed to the devices at its recorded moments; a
// resumed game's replay hands over to live input at its end. A window game
// under way is kept for --resume from here too (pc/resume_slot.h).
#include "pc/input_door.h"

#include "pc/backend.h"
#include "pc/console.h"
#include "pc/game_port.h"
#include "pc/keymap.h"
#include "pc/mouse_driver.h"
#include "pc/replay.h"
#include "pc/resume_slot.h"

namespace {

// The game's handler of the hand-over (pc_set_hand_over_handler).
HandOverHandler hand_over_handler = nullptr;

void dispatch(const HostInput& input)
{
    switch (input.kind) {
    case HostInputKind::key_down:
        console_key_down(input.key_id, input.ascii, input.scan);
        break;
    case HostInputKind::key_up:
        console_key_up(input.key_id);
        break;
    case HostInputKind::mouse_motion:
        mouse_driver_motion(input.a, input.b);
        break;
    case HostInputKind::mouse_position:
        mouse_driver_position(input.a, input.b);
        break;
    case HostInputKind::mouse_button:
        mouse_driver_button(input.a, input.b != 0);
        break;
    case HostInputKind::joy_connect:
        game_port_connect(input.a != 0);
        break;
    case HostInputKind::joy_stick:
        game_port_stick(input.a, input.b);
        break;
    case HostInputKind::joy_button:
        game_port_button(input.a, input.b != 0);
        break;
    case HostInputKind::close:
        machine_request_close();
        break;
    }
}

// A replayed input is in a recording of this run already: the replay wrote
// its line as it handed it over.
void enter(const HostInput& input, bool replayed)
{
    if (replay_playing() && !replayed && input.kind != HostInputKind::close)
        return;
    if (!replayed)
        replay_record(input);
    dispatch(input);
}

// The hand-over of --resume: the machine is as the recording left it, and
// a stage that was running is paused as the player would pause it, with P,
// the first live input.
// A recording of the continued game writes P as what it is: live input of
// the moment (in a pump, of that pump's idle), after the replayed lines.
void hand_over_if_done()
{
    if (!replay_hand_over_if_done())
        return;
    if (hand_over_handler)
        hand_over_handler();
    KeyStroke p;
    if (machine_stage_active() && keymap_from_char('p', p)) {
        enter({HostInputKind::key_down, p.key_id, p.ascii, p.scan}, false);
        enter({HostInputKind::key_up, p.key_id}, false);
    }
    resume_slot_handed_over();
}

}  // namespace

// ---- pc/host.h ----------------------------------------------------------------------

void host_input(const HostInput& input)
{
    enter(input, false);
}

void pc_set_hand_over_handler(HandOverHandler handler)
{
    hand_over_handler = handler;
}

void host_note_seed(uint16_t seed)
{
    replay_note_seed(seed);
}

// ---- the core's side --------------------------------------------------------------------

bool input_door_open(const HostOptions& options)
{
    resume_slot_open(options);
    if (!options.record_path && !resume_slot_kept())
        return true;
    if (!replay_record_start(options.record_path, options)) {
        resume_slot_drop();
        return false;
    }
    return true;
}

void input_door_close()
{
    resume_slot_close();
    replay_finish();
}

void input_door_run_due(uint64_t now_us)
{
    HostInput input{HostInputKind::close};
    while (replay_take_clock_input(now_us, input))
        enter(input, true);
    hand_over_if_done();
}

void input_door_pump(uint64_t idle_index, uint64_t now_us, const Backend* backend)
{
    HostInput input{HostInputKind::close};
    while (replay_take_pumped_input(idle_index, now_us, input))
        enter(input, true);
    replay_set_pump_idle(idle_index);
    hand_over_if_done();
    resume_slot_keep_due();
    if (backend && backend->pump)
        backend->pump();
    replay_set_pump_idle(0);
}

bool input_door_pending()
{
    return replay_pending();
}
