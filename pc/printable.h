// Text from outside (file names, the words of a script) as it may stand in a
// message line: control characters, the C1 controls and bytes that are not
// UTF-8 are written as \xNN, so that a message never moves the cursor,
// rewrites the line or sends a terminal a command.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// Writes `text` escaped into out (NUL-terminated, always); what does not fit
// is cut at a whole character and marked with "...". Returns the length.
size_t printable_copy(std::string_view text, char* out, size_t out_size);

// printable_copy into a buffer of its own: Printable(name).c_str().
class Printable {
public:
    static constexpr size_t MAX_BYTES = 2048;
    explicit Printable(std::string_view text) { printable_copy(text, text_.data(), text_.size()); }
    explicit Printable(const char* text) : Printable(std::string_view(text ? text : "")) {}
    const char* c_str() const { return text_.data(); }

private:
    std::array<char, MAX_BYTES> text_{};
};
