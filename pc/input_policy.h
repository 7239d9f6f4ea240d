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
//   - Every click is seen: the game looks at a button while it is held, so
//     a button's release (and all queued behind it) is held back until its
//     press has been through the door for INPUT_POLICY_CLICK_HOLD_US of
//     virtual time. A touchpad's tap, a press and release in one batch of
//     events, thus still clicks; a recording writes down what went through.
//   - A touch screen: a tap is a left click where it touched (the pointer
//     moved there first), a finger held still for INPUT_POLICY_LONG_PRESS_US
//     is the right button (the joker) until it is lifted, and a finger that
//     moves drags the pointer along without a click.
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
// A release waits this long after its press: two retraces (70.086 Hz).
constexpr uint64_t INPUT_POLICY_CLICK_HOLD_US = 2 * 14269;
// A finger held this long is the right button.
constexpr uint64_t INPUT_POLICY_LONG_PRESS_US = 500000;
// A finger that moves further than this (screen pixels, either way) drags.
constexpr int INPUT_POLICY_TAP_SLOP_PIXELS = 4;

// Forgets everything (a new window or page). wake, when given, is called
// whenever input is queued (the page ends its sleep with it).
void input_policy_reset(void (*wake)() = nullptr);

// ---- the queue ---------------------------------------------------------------
// Queues one input as it is (a close, say); false when the queue is full.
bool input_policy_push(const HostInput& input);
// Input that may go through the door now (not a release held back).
bool input_policy_pending();
// Nothing is queued (not even a release held back): what went through the
// door is all there is.
bool input_policy_empty();
// Room for what one library event may add at most (letting go of everything
// held, and a P).
bool input_policy_has_room();
// Hands the queue through the input door (up to a release held back), then
// types the owed P when one is owed and the console is empty. A finger held
// long enough becomes the right button here.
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
// An absolute pointing device (a pen, a remote desktop, a touch screen)
// points at this pixel of the 320 x 200 screen: the pointer goes there, in
// a stage as elsewhere.
void input_policy_pointer_at(int x_pixel, int y_pixel);

// ---- touch -------------------------------------------------------------------
// A finger (the host's number for it) went down, moved, was lifted, at a
// pixel of the 320 x 200 screen.
void input_policy_touch_down(uint64_t finger, int x_pixel, int y_pixel);
void input_policy_touch_move(uint64_t finger, int x_pixel, int y_pixel);
void input_policy_touch_up(uint64_t finger, int x_pixel, int y_pixel);
// The host took the finger away (a gesture of its own): no click; a right
// button held for it is let go.
void input_policy_touch_cancel(uint64_t finger);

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
