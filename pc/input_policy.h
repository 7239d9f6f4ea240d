// How a real-time host's input becomes the virtual PC's: the rules every
// backend with a player in front of it shares (the window, the page). The
// backend translates its library's events into the calls below; the policy
// keeps them in a small queue until the backend's pump() hands them through
// the input door (host_input), at the machine's own moment, so that a
// recording writes down exactly what the game saw.
//   - Consecutive motions merge (relative ones add up, positions replace the
//     one before), so a fast hand does not fill the queue.
//   - A key's release pairs with its press: each backend names its physical
//     keys by a number of its own (host_key), and the release goes out with
//     the key the press gave, whatever the modifiers did in between. A
//     second press of a held key (the library's own repeat) is dropped: the
//     machine repeats held keys at the BIOS typematic rate itself.
//   - Mouse buttons are paired the same way: a press of a held button, or a
//     release of one that is up, changes nothing.
//   - When the focus goes, everything held is let go; a stage is paused as
//     the player would pause it, with P, typed again at each pump while the
//     stage goes on without the focus and the console is empty.
//   - A game controller: its d-pad is the stick at full deflection (the
//     latest direction pressed wins), its A and B are buttons 1 and 2; only
//     changes are handed on.
// Nothing here knows the backend's library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/host.h"

constexpr size_t INPUT_POLICY_QUEUE_CAPACITY = 256;
// Keys held at once (more are not taken until one is let go).
constexpr size_t INPUT_POLICY_HELD_KEYS = 32;
// The stick's range per axis, as host_joystick_stick takes it.
constexpr int INPUT_POLICY_STICK_LIMIT = 1000;

// Forgets everything (a new window or page). wake, when given, is called
// whenever input is queued (the page ends its sleep with it).
void input_policy_reset(void (*wake)() = nullptr);

// ---- the queue ---------------------------------------------------------------
// Queues one input as it is (a close, say); false when the queue is full.
bool input_policy_push(const HostInput& input);
bool input_policy_pending();
// Room for what one library event may add at most (letting go of everything
// held, and a P).
bool input_policy_has_room();
// Hands the queue through the input door, then types the owed P when one is
// owed and the console is empty.
void input_policy_pump();

// ---- keys ------------------------------------------------------------------
// The physical key host_key went down giving the key stroke (key_id, ascii,
// scan); dropped while that key is held already.
void input_policy_key_down(uint32_t host_key, uint16_t key_id, uint8_t ascii, uint8_t scan);
// The physical key host_key came up: the release of its press, if it had one.
void input_policy_key_up(uint32_t host_key);

// ---- the mouse ---------------------------------------------------------------
// Relative motion in screen pixels; an absolute position (a pixel of the
// 320 x 200 screen); buttons 0 left, 1 right, 2 middle.
void input_policy_mouse_motion(int dx_pixels, int dy_pixels);
void input_policy_mouse_position(int x_pixel, int y_pixel);
void input_policy_mouse_button(int button, bool down);

// ---- the focus ---------------------------------------------------------------
// Everything held is let go (the keyboard's focus left, the stage going on).
void input_policy_release_everything();
// The player has gone (the window lost the focus, the tab was hidden):
// everything is let go and a stage is paused.
void input_policy_focus_lost();
// The player is back: an owed pause is no longer typed.
void input_policy_focus_gained();

// ---- the game controller -------------------------------------------------------
// The controller came (the stick centred, nothing pressed) or went.
void input_policy_pad_connect(bool connected);
// The analogue stick, -INPUT_POLICY_STICK_LIMIT..INPUT_POLICY_STICK_LIMIT per axis.
void input_policy_pad_stick(int x_permille, int y_permille);
// A d-pad direction (dx, dy each -1, 0 or 1, one of them 0) pressed or let
// go: an axis follows the latest press, a release clears only its own direction.
void input_policy_pad_dpad(int dx, int dy, bool down);
// The controller's d-pad as a hat: the directions held now.
void input_policy_pad_hat(int dx, int dy);
// Button 1 (A) or 2 (B).
void input_policy_pad_button(int button, bool down);
