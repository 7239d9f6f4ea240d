// The three animations: the sweep that removes a matched pair and the two
// turn-overs of the memory stage. Each frame is drawn with the pointer taken
// off and put back, so that the mouse handler can move it between frames.
#include <cstring>

#include "devices/delay.h"
#include "gfx/pointer.h"
#include "gfx/screen.h"
#include "gfx/stone_parts.h"

namespace {

// The right-hand shadow pieces 0-2 fade one row per frame for their 17 rows.
constexpr int16_t SHADOW_STRIP_ROWS = 17;
constexpr ShadowMask RIGHT_SHADOW_PIECES = 0x0007;
// The turn-over window starts at column 16 (the back) and slides to 32 (the
// face) to reveal, from 0 (the face) to 16 (the back) to hide.
constexpr int16_t BACK_COLUMN = STONE_WIDTH;
constexpr int16_t SECOND_FACE_COLUMN = 2 * STONE_WIDTH;

// One stone of a pair being removed, taken with both stones still in place.
struct Vanishing {
    CellIndex cell = NO_CELL;
    FaceMask face = 0;
    ShadowMask shadow = 0;
    StonePlace place{};
    StoneImage face_image{};   // the tinted face, overwritten row by row
    StoneImage floor_image{};  // the repaired floor
};

Vanishing vanishing_a;
Vanishing vanishing_b;
StoneImage window_image{};

void take(Vanishing& v, CellIndex cell)
{
    const Board& board = *stone_board;
    v.cell = cell;
    v.face = face_mask_at(board, cell);
    v.shadow = shadow_mask_of(board, cell);
    v.place = stone_place(cell);
    tint_stone_image(stone_image(board[cell]), cell_layer(cell), v.face_image);
}

void sweep_frame(Vanishing& v, int16_t k)
{
    if (k >= 1)
        std::memcpy(v.face_image.data() + (k - 1) * STONE_WIDTH, v.floor_image.data() + (k - 1) * STONE_WIDTH,
                    STONE_WIDTH);
    if (k < STONE_HEIGHT)
        std::memset(v.face_image.data() + k * STONE_WIDTH, WIPE_COLOUR, STONE_WIDTH);
}

// Columns 0-15 and 32-47 of the strip: the cell's untinted face.
void fill_strip(TurnStrip& strip, CellIndex cell)
{
    const uint8_t* face = stone_image((*stone_board)[cell]);
    for (int16_t y = 0; y < STONE_HEIGHT; ++y) {
        std::memcpy(strip.data() + y * TURN_STRIP_WIDTH, face + y * STONE_WIDTH, STONE_WIDTH);
        std::memcpy(strip.data() + y * TURN_STRIP_WIDTH + SECOND_FACE_COLUMN, face + y * STONE_WIDTH, STONE_WIDTH);
    }
}

// The 16 x 20 window of the strip from `column`, tinted, on the cell's visible parts.
void draw_window(const TurnStrip& strip, int16_t column, CellIndex cell)
{
    const int layer = cell_layer(cell);
    for (int16_t y = 0; y < STONE_HEIGHT; ++y)
        for (int16_t x = 0; x < STONE_WIDTH; ++x)
            window_image[y * STONE_WIDTH + x] = tint_colour(strip[y * TURN_STRIP_WIDTH + column + x], layer);
    const StonePlace p = stone_place(cell);
    put_face_parts(window_image.data(), STONE_WIDTH, p.origin_x, p.origin_y, face_mask_at(*stone_board, cell));
}

}  // namespace

void remove_pair(CellIndex a, CellIndex b)
{
    if (!stone_cell_usable(a) || !stone_cell_usable(b))
        return;
    const CellIndex stone_b = highest_stone_from(b);
    if (stone_b == NO_CELL)
        return;
    const CellIndex stone_a = highest_stone_from(a);
    if (stone_a == NO_CELL)
        return;

    // Each stone's masks see the other one still on the board; the floors are
    // recomposed with both gone, so that neighbouring holes repair each other.
    take(vanishing_a, stone_a);
    take(vanishing_b, stone_b);
    Board& board = *stone_board;
    board[stone_a] = 0;
    board[stone_b] = 0;
    recompose_floor(board, stone_a, vanishing_a.floor_image);
    recompose_floor(board, stone_b, vanishing_b.floor_image);

    for (int16_t k = 0; k < static_cast<int16_t>(PAIR_REMOVAL_FRAMES); ++k) {
        sweep_frame(vanishing_a, k);
        sweep_frame(vanishing_b, k);
        pointer_hide();
        for (Vanishing* v : {&vanishing_a, &vanishing_b})
            put_face_parts(v->face_image.data(), STONE_WIDTH, v->place.origin_x, v->place.origin_y, v->face);
        if (k < SHADOW_STRIP_ROWS)
            for (Vanishing* v : {&vanishing_a, &vanishing_b})
                restore_shadow_strip_row(v->place.base_x, v->place.base_y, v->shadow, k);
        pointer_show();
        delay_ms(PAIR_REMOVAL_FRAME_MS);
    }

    pointer_hide();
    for (Vanishing* v : {&vanishing_a, &vanishing_b})
        restore_shadow(v->place.base_x, v->place.base_y, static_cast<ShadowMask>(v->shadow & ~RIGHT_SHADOW_PIECES));
    pointer_show();
}

void reveal_stone(CellIndex cell)
{
    if (!stone_cell_usable(cell) || (*stone_board)[cell] == 0)
        return;
    fill_strip(turn_strip_a, cell);
    for (int16_t k = BACK_COLUMN; k <= SECOND_FACE_COLUMN; ++k) {
        pointer_hide();
        draw_window(turn_strip_a, k, cell);
        pointer_show();
        delay_ms(TURN_OVER_FRAME_MS);
    }
}

void hide_pair(CellIndex a, CellIndex b)
{
    const bool show_a = stone_cell_usable(a) && (*stone_board)[a] != 0;
    const bool show_b = stone_cell_usable(b) && (*stone_board)[b] != 0;
    if (!show_a && !show_b)
        return;
    if (show_a)
        fill_strip(turn_strip_a, a);
    if (show_b)
        fill_strip(turn_strip_b, b);
    for (int16_t k = 0; k <= BACK_COLUMN; ++k) {
        pointer_hide();
        if (show_a)
            draw_window(turn_strip_a, k, a);
        if (show_b)
            draw_window(turn_strip_b, k, b);
        pointer_show();
        delay_ms(TURN_OVER_FRAME_MS);
    }
}
