// Every full screen of the game as a player sees it, built from the art
// sources: the pictures with the game's own texts at their places in the
// game's fonts, and the play screen with stones, its fields and a message.
// The gallery saves them and measures them (art_review.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "art_assets.h"
#include "art_palette.h"

struct ScreenPreview {
    std::string name;             // file stem: "menu", "out_of_time", ...
    std::vector<uint8_t> ground;  // the picture without any text or stone
    std::vector<uint8_t> shown;   // what the screen shows
    // A picture that says "Press any key": the picture as it was before the
    // hint was drawn and, per pixel, 1 where the hint's fill lies (else empty).
    std::vector<uint8_t> hint_ground, hint_fill;
};

struct ArtSources {
    PaletteBlock palette{};
    std::vector<uint8_t> fonts;   // FONT_BLOCK
    std::vector<uint8_t> stones;  // STONE_SET
    std::vector<uint8_t> board;   // the board background
    int pointer_w = 0, pointer_h = 0;
    std::vector<int16_t> pointer;  // the pointer sprite, row by row; -1 transparent
    // Words of the menu's lines and the letters whose counters matter, as the
    // menu picture letters them.
    std::vector<Lettering> menu_words;
};

// Loads the palette, compiles the fonts and builds the stones and the board
// background from `data_dir` (the repository's data/).
bool load_art_sources(const std::string& data_dir, ArtSources& sources, std::string& error);

// The screens in the order a game shows them: title, menu, instructions
// (two pages), highscores, play, memory (face down), pause, out_of_time,
// stage_completed, password, game_over.
bool build_screen_previews(const std::string& data_dir, const ArtSources& sources, std::vector<ScreenPreview>& screens,
                           std::string& error);

// The stone image of `code` (or the back for code 0) tinted for `layer`.
std::vector<uint8_t> tinted_stone(const std::vector<uint8_t>& stones, int code, int layer);

// Draws the Sprite at `at` of the font block with its drawing position at
// (x, y) onto a 320-wide screen; returns its width.
int draw_block_sprite(std::vector<uint8_t>& screen, const std::vector<uint8_t>& block, uint32_t at, int x, int y);
// draw_text of the game in the font at `font` (MENU_FONT_OFFSET or PLAY_FONT_OFFSET).
void draw_font_text(std::vector<uint8_t>& screen, const std::vector<uint8_t>& block, uint32_t font, int x, int y,
                    const char* text);
