// The one tokenizer of our text formats (the input script, the replay file,
// the window's settings): lines of at most a given length from a file of at
// most a given size or from text in memory, their end (LF or CR LF) taken
// off; the words of a line, between blanks (spaces and tabs); decimal
// numbers within a range. Each format keeps its own words and messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

enum class TextLineStatus : uint8_t {
    line,        // a line was read
    end,         // the end of the text: no line
    too_long,    // the line is longer than its limit
    too_big,     // the text is longer than its limit
    nul,         // the line holds a NUL byte: not a text
    read_error,  // the file could not be read
};

// Reads lines into the caller's buffer of max_line_chars + 2 bytes, so the
// memory taken never depends on the text. Every byte counts against
// max_bytes, line ends included (a text of empty lines ends too). A line
// that breaks a limit is reported as such, with its number.
class TextLines {
public:
    TextLines(std::FILE* in, char* buffer, size_t max_line_chars, uint64_t max_bytes);
    TextLines(std::string_view text, char* buffer, size_t max_line_chars);
    TextLineStatus next(std::string_view& line);
    uint64_t line_number() const { return line_number_; }

private:
    int next_byte();

    std::FILE* in_ = nullptr;
    std::string_view text_;
    size_t text_at_ = 0;
    char* buffer_;
    size_t max_line_chars_;
    uint64_t max_bytes_;
    uint64_t bytes_read_ = 0;
    uint64_t line_number_ = 0;
};

bool text_is_blank(char c);

// The words of one line. word() takes the next word off the front ("" when
// none is left); rest() is what is left after the blanks in front.
struct TextWords {
    std::string_view left;

    std::string_view word();
    std::string_view rest();
    bool at_end() { return rest().empty(); }
};

enum class TextNumber : uint8_t { ok, missing, not_a_number, out_of_range };

// A decimal integer in [min, max], the whole word: digits with an optional
// '-' in front (no '+', no blanks).
TextNumber text_integer(std::string_view word, int64_t min, int64_t max, int64_t& value);
