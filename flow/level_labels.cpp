// Roman numerals the way this game writes them: for each numeral from M
// down, the largest step is taken first, and a step may be the numeral less
// one of the smaller prefixes I, X or C. So 4 is IV and 900 CM as usual, but
// 49 becomes IL and 999 IM.
#include "flow/level_labels.h"

#include <cstring>

namespace {

struct Numeral {
    int16_t value;
    char letter;
};
constexpr std::array<Numeral, 7> NUMERALS{{
    {1000, 'M'},
    {500, 'D'},
    {100, 'C'},
    {50, 'L'},
    {10, 'X'},
    {5, 'V'},
    {1, 'I'},
}};
// Prefix 0 is "none".
constexpr std::array<Numeral, 4> PREFIXES{{{0, ' '}, {1, 'I'}, {10, 'X'}, {100, 'C'}}};

// MMDCCCLXXXVIII (2888) is the longest: 14 letters and the NUL.
constexpr int NUMERAL_TEXT_BYTES = 15;
std::array<char, NUMERAL_TEXT_BYTES> numeral_text{};

}  // namespace

const char* roman_numeral(int16_t n)
{
    if (n > ROMAN_MAX || n < 0)
        return "?";
    size_t length = 0;
    for (const Numeral& numeral : NUMERALS) {
        for (size_t k = 0; k < PREFIXES.size() && PREFIXES[k].value < numeral.value; ++k) {
            const int16_t step = static_cast<int16_t>(numeral.value - PREFIXES[k].value);
            const size_t letters = k > 0 ? 2 : 1;
            while (n >= step && length + letters < numeral_text.size()) {
                if (k > 0)
                    numeral_text[length++] = PREFIXES[k].letter;
                numeral_text[length++] = numeral.letter;
                n = static_cast<int16_t>(n - step);
            }
        }
    }
    numeral_text[length] = '\0';
    return numeral_text.data();
}
