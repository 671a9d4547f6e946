// Unicode text helpers over utf8proc: the full lower-case mapping (what command names are sorted by).
#pragma once

#include <string>
#include <string_view>

namespace orro::utf8 {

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
