// UTF-8 through utf8proc: appending a code point, stepping over one character, and cutting a text after a
// number of characters without splitting one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orro::utf8 {

// Appends the code point's UTF-8 bytes. A surrogate or a value beyond U+10FFFF becomes U+FFFD.
void append(std::string& out, char32_t cp);

// The bytes that the character at the start of `text` takes: its length when it is valid UTF-8, else 1 (a
// stray byte counts as one character of its own). 0 for an empty text.
std::size_t char_length(std::string_view text);

// Whether the whole text is valid UTF-8.
bool is_valid(std::string_view text);

// The bytes that the first `max_chars` characters of the text take (the whole text when it has fewer).
std::size_t prefix_bytes(std::string_view text, std::size_t max_chars);

// Keeps the first `max_chars` characters of the text; a cut never splits a character.
void cut(std::string& text, std::size_t max_chars);

} // namespace orro::utf8
