#include "art_previews.h"

#include <array>
#include <cstdio>
#include <map>

#include "art_assets.h"
#include "art_canvas.h"
#include "flow/level_labels.h"
#include "flow/message_screens.h"
#include "flow/play_stage.h"
#include "font_block.h"
#include "gfx/font_block.h"
#include "scores/highscore_screens.h"
#include "sprite_text.h"

namespace {

// The layer tint: colours up to 55 move up by (2 - layer) × 8.
constexpr uint8_t TINT_LIMIT = 55;
// With this step the highest tinted colour is 55 + 16 = 71 on layer 0, so colours from 72 up are
// neither changed by the tint nor produced by it.
constexpr int TINT_STEP = 8;

// The play screen's number fields (first digit, digit step 8).
constexpr int DIGIT_STEP = 8;
constexpr int TIME_X = 265, TIME_Y = 6, SCORE_X = 1, SCORE_Y = 193, BEST_X = 281, BEST_Y = 193;
constexpr int BOARD_X = 32, BOARD_Y = 36, CELL_W = 16, CELL_H = 20;

// Reads a little-endian word: bytes 34 12 give 0x1234. Past the end it returns 0, which callers
// take as a missing glyph or as sixteen transparent pixels.
uint16_t block_word(const std::vector<uint8_t>& block, uint32_t at)
{
    return at + 1 < block.size() ? static_cast<uint16_t>(block[at] | block[at + 1] << 8) : 0;
}

void set_pixel(std::vector<uint8_t>& screen, int x, int y, uint8_t c)
{
    if (x >= 0 && y >= 0 && x < SCREEN_W && y < SCREEN_H)
        screen[static_cast<size_t>(y) * SCREEN_W + x] = c;
}

void draw_initial(std::vector<uint8_t>& screen, const std::vector<uint8_t>& fonts, int x, int y, char ch)
{
    // The position in INITIAL_LETTERS is also the sprite number, so the letter at index 2 starts 2
    // × INITIAL_BYTES after INITIALS_OFFSET. A character that is not in the list, or the
    // terminator of an empty text, draws nothing.
    const size_t k = INITIAL_LETTERS.find(ch);
    if (ch && k != std::string_view::npos)
        draw_block_sprite(screen, fonts, INITIALS_OFFSET + static_cast<uint32_t>(k) * INITIAL_BYTES, x, y);
}

// draw_text, then the initial of its first letter (as the headlines do).
void draw_headline(std::vector<uint8_t>& screen, const std::vector<uint8_t>& fonts, int x, int y, const char* text)
{
    draw_font_text(screen, fonts, MENU_FONT_OFFSET, x, y, text);
    draw_initial(screen, fonts, x, y, text[0]);
}

// Digits sit on a fixed 8-pixel grid, whatever the widths of their glyphs. With x = 265 they land
// at 265, 273 and 281; to get there the calls pass 264, 272 and 280.
void draw_number_field(std::vector<uint8_t>& screen, const std::vector<uint8_t>& fonts, int x, int y,
                       const char* digits)
{
    for (int i = 0; digits[i]; ++i) {
        const char one[] = {digits[i], 0};
        // draw_play_char draws at the place itself; draw_text moves one on first.
        draw_font_text(screen, fonts, PLAY_FONT_OFFSET, x + DIGIT_STEP * i - 1, y, one);
    }
}

// A heap of stones as a stage builds them: the bottom layer nearly full, a
// block of the middle layer and a smaller one on top, each stone in its
// layer tint with its shadow on the floor (the shade table of the palette).
std::vector<uint8_t> board_with_stones(const ArtSources& s, bool face_down)
{
    std::vector<uint8_t> screen = s.board;
    std::array<uint8_t, 288> board{};
    uint32_t seed = 12345;
    auto next = [&]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int layer = 0; layer < 3; ++layer)
        for (int row = 0; row < 6; ++row)
            for (int col = 0; col < 16; ++col) {
                const bool place = layer == 0 ? (col > 0 && col < 15) || (row > 0 && row < 5)
                    : layer == 1              ? col >= 3 && col <= 12 && row >= 1 && row <= 4
                                              : col >= 5 && col <= 10 && row >= 2 && row <= 3 && col != 7;
                if (place)
                    board[layer * 96 + row * 16 + col] = static_cast<uint8_t>(FIRST_BOARD_CODE + next() % BOARD_KINDS);
            }
    auto is_floor = [](uint8_t c) { return c >= 1 && c <= 31; };
    std::vector<bool> shaded(screen.size(), false);
    for (int cell = 0; cell < 288; ++cell) {
        if (!board[cell])
            continue;
        const int layer = cell / 96, row = cell % 96 / 16, col = cell % 16;
        const int x0 = BOARD_X + col * CELL_W - layer, y0 = BOARD_Y + row * CELL_H - layer;
        const std::vector<uint8_t> img = tinted_stone(s.stones, face_down ? 0 : board[cell], layer);
        for (int y = 0; y < STONE_H; ++y)
            for (int x = 0; x < STONE_W; ++x)
                set_pixel(screen, x0 + x, y0 + y, img[y * STONE_W + x]);
    }
    for (int cell = 0; cell < 288; ++cell) {
        if (!board[cell])
            continue;
        const int layer = cell / 96, pos = cell % 96;
        bool supported = false;
        for (int below = 0; below < layer; ++below)
            supported |= board[below * 96 + pos] != 0;
        if (supported)
            continue;
        const int x0 = BOARD_X + pos % 16 * CELL_W, y0 = BOARD_Y + pos / 16 * CELL_H;
        const int width = layer + 1;
        for (int y = y0 + 1; y <= y0 + 20; ++y)
            for (int x = x0 + 1; x <= x0 + 16; ++x) {
                const bool in_shadow = x > x0 + 16 - width || y > y0 + 20 - width;
                const size_t i = static_cast<size_t>(y) * SCREEN_W + x;
                if (in_shadow && !shaded[i] && is_floor(screen[i])) {
                    screen[i] = s.palette[SHADE_TABLE_OFFSET + screen[i]];
                    shaded[i] = true;
                }
            }
    }
    return screen;
}

// A picture as build_picture paints it, with its hint.
struct PaintedPicture {
    std::vector<uint8_t> pixels;
    PictureHint hint;
};

// Every picture build_picture paints, by name.
bool paint_pictures(const std::string& art, std::map<std::string, PaintedPicture>& pictures, std::string& error)
{
    for (const std::string& name : painted_picture_names())
        if (!build_picture(name, art, pictures[name].pixels, error, &pictures[name].hint))
            return false;
    return true;
}

}  // namespace

std::vector<uint8_t> tinted_stone(const std::vector<uint8_t>& stones, int code, int layer)
{
    const size_t at = code == 0 ? BACK_IMAGE_OFFSET : static_cast<size_t>(code - 1) * STONE_BYTES;
    std::vector<uint8_t> img(stones.begin() + static_cast<long>(at),
                             stones.begin() + static_cast<long>(at) + STONE_BYTES);
    for (uint8_t& c : img)
        if (c <= TINT_LIMIT)
            c = static_cast<uint8_t>(c + (2 - layer) * TINT_STEP);
    return img;
}

// A sprite is three words (origin, height, width) followed by control words mixed with pixel
// bytes. Control bits are used lowest first, one per pixel in row order: 1 takes the next byte as
// a colour, 0 leaves the screen as it is. Control 0x0005 paints pixels 0 and 2 from the bytes at +
// 8 and at + 9, and the next control word is at at + 10.
int draw_block_sprite(std::vector<uint8_t>& screen, const std::vector<uint8_t>& block, uint32_t at, int x, int y)
{
    const int16_t origin = static_cast<int16_t>(block_word(block, at));
    const int h = block_word(block, at + 2), w = block_word(block, at + 4);
    // The origin is a signed linear screen offset, split here into rows and columns. Rounding down
    // for negatives keeps ox within 0..319: -958 gives oy = -3 and ox = 2, where plain division
    // would give -2 and -318.
    const int oy = origin >= 0 ? origin / SCREEN_W : -((-origin + SCREEN_W - 1) / SCREEN_W);
    const int ox = origin - oy * SCREEN_W;
    uint32_t p = at + 6;
    uint16_t control = block_word(block, p);
    p += 2;
    int bits = 16;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            if (control & 1u) {
                if (p < block.size())
                    set_pixel(screen, x + ox + i, y + oy + j, block[p]);
                // The position advances even when the byte is beyond the block, so a cut-off
                // sprite ends in undrawn pixels and the loops still finish.
                ++p;
            }
            control = static_cast<uint16_t>(control >> 1);
            if (--bits == 0) {
                // The next control word follows the pixel bytes of the previous sixteen pixels, so
                // it can be located only after those are consumed. A sprite whose pixel count
                // divides by 16 reads one word more than it needs, without effect on the picture.
                control = block_word(block, p);
                p += 2;
                bits = 16;
            }
        }
    return w;
}

void draw_font_text(std::vector<uint8_t>& screen, const std::vector<uint8_t>& block, uint32_t font, int x, int y,
                    const char* text)
{
    for (const char* t = text; *t; ++t) {
        // The unsigned cast keeps characters above 127 from turning into negative table indices.
        const uint8_t ch = static_cast<uint8_t>(*t);
        if (ch == ' ')
            x += 3;
        x += 1;
        // The font starts with a table of words indexed by character, holding glyph offsets
        // relative to the font itself; 0 means no glyph. Such a character still moves x by one,
        // and a space by three more. There is no wrapping at the right edge.
        const uint16_t glyph = block_word(block, font + 2u * ch);
        if (glyph)
            x += draw_block_sprite(screen, block, font + glyph, x, y);
    }
}

bool load_art_sources(const std::string& data_dir, ArtSources& s, std::string& error)
{
    const std::string art = data_dir + "/art";
    if (!load_palette_source(data_dir + "/palette/palette.txt", s.palette, error))
        return false;
    if (!compile_font_block(data_dir + "/fonts/menu_font.txt", data_dir + "/fonts/play_font.txt",
                            data_dir + "/fonts/initials.txt", s.fonts)) {
        error = "the fonts do not compile";
        return false;
    }
    std::vector<TextSprite> sprites;
    if (!load_text_sprites(data_dir + "/sprites/pointer_and_dots.txt", sprites, error))
        return false;
    for (const TextSprite& t : sprites)
        if (t.name == "pointer") {
            s.pointer_w = t.width;
            s.pointer_h = t.height;
            s.pointer = t.pixels;
        }
    s.menu_words.clear();
    for (const char* word : {"Game", "beginners", "Training", "m", "n", "a", "e"}) {
        s.menu_words.emplace_back();
        if (!menu_lettering(art, word, s.menu_words.back(), error))
            return false;
    }
    return build_stone_set(art, s.stones, error) && build_board_background(art, s.board, error);
}

bool build_screen_previews(const std::string& data_dir, const ArtSources& s, std::vector<ScreenPreview>& screens,
                           std::string& error)
{
    const std::string art = data_dir + "/art";
    const std::vector<uint8_t>& f = s.fonts;
    screens.clear();
    auto add = [&](const char* name, const std::vector<uint8_t>& ground) -> std::vector<uint8_t>& {
        screens.push_back({name, ground, ground, {}, {}});
        return screens.back().shown;
    };
    std::map<std::string, PaintedPicture> pictures;
    if (!paint_pictures(art, pictures, error))
        return false;
    const std::vector<uint8_t>& title = pictures.at("title").pixels;
    const std::vector<uint8_t>& menu = pictures.at("menu").pixels;
    const std::vector<uint8_t>& instructions = pictures.at("instructions").pixels;
    const std::vector<uint8_t>& highscore = pictures.at("highscore").pixels;
    const std::vector<uint8_t>& pause = pictures.at("pause").pixels;
    const std::vector<uint8_t>& game_over = pictures.at(GAME_OVER_PICTURE_NAME).pixels;
    const std::vector<uint8_t>& scroll = pictures.at("scroll").pixels;
    const PictureHint& title_hint = pictures.at("title").hint;
    const PictureHint& pause_hint = pictures.at("pause").hint;
    const PictureHint& game_over_hint = pictures.at(GAME_OVER_PICTURE_NAME).hint;
    auto add_hinted = [&](const char* name, const std::vector<uint8_t>& ground, const PictureHint& hint) {
        add(name, ground);
        screens.back().hint_ground = hint.ground;
        screens.back().hint_fill = hint.fill;
    };
    add_hinted("title", title, title_hint);
    add("menu", menu);
    for (int page = 0; page < 2; ++page) {
        std::vector<uint8_t>& shown = add(page == 0 ? "instructions" : "instructions_page2", instructions);
        const int lines = page == 0 ? INSTRUCTIONS_PAGE1_LINES : INSTRUCTIONS_PAGE2_LINES;
        for (int line = 0; line < lines; ++line)
            draw_font_text(shown, f, MENU_FONT_OFFSET, INSTRUCTIONS_X, INSTRUCTIONS_Y + INSTRUCTIONS_LINE_STEP * line,
                           (page == 0 ? INSTRUCTIONS_PAGE1 : INSTRUCTIONS_PAGE2)[line]);
    }
    {
        std::vector<uint8_t>& shown = add("highscores", highscore);
        // Sample rows: the widest name, a few usual ones and the table's ranks.
        static const char* const names[] = {"WWWWWWWWWWWWWWW", "ANN-MARIE", "...............", "BOB-1", "ANONYMOUS"};
        static const char* const ranks[] = {"WIZARD", "MASTER",  "MASTER",  "CLEVER",   "CLEVER",
                                            "GOOD",   "AVERAGE", "HOPEFUL", "BEGINNER", "STUPID"};
        for (int row = 0; row < 10; ++row) {
            const int y = HIGHSCORE_TOP_Y + HIGHSCORE_LINE_STEP * row;
            const int32_t score = 40000 - 4000 * row;
            char digits[8];
            std::snprintf(digits, sizeof digits, "%05d", static_cast<int>(score));
            draw_font_text(shown, f, MENU_FONT_OFFSET, HIGHSCORE_NAME_X, y, names[row < 4 ? row : 4]);
            draw_font_text(shown, f, MENU_FONT_OFFSET, HIGHSCORE_SCORE_X, y, digits);
            draw_font_text(shown, f, MENU_FONT_OFFSET, HIGHSCORE_RANK_X, y, ranks[row]);
        }
        draw_font_text(shown, f, MENU_FONT_OFFSET, SAVE_HINT_X, SAVE_HINT_Y, SAVE_HINT_TEXT);
        draw_font_text(shown, f, MENU_FONT_OFFSET, CONTINUE_HINT_X, CONTINUE_HINT_Y, CONTINUE_HINT_TEXT);
    }
    for (int face_down = 0; face_down < 2; ++face_down) {
        std::vector<uint8_t>& shown = add(face_down ? "memory" : "play", s.board);
        shown = board_with_stones(s, face_down != 0);
        draw_number_field(shown, f, TIME_X, TIME_Y, face_down ? "060" : "187");
        draw_number_field(shown, f, SCORE_X, SCORE_Y, "01684");
        draw_number_field(shown, f, BEST_X, BEST_Y, "09870");
        draw_font_text(shown, f, PLAY_FONT_OFFSET, face_down ? MESSAGE_X : POINTS_MESSAGE_X, MESSAGE_Y,
                       face_down ? NO_WAY_TEXT : FAST_PAIR_TEXT);
    }
    add_hinted("pause", pause, pause_hint);
    {
        std::vector<uint8_t>& shown = add("out_of_time", scroll);
        const int x = 70 + OUT_OF_TIME_INITIAL_DX;
        draw_block_sprite(shown, f, BIG_INITIAL_OFFSET, x, RESULT_BIG_INITIAL_Y);
        draw_font_text(shown, f, MENU_FONT_OFFSET, x + RESULT_HEADLINE_DX, RESULT_HEADLINE_Y, OUT_OF_TIME_HEADLINE);
        for (int line = 0; line < RESULT_LABEL_LINES; ++line)
            draw_headline(shown, f, RESULT_LABEL_X, RESULT_LABEL_Y + RESULT_LINE_STEP * line, OUT_OF_TIME_LABELS[line]);
        const char* values[] = {": 01234", ": 62", ":BEGINNER"};
        for (int line = 0; line < 3; ++line)
            draw_font_text(shown, f, MENU_FONT_OFFSET, RESULT_VALUE_X, RESULT_LABEL_Y + RESULT_LINE_STEP * line,
                           values[line]);
    }
    {
        std::vector<uint8_t>& shown = add("stage_completed", scroll);
        draw_block_sprite(shown, f, BIG_INITIAL_OFFSET, 70, RESULT_BIG_INITIAL_Y);
        draw_font_text(shown, f, MENU_FONT_OFFSET, 70 + RESULT_HEADLINE_DX, RESULT_HEADLINE_Y,
                       STAGE_COMPLETED_HEADLINE);
        const char* values[] = {": 01234", ": 045", TIMES_TEN_TEXT, ": 01684", ": 3", ":BEGINNER"};
        for (int line = 0; line < RESULT_LABEL_LINES; ++line) {
            const int y = RESULT_LABEL_Y + RESULT_LINE_STEP * line;
            draw_headline(shown, f, RESULT_LABEL_X, y, STAGE_COMPLETED_LABELS[line]);
            draw_font_text(shown, f, MENU_FONT_OFFSET, RESULT_VALUE_X, y, values[line]);
        }
    }
    {
        std::vector<uint8_t>& shown = add("password", scroll);
        char line0[MESSAGE_BUFFER_BYTES], line4[MESSAGE_BUFFER_BYTES];
        std::snprintf(line0, sizeof line0, "%s %d", PASSWORD_LEVEL_TEXT, 5);
        std::snprintf(line4, sizeof line4, "%s %s", PASSWORD_WORD_TEXT, level_words[1]);
        const char* lines[PASSWORD_LINES] = {line0, PASSWORD_MIDDLE_LINES[0], PASSWORD_MIDDLE_LINES[1],
                                             PASSWORD_MIDDLE_LINES[2], line4};
        for (int line = 0; line < PASSWORD_LINES; ++line)
            draw_headline(shown, f, PASSWORD_X, PASSWORD_Y + RESULT_LINE_STEP * line, lines[line]);
    }
    add_hinted("game_over", game_over, game_over_hint);
    return true;
}
