// The window's video: the window itself (4:3, letterboxed, --scale,
// --fullscreen, Alt-Enter), the frame converted through the DAC and scaled
// into it (--scaler: sharp or nearest), only the rows that changed drawn
// again.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "pc/dac_colour.h"
#include "pc/machine.h"
#include "pc/window/display_wait.h"
#include "pc/window/scale_map.h"
#include "pc/window/sdl_backend.h"
#include "pc/window/window.h"
#include "pc/window/window_settings.h"
#include "pc/window/window_trace.h"

namespace {

constexpr const char* WINDOW_TITLE = "DORVANE";
// The title with what the game says beside the picture: "DORVANE - words".
constexpr size_t TITLE_CHARS = 16 + PC_BESIDE_PICTURE_CHARS;
// The window opens at a whole multiple of this 4:3 size (--scale, 3 by default).
constexpr int SCALE_UNIT_W = 320;
constexpr int SCALE_UNIT_H = 240;
constexpr int WINDOW_W = 960;  // until the window tells its own size
constexpr int WINDOW_H = 720;
constexpr int FRAME_PIXELS = FRAME_W * FRAME_H;
constexpr int DAC_BYTES = 256 * 3;
// The frame is shown at the 4:3 of the monitor it was drawn for.
constexpr int ASPECT_W = 4;
constexpr int ASPECT_H = 3;
// SDL's event wait sleeps on the display connection only with these drivers.
constexpr std::array<std::string_view, 4> EVENT_WAIT_DRIVERS{"x11", "wayland", "windows", "cocoa"};
// Room left above a window opened at a remembered scale for the title bar
// the window manager puts on it.
constexpr int TITLE_BAR_ROOM_H = 48;
// Video drivers that show nothing on any screen.
constexpr std::array<std::string_view, 2> INVISIBLE_DRIVERS{"offscreen", "dummy"};


// The frame is scaled here (pc/window/scale_map.h) into a texture of the
// shown rectangle's own size, which the renderer then copies unscaled; only
// the rows that changed since the last present are scaled and copied again.
// SDL's own stretch of the whole frame cost about 2 ms of a core at each
// change (some 20 a second in play, 70 in a fade), and its linear filter
// differs from one renderer to the next; this picture is the same under all
// of them. The software renderer keeps its picture between presents; another
// gets the whole texture each time.
constexpr int MAX_SHOWN_W = 8192;
constexpr int MAX_SHOWN_H = 8192;

struct Video {
    SDL_Window* window = nullptr;
    // Where the window remembers its scale and fullscreen at its close (none:
    // it does not), and the scale it last had as a window, fullscreen or not.
    const char* settings_path = nullptr;
    int windowed_scale = WINDOW_SCALE_DEFAULT;
    // The window's size before it went fullscreen (0: opened fullscreen, it
    // never had one; leaving fullscreen then gives it the remembered scale's).
    int windowed_w = 0;
    int windowed_h = 0;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::array<uint8_t, FRAME_PIXELS> shown_frame{};
    std::array<uint8_t, DAC_BYTES> shown_dac{};
    // The last frame handed over (and shown).
    std::array<uint8_t, FRAME_PIXELS> latest_frame{};
    std::array<uint8_t, DAC_BYTES> latest_dac{};
    bool redraw_needed = true;
    SDL_Rect frame_rect{0, 0, WINDOW_W, WINDOW_H};  // in drawable pixels
    Scaler scaler = Scaler::sharp;
    std::array<ScaleTap, MAX_SHOWN_W> column_taps{};  // the frame columns of each shown column
    std::array<ScaleTap, MAX_SHOWN_H> row_taps{};     // the frame rows of each shown row
    // Two frame rows scaled across, for the shown rows that blend them.
    std::array<std::array<uint32_t, MAX_SHOWN_W>, 2> across{};
    std::array<int, 2> across_row{-1, -1};
    int scaled_w = 0;  // the texture's size
    int scaled_h = 0;
    bool renderer_keeps_picture = false;
    bool native_event_wait = false;     // the video driver is one of EVENT_WAIT_DRIVERS
    uint64_t title_back_wall_us = 0;    // the title says something until then (0: its name)
    uint32_t beside_picture_shown = 0;  // machine_beside_picture_changes() when the title was set
};
Video video;

// The largest 4:3 rectangle in the drawable area, centred; the rest stays black.
void update_frame_rect()
{
    int out_w = WINDOW_W, out_h = WINDOW_H;
    if (SDL_GetRendererOutputSize(video.renderer, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0)
        return;
    int w = out_w, h = out_w * ASPECT_H / ASPECT_W;
    if (h > out_h) {
        h = out_h;
        w = out_h * ASPECT_W / ASPECT_H;
    }
    video.frame_rect = {(out_w - w) / 2, (out_h - h) / 2, std::max(w, 1), std::max(h, 1)};
}

// Makes the texture the size of the shown rectangle (at most MAX_SHOWN_W wide).
bool fit_texture()
{
    const int w = std::min(video.frame_rect.w, MAX_SHOWN_W);
    const int h = std::min(video.frame_rect.h, MAX_SHOWN_H);
    if (video.texture && w == video.scaled_w && h == video.scaled_h)
        return true;
    if (video.texture)
        SDL_DestroyTexture(video.texture);
    video.scaled_w = video.scaled_h = 0;
    video.texture = SDL_CreateTexture(video.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!video.texture)
        return false;
    // Every pixel is opaque: a plain copy, not the blend an alpha format gets.
    SDL_SetTextureBlendMode(video.texture, SDL_BLENDMODE_NONE);
    video.scaled_w = w;
    video.scaled_h = h;
    scale_axis(video.scaler, FRAME_W, w, video.column_taps.data());
    scale_axis(video.scaler, FRAME_H, h, video.row_taps.data());
    return true;
}

// Each of a pair's 8-bit channels weighted, the pair's blue and red at once
// (bits 0-7 and 16-23), then green.
uint32_t blend(uint32_t first, uint32_t second, uint32_t weight)
{
    const uint32_t keep = SCALE_WEIGHT_ONE - weight;
    const uint32_t red_blue = ((first & 0xFF00FFu) * keep + (second & 0xFF00FFu) * weight + 0x800080u) >> 8;
    const uint32_t green = ((first & 0xFF00u) * keep + (second & 0xFF00u) * weight + 0x8000u) >> 8;
    return 0xFF000000u | (red_blue & 0xFF00FFu) | (green & 0xFF00u);
}

// Frame row `row` scaled across the texture's width (kept for the next
// shown row, which mostly needs the same frame rows).
const uint32_t* scaled_across(int row, const std::array<uint32_t, 256>& colours)
{
    for (size_t slot = 0; slot < 2; ++slot)
        if (video.across_row[slot] == row)
            return video.across[slot].data();
    // The slot whose row lies further from this one (rows come in order).
    const size_t slot = std::abs(video.across_row[0] - row) > std::abs(video.across_row[1] - row) ? 0 : 1;
    uint32_t* out = video.across[slot].data();
    const uint8_t* source = video.shown_frame.data() + row * FRAME_W;
    for (int x = 0; x < video.scaled_w; ++x) {
        const ScaleTap& tap = video.column_taps[static_cast<size_t>(x)];
        const uint32_t first = colours[source[tap.first]];
        out[x] = tap.weight == 0 ? first : blend(first, colours[source[tap.second]], tap.weight);
    }
    video.across_row[slot] = row;
    return out;
}

// Shows frame rows first_row..last_row anew (all of them after a change of
// the DAC, the window or its size).
void draw(int first_row = 0, int last_row = FRAME_H - 1)
{
    update_frame_rect();
    const SDL_Rect& rect = video.frame_rect;
    bool whole =
        video.redraw_needed || !video.renderer_keeps_picture || video.scaled_w != rect.w || video.scaled_h != rect.h;
    if (video.scaled_w != std::min(rect.w, MAX_SHOWN_W) || video.scaled_h != std::min(rect.h, MAX_SHOWN_H)) {
        if (!fit_texture())
            return;
        first_row = 0;
        last_row = FRAME_H - 1;
        whole = true;
    }
    std::array<uint32_t, 256> colours;
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t r = dac_widen_6_to_8(video.shown_dac[i * 3]);
        const uint32_t g = dac_widen_6_to_8(video.shown_dac[i * 3 + 1]);
        const uint32_t b = dac_widen_6_to_8(video.shown_dac[i * 3 + 2]);
        colours[i] = 0xFF000000u | r << 16 | g << 8 | b;  // ARGB8888
    }
    // The shown rows [j0, j1) are exactly those made of frame rows among
    // first_row..last_row (the taps run in order).
    const int scaled_w = video.scaled_w, scaled_h = video.scaled_h;
    const ScaleTap* taps = video.row_taps.data();
    int j0 = 0;
    while (j0 < scaled_h && taps[j0].second < first_row)
        ++j0;
    int j1 = j0;
    while (j1 < scaled_h && taps[j1].first <= last_row)
        ++j1;
    const SDL_Rect band{0, j0, scaled_w, j1 - j0};
    void* pixels = nullptr;
    int pitch = 0;
    video.across_row = {-1, -1};  // the frame or the palette may have changed
    if (band.h > 0 && SDL_LockTexture(video.texture, &band, &pixels, &pitch) == 0) {
        for (int j = j0; j < j1; ++j) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + (j - j0) * pitch);
            const ScaleTap& tap = taps[j];
            if (j > j0 && tap.first == taps[j - 1].first && tap.second == taps[j - 1].second &&
                tap.weight == taps[j - 1].weight) {
                std::memcpy(row, static_cast<uint8_t*>(pixels) + (j - j0 - 1) * pitch,
                            static_cast<size_t>(scaled_w) * sizeof(uint32_t));
                continue;
            }
            const uint32_t* first = scaled_across(tap.first, colours);
            if (tap.weight == 0) {
                std::memcpy(row, first, static_cast<size_t>(scaled_w) * sizeof(uint32_t));
                continue;
            }
            const uint32_t* second = scaled_across(tap.second, colours);
            for (int x = 0; x < scaled_w; ++x)
                row[x] = blend(first[x], second[x], tap.weight);
        }
        SDL_UnlockTexture(video.texture);
    }
    if (whole) {
        SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 255);
        SDL_RenderClear(video.renderer);
        SDL_RenderCopy(video.renderer, video.texture, nullptr, &rect);
    } else {
        const SDL_Rect shown{rect.x, rect.y + j0, scaled_w, j1 - j0};
        SDL_RenderCopy(video.renderer, video.texture, &band, &shown);
    }
    SDL_RenderPresent(video.renderer);
    video.redraw_needed = false;
    window_trace_first_present();
}

bool window_is_fullscreen()
{
    return (SDL_GetWindowFlags(video.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// The whole scale nearest to the window's size (it may have been dragged to
// any size): what the next run opens at.
int scale_of_window()
{
    int w = 0, h = 0;
    SDL_GetWindowSize(video.window, &w, &h);
    const int fit = std::min((2 * w + SCALE_UNIT_W) / (2 * SCALE_UNIT_W), (2 * h + SCALE_UNIT_H) / (2 * SCALE_UNIT_H));
    return std::clamp(fit, 1, WINDOW_SCALE_MAX);
}

// A retrace's frame is on the window (or was already), this long after its wall moment.
void trace_lateness(uint64_t due_wall_us)
{
    if (window_trace_enabled())
        window_trace_retrace(static_cast<int64_t>(window_wall_us()) - static_cast<int64_t>(due_wall_us));
}

// The largest scale whose window (with its title bar) fits the desktop's
// usable area: a scale remembered from a bigger monitor opens no window
// larger than this screen.
int largest_fitting_scale()
{
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        return WINDOW_SCALE_MAX;
    const int fit = std::min(usable.w / SCALE_UNIT_W, (usable.h - TITLE_BAR_ROOM_H) / SCALE_UNIT_H);
    return std::clamp(fit, 1, WINDOW_SCALE_MAX);
}

// The title at rest: the name, and what the game says beside the picture.
void show_resting_title()
{
    const char* words = machine_beside_picture();
    std::array<char, TITLE_CHARS> title{};
    if (*words)
        std::snprintf(title.data(), title.size(), "%s - %s", WINDOW_TITLE, words);
    else
        std::snprintf(title.data(), title.size(), "%s", WINDOW_TITLE);
    SDL_SetWindowTitle(video.window, title.data());
}

// The title follows what the game says beside the picture (at a retrace:
// a change waits at most one frame); a message of the window's own keeps
// the title until its time is up.
void follow_beside_picture()
{
    if (machine_beside_picture_changes() == video.beside_picture_shown)
        return;
    video.beside_picture_shown = machine_beside_picture_changes();
    if (video.title_back_wall_us == 0)
        show_resting_title();
}

bool fail(const char* what)
{
    std::fprintf(stderr, "dorvane: %s: %s\n", what, SDL_GetError());
    return false;
}

}  // namespace

void window_present(const uint8_t* frame, const uint8_t* dac_rgb6)
{
    if (window_closing() || window_race_holds_frame(frame, dac_rgb6))
        return;
    follow_beside_picture();
    // An unchanged picture is not sent again: a waiting menu then costs a
    // comparison of the palette per retrace instead of an upload and a
    // present. The frame itself is compared only when the game may have
    // drawn since the last retrace (pc/machine.h), and with the last one
    // handed over.
    const bool same_dac = std::memcmp(dac_rgb6, video.latest_dac.data(), DAC_BYTES) == 0;
    const bool same =
        (!vga_frame_may_have_changed() || std::memcmp(frame, video.latest_frame.data(), FRAME_PIXELS) == 0) && same_dac;
    const uint64_t due_us = window_wall_moment_now_us();
    if (same) {
        if (video.redraw_needed)
            draw();
        trace_lateness(due_us);
        return;
    }
    std::memcpy(video.latest_frame.data(), frame, FRAME_PIXELS);
    std::memcpy(video.latest_dac.data(), dac_rgb6, DAC_BYTES);
    // A frame drawn ahead of its moment (code that polls in a loop runs the
    // machine ahead) waits for it here.
    window_hold_back();
    window_show_frame(frame, dac_rgb6, due_us);
}

void window_show_frame(const uint8_t* frame, const uint8_t* dac_rgb6, uint64_t due_wall_us)
{
    // The rows that changed, from the first to the last; all after a DAC change.
    const bool same_dac = std::memcmp(dac_rgb6, video.shown_dac.data(), DAC_BYTES) == 0;
    int first_row = 0;
    int last_row = FRAME_H - 1;
    if (same_dac && !video.redraw_needed) {
        const auto row_same = [&](int y) {
            return std::memcmp(frame + y * FRAME_W, video.shown_frame.data() + y * FRAME_W, FRAME_W) == 0;
        };
        while (first_row < last_row && row_same(first_row))
            ++first_row;
        while (last_row > first_row && row_same(last_row))
            --last_row;
    }
    std::memcpy(video.shown_frame.data(), frame, FRAME_PIXELS);
    std::memcpy(video.shown_dac.data(), dac_rgb6, DAC_BYTES);
    draw(first_row, last_row);
    trace_lateness(due_wall_us);
}

void window_redraw_later()
{
    video.redraw_needed = true;
}

void window_redraw_if_owed()
{
    if (video.redraw_needed && video.texture)
        draw();
}

// The window's own flag says where it is: the window manager may have
// changed it behind our back.
// Leaving fullscreen, the window gets back the size it had (or, opened
// fullscreen, the remembered scale's): without a window manager nothing
// else gives it back, and a window the size of the desktop at the old
// window's place would show only part of the picture.
void window_toggle_fullscreen()
{
    const bool fullscreen = window_is_fullscreen();
    if (!fullscreen) {
        video.windowed_scale = scale_of_window();
        SDL_GetWindowSize(video.window, &video.windowed_w, &video.windowed_h);
    }
    SDL_SetWindowFullscreen(video.window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (fullscreen) {
        if (video.windowed_w <= 0 || video.windowed_h <= 0) {
            video.windowed_w = video.windowed_scale * SCALE_UNIT_W;
            video.windowed_h = video.windowed_scale * SCALE_UNIT_H;
        }
        SDL_SetWindowSize(video.window, video.windowed_w, video.windowed_h);
    }
    video.redraw_needed = true;
}

bool window_video_scale(int& window_w, int& window_h, int& out_w, int& out_h, SDL_Rect& frame_rect)
{
    window_w = out_w = WINDOW_W;
    window_h = out_h = WINDOW_H;
    SDL_GetWindowSize(video.window, &window_w, &window_h);
    if (SDL_GetRendererOutputSize(video.renderer, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0)
        return false;
    update_frame_rect();  // (a resize not drawn yet already counts)
    frame_rect = video.frame_rect;
    return true;
}

bool window_native_event_wait()
{
    return video.native_event_wait;
}

void window_video_say(const char* text, uint64_t until_wall_us)
{
    if (!video.window)
        return;
    std::array<char, 4200> title{};
    std::snprintf(title.data(), title.size(), "%s - %s", WINDOW_TITLE, text);
    SDL_SetWindowTitle(video.window, title.data());
    video.title_back_wall_us = std::max<uint64_t>(until_wall_us, 1);
}

void window_video_title_due(uint64_t wall_us)
{
    if (video.title_back_wall_us == 0 || wall_us < video.title_back_wall_us || !video.window)
        return;
    video.title_back_wall_us = 0;
    show_resting_title();
}

void window_video_hide()
{
    if (video.window)
        SDL_HideWindow(video.window);
}

void window_video_close()
{
    if (video.window && video.settings_path) {
        const bool fullscreen = window_is_fullscreen();
        window_settings_save(video.settings_path, {fullscreen ? video.windowed_scale : scale_of_window(), fullscreen});
    }
    video.settings_path = nullptr;
    display_wait_close();
    if (video.texture)
        SDL_DestroyTexture(video.texture);
    if (video.renderer)
        SDL_DestroyRenderer(video.renderer);
    if (video.window)
        SDL_DestroyWindow(video.window);
    video.texture = nullptr;
    video.scaled_w = video.scaled_h = 0;
    video.renderer = nullptr;
    video.window = nullptr;
}

bool window_video_open(const HostOptions& options)
{
    video = Video{};
    video.scaler = options.scaler;
    // The core owns SIGINT and SIGTERM; presentation follows the machine's
    // own retrace, not the monitor's; SDL copies the picture scaled here
    // unscaled, and would scale anything else nearest-neighbour.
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
            return false;
        }
    }
    // The size is in the desktop's points; on a HiDPI screen the drawable
    // has more pixels, and the frame is scaled to those (update_frame_rect).
    // The command line wins over what the last run remembered; what was
    // remembered (or the default) is fitted to this display.
    WindowSettings remembered{options.window_scale, options.fullscreen};
    const bool remember =
        options.window_settings_path && window_settings_load(options.window_settings_path, remembered);
    const int scale = options.window_scale_given ? std::clamp(options.window_scale, 1, WINDOW_SCALE_MAX)
                                                 : std::clamp(remembered.scale, 1, largest_fitting_scale());
    video.windowed_scale = scale;
    uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen || remembered.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    video.window = SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, scale * SCALE_UNIT_W,
                                    scale * SCALE_UNIT_H, flags);
    if (!video.window)
        return fail("cannot open the window");
    video.renderer = SDL_CreateRenderer(video.window, -1, SDL_RENDERER_ACCELERATED);
    if (!video.renderer)
        video.renderer = SDL_CreateRenderer(video.window, -1, SDL_RENDERER_SOFTWARE);
    if (!video.renderer)
        return fail("cannot draw into the window");
    video.texture =
        SDL_CreateTexture(video.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, FRAME_W, FRAME_H);
    if (!video.texture)
        return fail("cannot make the frame texture");
    SDL_RendererInfo info{};
    video.renderer_keeps_picture =
        SDL_GetRendererInfo(video.renderer, &info) == 0 && info.name && std::string_view(info.name) == "software";
    SDL_SetWindowMinimumSize(video.window, FRAME_W, FRAME_W * ASPECT_H / ASPECT_W);
    SDL_ShowCursor(SDL_DISABLE);
    // Characters come from the keys themselves (keymap.cpp), never from an
    // input method, whose text events would only wake the waits.
    SDL_StopTextInput();
    video.native_event_wait = driver &&
        std::find(EVENT_WAIT_DRIVERS.begin(), EVENT_WAIT_DRIVERS.end(), std::string_view(driver)) !=
            EVENT_WAIT_DRIVERS.end();
    display_wait_open(video.window);
    // A damaged file is left as the player wrote it.
    video.settings_path = remember ? options.window_settings_path : nullptr;
    return true;
}

void window_video_first_draw()
{
    draw();
}

SDL_Window* sdl_window()
{
    return video.window;
}
