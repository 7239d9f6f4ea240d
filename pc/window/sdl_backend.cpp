// The window backend: SDL2 shows the frame, plays the mix and turns the
// player's keyboard, mouse and game controller into host input. Virtual time
// follows the wall clock here; while the game idles this backend sleeps (in
// SDL's event wait, or between polls a few milliseconds apart where that wait
// would spin), so a waiting game costs next to no processor time.
//
// Host input is translated the moment SDL reports it (also while waiting)
// into a small queue of pending host calls, and handed to the core only in
// pump(). wait() returns early only when such a call is pending, so window
// traffic (exposes, resizes, focus) never changes the virtual timeline.
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "pc/dac_colour.h"
#include "pc/keymap.h"
#include "pc/machine.h"
#include "pc/window/audio_pace.h"
#include "pc/window/display_wait.h"
#include "pc/window/sdl_backend.h"
#include "pc/window/window_settings.h"
#include "pc/window/window_trace.h"

namespace {

constexpr const char* WINDOW_TITLE = "DORVANE";
// The window opens at a whole multiple of this 4:3 size (--scale, 3 by default).
constexpr int SCALE_UNIT_W = 320;
constexpr int SCALE_UNIT_H = 240;
constexpr int WINDOW_W = 960;  // until the window tells its own size
constexpr int WINDOW_H = 720;
constexpr int FRAME_W = 320;
constexpr int FRAME_H = 200;
constexpr int FRAME_PIXELS = FRAME_W * FRAME_H;
constexpr int DAC_BYTES = 256 * 3;
// The frame is shown at the 4:3 of the monitor it was drawn for.
constexpr int ASPECT_W = 4;
constexpr int ASPECT_H = 3;

constexpr uint64_t US_PER_MS = 1000;
// Behind the wall clock by more than this (a stall: the window dragged, the
// process stopped), the lost time is dropped instead of run through at speed.
constexpr uint64_t MAX_LAG_US = 250000;
// The longest single sleep, so that the core sees signals promptly.
constexpr uint64_t MAX_SLEEP_US = 100000;
// SDL's event wait sleeps on the display connection only with the video
// drivers that support it, and only while no joystick must be polled;
// otherwise it polls every millisecond. There this backend polls itself,
// this often, which costs a quarter of that and adds at most this latency.
constexpr int POLL_PERIOD_MS = 4;
constexpr std::array<std::string_view, 4> EVENT_WAIT_DRIVERS{"x11", "wayland", "windows", "cocoa"};
// Asking the display for new events costs a few system calls, and after each
// wake-up the machine idles again several times within a millisecond (one
// deadline after the other): pump() asks again only after this long, and
// otherwise hands over what SDL already holds. (An open joystick is read
// only when SDL pumps: then every pump() asks.)
constexpr uint64_t DISPLAY_CHECK_PERIOD_US = 1000;
// On X11 the backend waits on the display connection itself
// (pc/window/display_wait.h) and lets SDL pump only when the display has sent
// something, and every SDL_PUMP_PERIOD_MS.
constexpr uint64_t SDL_PUMP_PERIOD_US = SDL_PUMP_PERIOD_MS * 1000;
// Video drivers that show nothing on any screen.
constexpr std::array<std::string_view, 2> INVISIBLE_DRIVERS{"offscreen", "dummy"};

// Audio: the queue is primed with a little silence whenever it runs dry, so
// the device does not starve between two chunks, and a chunk that finds the
// queue already this deep is dropped, as is what of a chunk does not fit under
// it (a burst). In between, each chunk is paced (pc/window/audio_pace.h) so
// that the queue stays near its middle although the device's clock and ours differ.
constexpr uint32_t AUDIO_PRIMING_MS = 20;
constexpr uint32_t AUDIO_MAX_QUEUE_MS = 40;
constexpr uint16_t AUDIO_DEVICE_SAMPLES = 512;
constexpr uint32_t AUDIO_BYTES_PER_SAMPLE = 2;
constexpr uint32_t AUDIO_PRIMING_SAMPLES = AUDIO_RATE_HZ * AUDIO_PRIMING_MS / 1000;
constexpr uint32_t AUDIO_MAX_QUEUE_BYTES = AUDIO_RATE_HZ * AUDIO_MAX_QUEUE_MS / 1000 * AUDIO_BYTES_PER_SAMPLE;

// Game controller: SDL's axis range and the host's.
constexpr int SDL_AXIS_MAX = 32767;
constexpr int STICK_LIMIT = 1000;

constexpr int MOUSE_BUTTON_LEFT = 0;
constexpr int MOUSE_BUTTON_RIGHT = 1;
constexpr int MOUSE_BUTTON_MIDDLE = 2;

// F12 saves the screen as the first free SCREENSHOT_PREFIX-0001.png ..
// -9999.png in the current directory.
constexpr const char* SCREENSHOT_PREFIX = "dorvane";
constexpr int SCREENSHOT_NUMBER_MAX = 9999;
constexpr size_t SCREENSHOT_NAME_BYTES = 32;
constexpr mode_t SCREENSHOT_FILE_MODE = 0644;  // less the umask

// ---- input waiting for pump() ----------------------------------------------------
constexpr size_t PENDING_CAPACITY = 256;
std::array<HostInput, PENDING_CAPACITY> pending;
size_t pending_count = 0;

// ---- window and presentation ----------------------------------------------------
SDL_Window* window = nullptr;
// Where the window remembers its scale and fullscreen at its close (none: it
// does not), and the scale it last had as a window, fullscreen or not.
const char* settings_path = nullptr;
int windowed_scale = WINDOW_SCALE_DEFAULT;
// A window opened fullscreen has never had its window size; leaving
// fullscreen gives it the remembered scale's size (not every video driver
// restores the size the window was created with).
bool windowed_size_given = false;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
std::array<uint8_t, FRAME_PIXELS> shown_frame{};
std::array<uint8_t, DAC_BYTES> shown_dac{};
bool redraw_needed = true;
SDL_Rect frame_rect{0, 0, WINDOW_W, WINDOW_H};  // in drawable pixels

// The frame is scaled here, nearest-neighbour, into a texture of the shown
// rectangle's own size, which the renderer then copies unscaled; only the
// rows that changed since the last present are scaled and copied again.
// SDL's own stretch of the whole frame cost about 2 ms of a core at each
// change (some 20 a second in play, 70 in a fade). The software renderer
// keeps its picture between presents; another gets the whole texture each time.
constexpr int MAX_SHOWN_W = 8192;
std::array<uint16_t, MAX_SHOWN_W> column_source{};  // the frame column of each shown column
int scaled_w = 0;  // the texture's size
int scaled_h = 0;
bool renderer_keeps_picture = false;

// ---- virtual time against the wall clock ----------------------------------------
uint64_t counter_frequency = 1;
bool clock_anchored = false;
uint64_t anchor_virtual_us = 0;
uint64_t anchor_wall_us = 0;

// ---- audio ----------------------------------------------------------------------
SDL_AudioDeviceID audio_device = 0;
std::array<int16_t, AUDIO_PRIMING_SAMPLES> audio_silence{};
// A chunk as audio_pace stretched it: the core hands over at most 4096 samples.
std::array<int16_t, 4096 * 17 / 16> paced_chunk{};

// ---- mouse ----------------------------------------------------------------------
// The mouse is captured (relative mode) only while a stage is being played
// (machine_stage_active), the window has the focus and the pointer is over
// it: menus, the pause and the result screens leave the pointer free.
bool mouse_captured = false;  // what this backend asked SDL for last
bool window_focused = false;
bool pause_owed = false;  // the stage lost the focus and has not paused yet
bool mouse_inside = false;
int64_t motion_rest_x = 0;  // parts of a game pixel, see mouse_motion
int64_t motion_rest_y = 0;

// ---- keyboard -------------------------------------------------------------------
// Keys whose press reached the core, so each release pairs with a press.
std::array<bool, SDL_NUM_SCANCODES> key_held{};

// ---- game controller ------------------------------------------------------------
SDL_GameController* controller = nullptr;
SDL_Joystick* joystick = nullptr;  // a stick SDL cannot map as a controller
SDL_JoystickID joystick_instance = -1;
int stick_x_permille = 0;
int stick_y_permille = 0;
int dpad_x = 0;  // -1, 0, 1
int dpad_y = 0;

// ---- waiting --------------------------------------------------------------------
bool native_event_wait = false;  // the video driver is one of EVENT_WAIT_DRIVERS
uint64_t display_checked_us = 0;  // wall clock of the last look at the display's events
uint64_t sdl_pumped_us = 0;  // wall clock of the last SDL_PumpEvents

bool joystick_open() { return controller != nullptr || joystick != nullptr; }

uint64_t wall_us()
{
    const uint64_t counter = SDL_GetPerformanceCounter();
    return counter / counter_frequency * US_PER_SECOND + counter % counter_frequency * US_PER_SECOND / counter_frequency;
}

bool push(const HostInput& input)
{
    if (pending_count >= PENDING_CAPACITY)
        return false;
    pending[pending_count++] = input;
    return true;
}

// The first free name, taken with O_EXCL: a file that exists (or appears
// meanwhile) is never replaced. A failure is told on one line; the game goes on.
// It is saved at once, not queued for pump(): a queued call would end the
// wait early, and the game's extra poll would shift its virtual timeline.
// While the game waits, its frame and DAC are those of the wait's start.
void save_numbered_screenshot()
{
    std::array<char, SCREENSHOT_NAME_BYTES> name{};
    for (int number = 1; number <= SCREENSHOT_NUMBER_MAX; ++number) {
        std::snprintf(name.data(), name.size(), "%s-%04d.png", SCREENSHOT_PREFIX, number);
        const int fd = ::open(name.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, SCREENSHOT_FILE_MODE);
        if (fd < 0 && errno == EEXIST)
            continue;
        std::FILE* out = fd < 0 ? nullptr : ::fdopen(fd, "wb");
        if (!out) {
            std::fprintf(stderr, "dorvane: cannot save the screenshot %s: %s\n", name.data(), std::strerror(errno));
            if (fd >= 0) {
                ::close(fd);
                ::unlink(name.data());
            }
            return;
        }
        const bool written = host_write_screenshot(out);
        const bool closed = std::fclose(out) == 0;
        if (!written || !closed) {
            std::fprintf(stderr, "dorvane: cannot save the screenshot %s\n", name.data());
            ::unlink(name.data());
        }
        return;
    }
    std::fprintf(stderr, "dorvane: no screenshot saved: %s-0001.png to -%04d.png are all taken\n", SCREENSHOT_PREFIX,
                 SCREENSHOT_NUMBER_MAX);
}

void deliver_pending()
{
    for (size_t i = 0; i < pending_count; ++i)
        host_input(pending[i]);
    pending_count = 0;
}

// ---- the picture ----------------------------------------------------------------

// The largest 4:3 rectangle in the drawable area, centred; the rest stays black.
void update_frame_rect()
{
    int out_w = WINDOW_W, out_h = WINDOW_H;
    if (SDL_GetRendererOutputSize(renderer, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0)
        return;
    int w = out_w, h = out_w * ASPECT_H / ASPECT_W;
    if (h > out_h) {
        h = out_h;
        w = out_h * ASPECT_W / ASPECT_H;
    }
    frame_rect = {(out_w - w) / 2, (out_h - h) / 2, std::max(w, 1), std::max(h, 1)};
}

// Makes the texture the size of the shown rectangle (at most MAX_SHOWN_W wide).
bool fit_texture()
{
    const int w = std::min(frame_rect.w, MAX_SHOWN_W);
    const int h = frame_rect.h;
    if (texture && w == scaled_w && h == scaled_h)
        return true;
    if (texture)
        SDL_DestroyTexture(texture);
    scaled_w = scaled_h = 0;
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!texture)
        return false;
    // Every pixel is opaque: a plain copy, not the blend an alpha format gets.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    scaled_w = w;
    scaled_h = h;
    for (int x = 0; x < w; ++x)
        column_source[static_cast<size_t>(x)] = static_cast<uint16_t>(x * FRAME_W / w);
    return true;
}

// Shows frame rows first_row..last_row anew (all of them after a change of
// the DAC, the window or its size).
void draw(int first_row = 0, int last_row = FRAME_H - 1)
{
    update_frame_rect();
    bool whole = redraw_needed || !renderer_keeps_picture || scaled_w != frame_rect.w || scaled_h != frame_rect.h;
    if (scaled_w != std::min(frame_rect.w, MAX_SHOWN_W) || scaled_h != frame_rect.h) {
        if (!fit_texture())
            return;
        first_row = 0;
        last_row = FRAME_H - 1;
        whole = true;
    }
    std::array<uint32_t, 256> colours;
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t r = dac_widen_6_to_8(shown_dac[i * 3]);
        const uint32_t g = dac_widen_6_to_8(shown_dac[i * 3 + 1]);
        const uint32_t b = dac_widen_6_to_8(shown_dac[i * 3 + 2]);
        colours[i] = 0xFF000000u | r << 16 | g << 8 | b;  // ARGB8888
    }
    // Shown row j shows frame row j * FRAME_H / scaled_h: the rows [j0, j1)
    // are exactly those showing frame rows first_row..last_row.
    const int j0 = (first_row * scaled_h + FRAME_H - 1) / FRAME_H;
    const int j1 = ((last_row + 1) * scaled_h + FRAME_H - 1) / FRAME_H;
    const SDL_Rect band{0, j0, scaled_w, j1 - j0};
    void* pixels = nullptr;
    int pitch = 0;
    if (band.h > 0 && SDL_LockTexture(texture, &band, &pixels, &pitch) == 0) {
        int previous_source_row = -1;
        for (int j = j0; j < j1; ++j) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + (j - j0) * pitch);
            const int source_row = j * FRAME_H / scaled_h;
            if (source_row == previous_source_row) {
                std::memcpy(row, static_cast<uint8_t*>(pixels) + (j - j0 - 1) * pitch,
                            static_cast<size_t>(scaled_w) * sizeof(uint32_t));
                continue;
            }
            const uint8_t* source = shown_frame.data() + source_row * FRAME_W;
            for (int x = 0; x < scaled_w; ++x)
                row[x] = colours[source[column_source[static_cast<size_t>(x)]]];
            previous_source_row = source_row;
        }
        SDL_UnlockTexture(texture);
    }
    if (whole) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &frame_rect);
    } else {
        const SDL_Rect shown{frame_rect.x, frame_rect.y + j0, scaled_w, j1 - j0};
        SDL_RenderCopy(renderer, texture, &band, &shown);
    }
    SDL_RenderPresent(renderer);
    redraw_needed = false;
    window_trace_first_present();
}

// Code that polls ports in a loop (a counted delay, a stick that does not
// answer; the OPL's slow register waits of the music's start take some
// 330 ms) runs the virtual clock ahead of the wall clock without ever
// waiting; its retraces would come in a burst. Each retrace's audio and
// frame are held back to its wall moment instead, as the real machine's
// would be. The audio comes first: a chunk handed over before the hold
// would reach the queue a retrace early all through such a span, the
// pacing would shorten the chunks to match, and at the span's end the
// queue would run dry.
void hold_back()
{
    if (!clock_anchored)
        return;
    const uint64_t hold_us = audio_pace_hold_back_us(machine_now(), anchor_virtual_us, anchor_wall_us, wall_us());
    if (hold_us > 0)
        SDL_Delay(static_cast<uint32_t>(hold_us / US_PER_MS));
}

void present(const uint8_t* frame, const uint8_t* dac_rgb6)
{
    // Held back to its wall moment like its audio (see hold_back()); with
    // audio the chunk, handed over first, has already waited.
    hold_back();
    // An unchanged picture is not sent again: a waiting menu then costs a
    // comparison of the palette per retrace instead of an upload and a
    // present. The frame itself is compared only when the game may have
    // drawn since the last retrace (pc/machine.h).
    const bool same = (!vga_frame_may_have_changed() || std::memcmp(frame, shown_frame.data(), FRAME_PIXELS) == 0) &&
                      std::memcmp(dac_rgb6, shown_dac.data(), DAC_BYTES) == 0;
    if (!same || redraw_needed) {
        // The rows that changed, from the first to the last; all after a DAC change.
        int first_row = 0;
        int last_row = FRAME_H - 1;
        if (std::memcmp(dac_rgb6, shown_dac.data(), DAC_BYTES) == 0 && !redraw_needed) {
            const auto row_same = [&](int y) {
                return std::memcmp(frame + y * FRAME_W, shown_frame.data() + y * FRAME_W, FRAME_W) == 0;
            };
            while (first_row < last_row && row_same(first_row))
                ++first_row;
            while (last_row > first_row && row_same(last_row))
                --last_row;
        }
        std::memcpy(shown_frame.data(), frame, FRAME_PIXELS);
        std::memcpy(shown_dac.data(), dac_rgb6, DAC_BYTES);
        draw(first_row, last_row);
    }
    if (window_trace_enabled() && clock_anchored) {
        // The wall moment of this retrace on the virtual clock's anchor.
        const int64_t due_us = static_cast<int64_t>(anchor_wall_us + (machine_now() - anchor_virtual_us));
        window_trace_retrace(static_cast<int64_t>(wall_us()) - due_us);
    }
}

bool window_is_fullscreen()
{
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// The whole scale nearest to the window's size (it may have been dragged to
// any size): what the next run opens at.
int scale_of_window()
{
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const int fit = std::min((2 * w + SCALE_UNIT_W) / (2 * SCALE_UNIT_W), (2 * h + SCALE_UNIT_H) / (2 * SCALE_UNIT_H));
    return std::clamp(fit, 1, WINDOW_SCALE_MAX);
}

// The window's own flag says where it is: the window manager may have
// changed it behind our back.
void toggle_fullscreen()
{
    const bool fullscreen = window_is_fullscreen();
    if (!fullscreen)
        windowed_scale = scale_of_window();
    SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (fullscreen && !windowed_size_given)
        SDL_SetWindowSize(window, windowed_scale * SCALE_UNIT_W, windowed_scale * SCALE_UNIT_H);
    windowed_size_given = true;
    redraw_needed = true;
}

// ---- mouse ----------------------------------------------------------------------

void update_capture()
{
    const bool want = machine_stage_active() && window_focused && mouse_inside;
    if (want == mouse_captured)
        return;
    mouse_captured = want;
    SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
}

// Hand motion in window points becomes motion in game pixels: one game pixel
// per screen pixel of the shown frame. The rest carries over to the next
// event, kept exactly as a numerator over the scale's denominator.
void mouse_motion(int xrel, int yrel)
{
    int window_w = WINDOW_W, window_h = WINDOW_H, out_w = WINDOW_W, out_h = WINDOW_H;
    SDL_GetWindowSize(window, &window_w, &window_h);
    if (SDL_GetRendererOutputSize(renderer, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0)
        return;
    // game pixels = points * (drawable / points) * (frame pixels / drawable pixels of the frame)
    const int64_t denominator_x = static_cast<int64_t>(window_w) * frame_rect.w;
    const int64_t denominator_y = static_cast<int64_t>(window_h) * frame_rect.h;
    if (denominator_x <= 0 || denominator_y <= 0)
        return;
    motion_rest_x += static_cast<int64_t>(xrel) * out_w * FRAME_W;
    motion_rest_y += static_cast<int64_t>(yrel) * out_h * FRAME_H;
    const int dx = static_cast<int>(motion_rest_x / denominator_x);
    const int dy = static_cast<int>(motion_rest_y / denominator_y);
    motion_rest_x -= dx * denominator_x;
    motion_rest_y -= dy * denominator_y;
    if (dx == 0 && dy == 0)
        return;
    // Consecutive motions merge, so a fast hand does not fill the queue.
    if (pending_count > 0 && pending[pending_count - 1].kind == HostInputKind::mouse_motion) {
        pending[pending_count - 1].a += dx;
        pending[pending_count - 1].b += dy;
        return;
    }
    push({HostInputKind::mouse_motion, 0, 0, 0, dx, dy});
}

int mouse_button_index(uint8_t sdl_button)
{
    switch (sdl_button) {
    case SDL_BUTTON_LEFT:
        return MOUSE_BUTTON_LEFT;
    case SDL_BUTTON_RIGHT:
        return MOUSE_BUTTON_RIGHT;
    case SDL_BUTTON_MIDDLE:
        return MOUSE_BUTTON_MIDDLE;
    default:
        return -1;
    }
}

// ---- keyboard -------------------------------------------------------------------

void key_event(const SDL_KeyboardEvent& key)
{
    const SDL_Scancode scancode = key.keysym.scancode;
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return;
    if (key.type == SDL_KEYUP) {
        if (key_held[scancode]) {
            key_held[scancode] = false;
            push({HostInputKind::key_up, static_cast<uint16_t>(scancode)});
        }
        return;
    }
    // The machine repeats held keys at the BIOS typematic rate itself.
    if (key.repeat != 0)
        return;
    // The window's own keys never reach the game.
    if ((key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT) != 0) {
        toggle_fullscreen();
        return;
    }
    if (scancode == SDL_SCANCODE_F12) {
        save_numbered_screenshot();
        return;
    }
    KeyStroke stroke;
    if (!keymap_translate(key.keysym.sym, scancode, key.keysym.mod, stroke))
        return;
    if (key_held[scancode])
        return;
    key_held[scancode] = true;
    push({HostInputKind::key_down, stroke.key_id, stroke.ascii, stroke.scan});
}

// Keys and buttons held when the focus goes would otherwise stay down (and
// repeat) in the machine: they are let go.
void release_everything()
{
    for (size_t scancode = 0; scancode < key_held.size(); ++scancode) {
        if (key_held[scancode]) {
            key_held[scancode] = false;
            push({HostInputKind::key_up, static_cast<uint16_t>(scancode)});
        }
    }
    const uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
    for (uint8_t b : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE})
        if (buttons & SDL_BUTTON(b))
            push({HostInputKind::mouse_button, 0, 0, 0, mouse_button_index(b), 0});
}

// A stage that loses the window's focus is paused as the player would pause
// it, with P through the console: the game's own pause_stage runs, with its
// wipe and picture, and the countdown stops. Outside a stage, and during the
// pause (where P would end it), the focus may go and come freely.
void type_p()
{
    KeyStroke p;
    if (!keymap_from_char('p', p))
        return;
    push({HostInputKind::key_down, p.key_id, p.ascii, p.scan});
    push({HostInputKind::key_up, p.key_id});
}

void pause_stage_for_lost_focus()
{
    if (!machine_stage_active())
        return;
    pause_owed = true;
    type_p();
}

// The play loop takes one key a pass and throws away those typed behind it:
// a P that found keys waiting (a held cursor key's repeats) is lost. While
// the stage goes on without the focus, P is typed again whenever the
// console is empty; the pause, or the focus coming back, ends that.
bool pause_still_owed()
{
    if (pause_owed && (!machine_stage_active() || window_focused))
        pause_owed = false;
    return pause_owed && !console_has_byte();
}

// ---- game controller ------------------------------------------------------------

int axis_permille(int16_t value)
{
    return std::clamp(static_cast<int>(value) * STICK_LIMIT / SDL_AXIS_MAX, -STICK_LIMIT, STICK_LIMIT);
}

void push_stick()
{
    const int x = dpad_x != 0 ? dpad_x * STICK_LIMIT : stick_x_permille;
    const int y = dpad_y != 0 ? dpad_y * STICK_LIMIT : stick_y_permille;
    push({HostInputKind::joy_stick, 0, 0, 0, x, y});
}

void open_joystick(int device_index)
{
    if (controller || joystick)
        return;
    if (SDL_IsGameController(device_index)) {
        controller = SDL_GameControllerOpen(device_index);
        if (!controller)
            return;
        joystick_instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    } else {
        joystick = SDL_JoystickOpen(device_index);
        if (!joystick)
            return;
        joystick_instance = SDL_JoystickInstanceID(joystick);
    }
    stick_x_permille = stick_y_permille = dpad_x = dpad_y = 0;
    push({HostInputKind::joy_connect, 0, 0, 0, 1, 0});
}

void close_joystick(SDL_JoystickID instance)
{
    if (instance != joystick_instance)
        return;
    if (controller)
        SDL_GameControllerClose(controller);
    if (joystick)
        SDL_JoystickClose(joystick);
    controller = nullptr;
    joystick = nullptr;
    joystick_instance = -1;
    push({HostInputKind::joy_connect, 0, 0, 0, 0, 0});
    // Another device still plugged in takes over the game port.
    for (int device_index = 0; device_index < SDL_NumJoysticks() && !joystick_open(); ++device_index)
        open_joystick(device_index);
}

// A d-pad direction pressed or released: the axis follows the latest press,
// and a release only clears the direction it ends.
void dpad_press(int& axis, int direction, bool down)
{
    if (down)
        axis = direction;
    else if (axis == direction)
        axis = 0;
    push_stick();
}

void controller_button(uint8_t button, bool down)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        push({HostInputKind::joy_button, 0, 0, 0, 1, down});
        break;
    case SDL_CONTROLLER_BUTTON_B:
        push({HostInputKind::joy_button, 0, 0, 0, 2, down});
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        dpad_press(dpad_x, -1, down);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        dpad_press(dpad_x, 1, down);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        dpad_press(dpad_y, -1, down);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        dpad_press(dpad_y, 1, down);
        break;
    default:
        break;
    }
}

void joystick_hat(uint8_t value)
{
    dpad_x = (value & SDL_HAT_LEFT) ? -1 : (value & SDL_HAT_RIGHT) ? 1 : 0;
    dpad_y = (value & SDL_HAT_UP) ? -1 : (value & SDL_HAT_DOWN) ? 1 : 0;
    push_stick();
}

// ---- events ---------------------------------------------------------------------

void window_event(const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        window_focused = true;
        mouse_inside = SDL_GetMouseFocus() == window;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        window_focused = false;
        release_everything();
        pause_stage_for_lost_focus();
        break;
    case SDL_WINDOWEVENT_ENTER:
        mouse_inside = true;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        mouse_inside = false;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The rest of a pixel was measured at the old scale.
        motion_rest_x = motion_rest_y = 0;
        redraw_needed = true;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
        redraw_needed = true;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        push({HostInputKind::close});
        break;
    default:
        break;
    }
    update_capture();
    if (redraw_needed && texture)
        draw();
}

// Turns one SDL event into pending host calls (or into the window's own business).
void translate(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        push({HostInputKind::close});
        break;
    case SDL_WINDOWEVENT:
        window_event(event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        key_event(event.key);
        break;
    case SDL_MOUSEMOTION:
        mouse_motion(event.motion.xrel, event.motion.yrel);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int button = mouse_button_index(event.button.button);
        if (button >= 0)
            push({HostInputKind::mouse_button, 0, 0, 0, button, event.type == SDL_MOUSEBUTTONDOWN});
        if (event.type == SDL_MOUSEBUTTONDOWN && !mouse_inside) {
            mouse_inside = true;
            update_capture();
        }
        break;
    }
    case SDL_JOYDEVICEADDED:
        open_joystick(event.jdevice.which);
        break;
    case SDL_JOYDEVICEREMOVED:
        close_joystick(event.jdevice.which);
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (event.caxis.which != joystick_instance || !controller)
            break;
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            stick_x_permille = axis_permille(event.caxis.value);
        else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
            stick_y_permille = axis_permille(event.caxis.value);
        else
            break;
        push_stick();
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (event.cbutton.which == joystick_instance && controller)
            controller_button(event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_JOYAXISMOTION:
        if (event.jaxis.which != joystick_instance || !joystick || event.jaxis.axis > 1)
            break;
        (event.jaxis.axis == 0 ? stick_x_permille : stick_y_permille) = axis_permille(event.jaxis.value);
        push_stick();
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (event.jbutton.which == joystick_instance && joystick && event.jbutton.button < 2)
            push({HostInputKind::joy_button, 0, 0, 0, event.jbutton.button + 1, event.type == SDL_JOYBUTTONDOWN});
        break;
    case SDL_JOYHATMOTION:
        if (event.jhat.which == joystick_instance && joystick && event.jhat.hat == 0)
            joystick_hat(event.jhat.value);
        break;
    default:
        break;
    }
}

// Room for what one SDL event may add (releasing every held key at most).
bool room_for_an_event()
{
    return pending_count + SDL_NUM_SCANCODES / 8 < PENDING_CAPACITY;
}

// Hands SDL's queued events to translate().
void take_sdl_events()
{
    SDL_Event event;
    while (room_for_an_event() && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        translate(event);
}

void pump_sdl(uint64_t wall)
{
    SDL_PumpEvents();
    sdl_pumped_us = display_checked_us = wall;
}

// One look at the X connection (waiting at most timeout_ms for it), and a
// pump when it has news or SDL's own period is over.
void look_at_display(int timeout_ms)
{
    const bool news = display_wait_for_input(timeout_ms);
    const uint64_t wall = wall_us();
    if (news || wall - sdl_pumped_us >= SDL_PUMP_PERIOD_US)
        pump_sdl(wall);
    display_checked_us = wall;
}

// ---- the Backend ----------------------------------------------------------------

uint64_t wait(uint64_t now_us, uint64_t deadline_us)
{
    update_capture();  // a stage may have begun or ended since the last pump
    if (!clock_anchored || now_us < anchor_virtual_us) {
        anchor_virtual_us = now_us;
        anchor_wall_us = wall_us();
        clock_anchored = true;
    }
    // Nothing the machine does between two retraces is seen or heard before
    // the second: the frame goes to the window and the audio to its queue
    // only at a retrace start. So the sleep lasts until the next retrace (or
    // host input), and the deadlines before it (timer interrupts, OPL timers,
    // key repeats, script lines) are then handed out at once, in their
    // order: one wake-up per retrace instead of one per event, on the same
    // virtual timeline.
    const uint64_t wake_us = std::max(deadline_us, vga_next_retrace_start_us());
    for (;;) {
        const uint64_t wall = wall_us();
        const uint64_t reached_us = anchor_virtual_us + (wall - anchor_wall_us);
        if (pending_count > 0)
            return std::clamp(reached_us, now_us, deadline_us);
        if (reached_us >= wake_us) {
            if (reached_us - deadline_us > MAX_LAG_US) {
                anchor_virtual_us = deadline_us;
                anchor_wall_us = wall;
            }
            return deadline_us;
        }
        const uint64_t sleep_us = std::min(wake_us - reached_us, MAX_SLEEP_US);
        // Rounded up: waking a little late costs nothing (the next deadline
        // is measured from the anchor), waking early would spin.
        const int timeout_ms = static_cast<int>((sleep_us + US_PER_MS - 1) / US_PER_MS);
        if (!room_for_an_event())
            return std::clamp(reached_us, now_us, deadline_us);
        if (native_event_wait && !joystick_open() && display_wait_active()) {
            look_at_display(timeout_ms);
            take_sdl_events();
            continue;
        }
        SDL_Event event;
        if (native_event_wait && !joystick_open()) {
            const int got = SDL_WaitEventTimeout(&event, timeout_ms);
            display_checked_us = wall_us();
            if (got == 1)
                translate(event);
            continue;
        }
        while (room_for_an_event() && SDL_PollEvent(&event) == 1)
            translate(event);
        display_checked_us = wall_us();
        if (pending_count == 0)
            SDL_Delay(static_cast<uint32_t>(std::min(timeout_ms, POLL_PERIOD_MS)));
    }
}

void pump()
{
    const uint64_t wall = wall_us();
    const bool look_due = wall - display_checked_us >= DISPLAY_CHECK_PERIOD_US;
    if (joystick_open() || (look_due && !display_wait_active()))
        pump_sdl(wall);
    else if (look_due)
        look_at_display(0);
    take_sdl_events();
    update_capture();
    deliver_pending();
    if (pause_still_owed()) {
        type_p();
        deliver_pending();
    }
}

void audio(const int16_t* samples, size_t count)
{
    if (!audio_device || count == 0)
        return;
    hold_back();
    const uint32_t queued_bytes = SDL_GetQueuedAudioSize(audio_device);
    if (queued_bytes == 0)
        SDL_QueueAudio(audio_device, audio_silence.data(), AUDIO_PRIMING_SAMPLES * AUDIO_BYTES_PER_SAMPLE);
    if (queued_bytes <= AUDIO_MAX_QUEUE_BYTES) {
        // The device's clock and ours differ a little: the chunk is paced
        // to keep the queue near its middle (pc/window/audio_pace.h).
        const uint32_t queued_samples = queued_bytes == 0 ? AUDIO_PRIMING_SAMPLES : queued_bytes / AUDIO_BYTES_PER_SAMPLE;
        const size_t paced =
            audio_pace_stretch(samples, count, queued_samples, paced_chunk.data(), paced_chunk.size());
        // Chunks that come in a burst (the machine catching up after a stall)
        // would pile up: what does not fit under the limit is dropped.
        const uint32_t room_bytes = AUDIO_MAX_QUEUE_BYTES - std::min(AUDIO_MAX_QUEUE_BYTES, SDL_GetQueuedAudioSize(audio_device));
        const auto bytes = std::min(static_cast<uint32_t>(paced * AUDIO_BYTES_PER_SAMPLE), room_bytes);
        SDL_QueueAudio(audio_device, paced_chunk.data(), bytes);
    }
    if (window_trace_enabled()) {
        const auto queued_us = [](uint64_t bytes) {
            return bytes / AUDIO_BYTES_PER_SAMPLE * US_PER_SECOND / AUDIO_RATE_HZ;
        };
        window_trace_audio(queued_us(queued_bytes), queued_us(SDL_GetQueuedAudioSize(audio_device)));
    }
}

void close()
{
    if (window && settings_path) {
        const bool fullscreen = window_is_fullscreen();
        window_settings_save(settings_path, {fullscreen ? windowed_scale : scale_of_window(), fullscreen});
    }
    settings_path = nullptr;
    window_trace_finish();
    display_wait_close();
    if (audio_device)
        SDL_CloseAudioDevice(audio_device);
    audio_device = 0;
    if (controller)
        SDL_GameControllerClose(controller);
    if (joystick)
        SDL_JoystickClose(joystick);
    controller = nullptr;
    joystick = nullptr;
    joystick_instance = -1;
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    texture = nullptr;
    scaled_w = scaled_h = 0;
    renderer = nullptr;
    window = nullptr;
    SDL_Quit();
}

void open_audio()
{
    audio_pace_reset();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(AUDIO_RATE_HZ);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = AUDIO_DEVICE_SAMPLES;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts our rate and format to the device's.
    audio_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio_device)
        SDL_PauseAudioDevice(audio_device, 0);
}

const Backend SDL_BACKEND_WITH_AUDIO{wait, pump, present, audio, close};
const Backend SDL_BACKEND_SILENT{wait, pump, present, nullptr, close};

bool fail(const char* what)
{
    std::fprintf(stderr, "dorvane: %s: %s\n", what, SDL_GetError());
    close();
    return false;
}

bool open_window(const HostOptions& options)
{
    // The core owns SIGINT and SIGTERM; presentation follows the machine's
    // own retrace, not the monitor's; scaling keeps the pixels square-edged.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // SDL's software renderer, straight into the window's shared-memory
    // image: a 320 x 200 frame that changes a few times a second needs no
    // GPU, and an OpenGL context costs some 70 MB and 100 ms before the first
    // frame (more where the GL itself is software, as on a virtual display).
    // The window's own surface stays in memory too (no hidden GL texture
    // behind it). SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION in the
    // environment still choose otherwise.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return fail("cannot start the video");
    // With no display SDL falls back to drivers that show nothing: the game
    // would run unseen and unreachable. They serve only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    for (const std::string_view invisible : INVISIBLE_DRIVERS) {
        if (driver && driver == invisible && !(asked && asked == invisible)) {
            std::fprintf(stderr, "dorvane: cannot open the window: no display (--headless runs without one)\n");
            close();
            return false;
        }
    }
    // The size is in the desktop's points; on a HiDPI screen the drawable
    // has more pixels, and the frame is scaled to those (update_frame_rect).
    // The command line wins over what the last run remembered.
    WindowSettings remembered{options.window_scale, options.fullscreen};
    const bool remember = options.window_settings_path && window_settings_load(options.window_settings_path, remembered);
    const int scale = std::clamp(options.window_scale_given ? options.window_scale : remembered.scale, 1,
                                 WINDOW_SCALE_MAX);
    windowed_scale = scale;
    uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    windowed_size_given = !(options.fullscreen || remembered.fullscreen);
    if (!windowed_size_given)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, scale * SCALE_UNIT_W,
                              scale * SCALE_UNIT_H, flags);
    if (!window)
        return fail("cannot open the window");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer)
        return fail("cannot draw into the window");
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, FRAME_W, FRAME_H);
    if (!texture)
        return fail("cannot make the frame texture");
    SDL_RendererInfo info{};
    renderer_keeps_picture = SDL_GetRendererInfo(renderer, &info) == 0 && info.name &&
                             std::string_view(info.name) == "software";
    SDL_SetWindowMinimumSize(window, FRAME_W, FRAME_W * ASPECT_H / ASPECT_W);
    SDL_ShowCursor(SDL_DISABLE);
    // Characters come from the keys themselves (keymap.cpp), never from an
    // input method, whose text events would only wake the waits.
    SDL_StopTextInput();
    native_event_wait = driver && std::find(EVENT_WAIT_DRIVERS.begin(), EVENT_WAIT_DRIVERS.end(),
                                            std::string_view(driver)) != EVENT_WAIT_DRIVERS.end();
    display_wait_open(window);
    // A damaged file is left as the player wrote it.
    settings_path = remember ? options.window_settings_path : nullptr;
    return true;
}

void reset_state()
{
    pending_count = 0;
    shown_frame.fill(0);
    shown_dac.fill(0);
    redraw_needed = true;
    counter_frequency = std::max<uint64_t>(SDL_GetPerformanceFrequency(), 1);
    clock_anchored = false;
    display_checked_us = 0;
    sdl_pumped_us = 0;
    window_focused = false;
    mouse_inside = false;
    mouse_captured = false;
    pause_owed = false;
    motion_rest_x = motion_rest_y = 0;
    key_held.fill(false);
    stick_x_permille = stick_y_permille = dpad_x = dpad_y = 0;
}

}  // namespace

SDL_Window* sdl_window()
{
    return window;
}

bool sdl_mouse_captured()
{
    return mouse_captured;
}

uint32_t sdl_audio_queued_ms()
{
    if (!audio_device)
        return 0;
    return SDL_GetQueuedAudioSize(audio_device) / AUDIO_BYTES_PER_SAMPLE * 1000 / AUDIO_RATE_HZ;
}

const Backend* sdl_backend_open(const HostOptions& options)
{
    window_trace_start();
    if (!open_window(options))
        return nullptr;
    reset_state();
    // A controller is a welcome extra: without the subsystem the game runs on.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    open_audio();
    draw();
    return audio_device ? &SDL_BACKEND_WITH_AUDIO : &SDL_BACKEND_SILENT;
}
