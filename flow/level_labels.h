// Stage numerals ("Level IV") and the level words of the password screen.
#pragma once

#include <array>
#include <cstdint>

constexpr int16_t ROMAN_MAX = 3000;
constexpr int LEVEL_WORD_COUNT = 8;
// Stages per password: the password screen shows level_words[(stage + 1) / 5].
constexpr int16_t STAGES_PER_LEVEL_WORD = 5;

// n in 0..3000 as a numeral with this game's own subtractive forms (49 IL,
// 99 IC, 1999 MIM); anything else "?". The text lives in one static area
// and is overwritten by the next call.
const char* roman_numeral(int16_t n);

inline constexpr std::array<const char*, LEVEL_WORD_COUNT> level_words{
    "TELWINDOR", "GLOMBERIX", "FIRMULT", "BROTEN", "DUSKEL", "MOVIRET", "PANTOGER", "QUILMASK",
};
