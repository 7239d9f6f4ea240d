// The tokenizer of our text formats (pc/text_lines.h).
#include "pc/text_lines.h"

TextLines::TextLines(std::FILE* in, char* buffer, size_t max_line_chars, uint64_t max_bytes)
    : in_(in), buffer_(buffer), max_line_chars_(max_line_chars), max_bytes_(max_bytes)
{}

TextLines::TextLines(std::string_view text, char* buffer, size_t max_line_chars)
    : text_(text), buffer_(buffer), max_line_chars_(max_line_chars), max_bytes_(text.size())
{}

int TextLines::next_byte()
{
    if (in_)
        return getc_unlocked(in_);
    if (text_at_ >= text_.size())
        return EOF;
    return static_cast<unsigned char>(text_[text_at_++]);
}

TextLineStatus TextLines::next(std::string_view& line)
{
    line = {};
    int c = next_byte();
    if (c == EOF)
        return in_ && std::ferror(in_) ? TextLineStatus::read_error : TextLineStatus::end;
    ++line_number_;
    size_t n = 0;
    bool too_long = false, nul = false;
    bool too_big = ++bytes_read_ > max_bytes_;
    while (c != EOF && c != '\n' && !too_big) {
        if (c == '\0')
            nul = true;
        if (n < max_line_chars_ + 1)
            buffer_[n++] = static_cast<char>(c);
        else
            too_long = true;
        c = next_byte();
        too_big = c != EOF && ++bytes_read_ > max_bytes_;
    }
    if (c == EOF && in_ && std::ferror(in_))
        return TextLineStatus::read_error;
    if (n > 0 && buffer_[n - 1] == '\r')
        --n;
    if (n > max_line_chars_)
        too_long = true;
    line = std::string_view(buffer_, n);
    if (too_big)
        return TextLineStatus::too_big;
    if (too_long)
        return TextLineStatus::too_long;
    if (nul)
        return TextLineStatus::nul;
    return TextLineStatus::line;
}

bool text_is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TextWords::rest()
{
    while (!left.empty() && text_is_blank(left.front()))
        left.remove_prefix(1);
    return left;
}

std::string_view TextWords::word()
{
    rest();
    size_t n = 0;
    while (n < left.size() && !text_is_blank(left[n]))
        ++n;
    const std::string_view word = left.substr(0, n);
    left.remove_prefix(n);
    return word;
}

TextNumber text_integer(std::string_view word, int64_t min, int64_t max, int64_t& value)
{
    constexpr size_t MAX_DIGITS = 18;  // beyond every range of our formats, and within an int64
    if (word.empty())
        return TextNumber::missing;
    const bool negative = word.front() == '-';
    const std::string_view digits = word.substr(negative ? 1 : 0);
    bool numeric = !digits.empty();
    for (const char c : digits)
        numeric = numeric && c >= '0' && c <= '9';
    if (!numeric)
        return TextNumber::not_a_number;
    int64_t parsed = 0;
    const bool huge = digits.size() > MAX_DIGITS;
    for (size_t i = 0; !huge && i < digits.size(); ++i)
        parsed = parsed * 10 + (digits[i] - '0');
    if (negative)
        parsed = -parsed;
    if (huge || parsed < min || parsed > max)
        return TextNumber::out_of_range;
    value = parsed;
    return TextNumber::ok;
}
