// The art generators' entry points, shared by their subcommands and the
// gallery. Each returns false with a one-line reason in `error` for a bad
// or missing source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// StoneSet layout: 144 images of 16 × 20, then the back image as a PixelBlock.
constexpr int STONE_W = 16;
constexpr int STONE_H = 20;
constexpr int STONE_BYTES = STONE_W * STONE_H;
constexpr int STONE_CODES = 144;
constexpr int FIRST_BOARD_CODE = 29;
constexpr int BOARD_KINDS = 54;
constexpr int BACK_BLOCK_OFFSET = STONE_CODES * STONE_BYTES;           // 46080
constexpr int BACK_IMAGE_OFFSET = BACK_BLOCK_OFFSET + 4;               // 46084
constexpr int STONE_SET_BYTES = BACK_IMAGE_OFFSET + STONE_BYTES + 12;  // 46416

// The game-over plaque: a PixelBlock at (102, 62), 123 × 65.
constexpr int OVERLAY_X = 102;
constexpr int OVERLAY_Y = 62;
constexpr int OVERLAY_W = 123;
constexpr int OVERLAY_H = 65;

// `art_dir` holds the sources of data/art (fonts, stones.txt).
bool build_stone_set(const std::string& art_dir, std::vector<uint8_t>& set, std::string& error);

// Where a picture says "Press any key": the picture as it was before the
// hint was drawn, and 1 for every pixel of the hint's fill (64000 each).
struct PictureHint {
    std::vector<uint8_t> ground, fill;
};

// The pause picture with its second word replaced: painted like a picture,
// stored as the pause picture's overlay.
constexpr const char* GAME_OVER_PICTURE_NAME = "game-over";
// The names build_picture knows: each picture of data/screens.h ("title",
// "menu", ...), then GAME_OVER_PICTURE_NAME.
std::vector<std::string> painted_picture_names();
// One of those by name. Gives 64000 pixels; `hint`, when given, receives
// the hint of a picture that has one (else stays empty).
bool build_picture(const std::string& name, const std::string& art_dir, std::vector<uint8_t>& pixels,
                   std::string& error, PictureHint* hint = nullptr);

// A line of the menu lettered as the menu picture letters it, on colour 0,
// one letter at a time: letters[k] holds the k-th letter's fill and shadow
// (0 elsewhere) at its place in the line, w × h pixels.
struct Lettering {
    std::string text;
    int w = 0, h = 0;
    std::vector<std::vector<uint8_t>> letters;
};
bool menu_lettering(const std::string& art_dir, const std::string& text, Lettering& out, std::string& error);

// 64000 raw pixels of the play screen without stones.
bool build_board_background(const std::string& art_dir, std::vector<uint8_t>& pixels, std::string& error);
