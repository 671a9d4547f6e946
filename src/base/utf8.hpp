// base/: text and console helpers that every other folder may use. It includes nothing of ours, only the
// standard library and utf8proc.
//
// UTF-8 through utf8proc: appending a code point, stepping over one character, cutting a text after a number
// of characters without splitting one, and the full Unicode lower-case mapping (what command names are sorted
// by).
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

// Whether a code point is cased (Lowercase, Uppercase or a title-case letter) or case-ignorable, the two
// classes that the Final_Sigma condition is stated in.
bool is_cased(char32_t c);
bool is_case_ignorable(char32_t c);

// The full Unicode lower-case mapping of a text, as the language-independent rules give it: the simple
// mapping of each code point, except U+0130 (which becomes "i" and a combining dot above) and the capital
// sigma, which becomes the final form U+03C2 where it ends a word (the Final_Sigma condition) and U+03C3
// elsewhere. Code points outside Unicode (or surrogates standing for bytes that are not UTF-8) stay as they
// are.
std::u32string lower_full(std::u32string_view text);

} // namespace orro::utf8
