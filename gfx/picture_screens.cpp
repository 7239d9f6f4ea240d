// The screens shown from the stored pictures. Those with a fade-in make the
// picture visible themselves; the others leave the palette black for their
// callers, who draw texts on the picture first.
#include "data/assets.h"
#include "gfx/picture.h"
#include "gfx/screen.h"
#include "gfx/sprite.h"
#include "pc/pc.h"

void show_title_picture()
{
    show_picture(asset_span(TITLE_PICTURE));
    fade_in();
}

void show_menu_picture()
{
    show_picture(asset_span(MENU_PICTURE));
    fade_in();
}

void show_scroll_picture()
{
    show_picture(asset_span(SCROLL_PICTURE));
}

void show_highscore_picture()
{
    show_picture(asset_span(HIGHSCORE_PICTURE));
}

void show_pause_picture()
{
    show_picture(asset_span(PAUSE_PICTURE));
    fade_in();
}

// The overlay replaces the plaque's second word; it lies behind the pause
// picture's stream, so the decode that shows the picture also finds it.
void show_game_over_picture()
{
    const std::span<const uint8_t> blob = asset_span(PAUSE_PICTURE);
    const PictureDecodeResult r = show_picture(blob);
    PictureOverlay overlay{};
    if (r.status == PictureStatus::ok && picture_overlay(blob, r.stream_bytes, overlay))
        put_block(overlay.x, overlay.y, overlay.block);
    fade_in();
}

void show_instructions_picture()
{
    show_picture(asset_span(INSTRUCTIONS_PICTURE));
}
