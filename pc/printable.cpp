#include "pc/printable.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char CUT_MARK[] = "...";
constexpr size_t CUT_MARK_CHARS = sizeof CUT_MARK - 1;
constexpr size_t ESCAPE_CHARS = 4;  // \xNN

bool continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 character at text[at], or 0.
size_t utf8_length(std::string_view text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    // C0 and C1 could only start overlong forms, and F5 upwards would exceed U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 0 || at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i)
        if (!continuation(static_cast<unsigned char>(text[at + i])))
            return 0;
    // U+0080..U+009F are the C1 controls (CSI among them).
    if (lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0)
        return 0;
    return length;
}

}  // namespace

size_t printable_copy(std::string_view text, char* out, size_t out_size)
{
    if (out_size == 0)
        return 0;
    size_t used = 0;
    for (size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        char piece[ESCAPE_CHARS + 1];
        size_t piece_chars = 0;
        // A rejected sequence gives up only its first byte, so C2 9B comes out as \xC2\x9B.
        size_t taken = 1;
        if (c >= 0x20 && c < 0x7F) {
            piece[0] = static_cast<char>(c);
            piece_chars = 1;
        } else if (const size_t length = c >= 0x80 ? utf8_length(text, at) : 0; length > 0) {
            std::memcpy(piece, text.data() + at, length);
            piece_chars = taken = length;
        } else {
            std::snprintf(piece, sizeof piece, "\\x%02X", c);
            piece_chars = ESCAPE_CHARS;
        }
        // Room for this piece, and for the cut mark should a later one not fit.
        const bool last = at + taken == text.size();
        // Keeps room for the mark after each piece but the last. With out_size 6, "abcdef" stores
        // a and b, then c would need 2+1+3+1 = 7, giving "ab...".
        const size_t reserve = last ? 0 : CUT_MARK_CHARS;
        if (used + piece_chars + reserve + 1 > out_size) {
            // Fails only when out_size is below 4 and nothing was stored; the result is then
            // empty.
            if (used + CUT_MARK_CHARS + 1 <= out_size) {
                std::memcpy(out + used, CUT_MARK, CUT_MARK_CHARS);
                used += CUT_MARK_CHARS;
            }
            break;
        }
        std::memcpy(out + used, piece, piece_chars);
        used += piece_chars;
        at += taken;
    }
    out[used] = '\0';
    return used;
}
