// base/: what every other folder may use: UTF-8 (this header), console lines (console.hpp), colours, points
// and rectangles (geometry.hpp), byte readers (bytes.hpp), opening a regular file without blocking
// (regular_file.hpp), the two duration formats (durations.hpp), the data files' folder (assets.hpp) and the
// programs' version (version.hpp). It includes nothing of ours, only the standard library and utf8proc.
//
// UTF-8 through utf8proc: decoding and checking a character, telling why bytes are not UTF-8, converting
// between texts and code points, cutting a text without splitting a character or a grapheme, graphemes and
// the properties that text layout needs, the full Unicode lower-case mapping (what command names are sorted
// by), and the folding that finding a text by what was typed compares (case and accents). Every routine of
// the program that reads or writes UTF-8 goes through here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orro::utf8 {

// The character at the start of a text.
struct Char {
    char32_t code_point = 0;
    std::size_t length = 0; // in bytes, 1 to 4
};

// The character that the text starts with, or nullopt when the text is empty or does not start with valid
// UTF-8 (a stray or overlong byte, a surrogate, a value beyond U+10FFFF, a sequence cut short).
std::optional<Char> decode_char(std::string_view text);

// Why a non-empty text does not start with valid UTF-8 (what decode_char refuses), for messages. Looked at
// in this order: a byte that starts no character (0x80 to 0xC1, 0xF5 to 0xFF); a text that ends before the
// character does; a following byte that is not a continuation byte; else a malformed character (an
// overlong form, a surrogate or a value beyond U+10FFFF).
enum class Fault { BadByte, EndsInside, CutShort, Malformed };
Fault fault(std::string_view text);

// The bytes at the start of a text that does not start with valid UTF-8 that one replacement character
// stands for: the maximal ill-formed subpart (the longest start of a well-formed character), at least 1.
std::size_t ill_formed_length(std::string_view text);

// The text as code points. A byte that starts no valid character becomes U+DC00 + the byte (the
// "surrogate escape"), so that encode() gives the bytes back. `valid` (when given) says whether the whole
// text was valid UTF-8.
std::u32string decode(std::string_view text, bool* valid = nullptr);

// Code points to UTF-8. Escaped bytes (U+DC80 to U+DCFF) come back as the bytes they stood for; other
// surrogates and values beyond U+10FFFF are left out.
std::string encode(std::u32string_view text);

// Appends the code point's UTF-8 bytes. A surrogate or a value beyond U+10FFFF becomes U+FFFD.
void append(std::string& out, char32_t cp);

// The bytes that the character at the start of `text` takes: its length when it is valid UTF-8, else 1 (a
// stray byte counts as one character of its own). 0 for an empty text.
std::size_t char_length(std::string_view text);

// Whether the whole text is valid UTF-8.
bool is_valid(std::string_view text);

// Latin-1 (ISO 8859-1) bytes as UTF-8: each byte is the code point of its value.
std::string from_latin1(std::string_view bytes);

// Whether the text ends with `suffix` (given in lower case), ASCII letters compared without their case: the
// file name suffixes (".mp3", ".M3U8").
bool ends_with_ascii_folded(std::string_view text, std::string_view suffix);

// The bytes that the first `max_chars` characters of the text take (the whole text when it has fewer).
std::size_t prefix_bytes(std::string_view text, std::size_t max_chars);

// Keeps at most the first `max_chars` characters of the text, cut back to the end of the last whole grapheme
// (see grapheme_end): a cut never splits a character, nor a letter from its marks or an emoji sequence. Only
// a first grapheme longer than `max_chars` (a letter with more marks than that) is cut at `max_chars`.
void cut(std::string& text, std::size_t max_chars);

// Graphemes, what a reader takes for one character (Unicode's extended grapheme clusters): a letter with its
// combining marks, a Hangul syllable of jamo, an emoji with its variation selector, skin-tone modifier and
// the parts it joins with ZWJ, a flag's two regional indicators. A stray byte (a surrogate escape) is one of
// its own.

// Where the grapheme that starts at `pos` ends (pos < text.size()).
std::size_t grapheme_end(std::u32string_view text, std::size_t pos);
// Where the grapheme that ends at `pos` starts (0 < pos <= text.size(), `pos` a grapheme boundary or not: the
// start of the grapheme that holds the code point before it).
std::size_t grapheme_start(std::u32string_view text, std::size_t pos);
// The bytes of the text's first grapheme (0 for an empty text).
std::size_t first_grapheme_bytes(std::string_view text);
// Where each grapheme of a text ends, in bytes (the last is the text's size; none for an empty text).
std::vector<std::size_t> grapheme_ends(std::string_view text);

// Whether a code point is a Default_Ignorable_Code_Point (ZWJ, variation selectors, bidi controls, soft
// hyphen...): drawn as nothing by a font that has it, and needing no glyph from one that lacks it.
bool is_default_ignorable(char32_t c);
// Whether a grapheme shows as an emoji picture by default: a variation selector 16 in it, a flag (regional
// indicators), or a pictograph from the emoji planes, a skin-tone modifier or a ZWJ sequence of pictographs.
// A pictograph with text presentation by default (U+263A, U+2764 alone) is no emoji picture.
bool is_emoji_grapheme(std::u32string_view grapheme);

// The bytes of the longest start of the text that holds at most `max_bytes` bytes and does not split a
// character (a byte that is not UTF-8 counts as a character of its own).
std::size_t prefix_within(std::string_view text, std::size_t max_bytes);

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

// The text with its case folded (Unicode full case folding, composed), its accents kept: texts equal but for
// letter case fold alike ("Straße" and "STRASSE"). A text that is not valid UTF-8 has only its ASCII letters
// lowered.
std::string fold_case(std::string_view text);

// Whether a character may be typed into a text entry box: every character but the controls, formats,
// surrogates, private-use and unassigned ones (Cc, Cf, Cs, Co, Cn) and the separators (Zs, Zl, Zp); the space
// U+0020 is printable all the same.
bool is_printable(char32_t c);

// ---- Folding, for finding a text by what was typed ----
// The text as a search compares it: case folded, compatibility forms taken as their plain letters (a
// full-width "Ａ" as "a", the ligature "ﬁ" as "fi"), the accents of Latin, Greek and Cyrillic letters left
// out (the combining diacritical marks after decomposition: "É" is "e", "İ" is "i") and a few letters with a
// stroke taken as their base letter (ø, ł, đ, ħ, ŧ and the dotless ı); then composed again, so that every
// other mark stays where it was (a kana's voicing mark) and CJK text passes through unchanged. Bytes that
// are not UTF-8 are left out. A code point decomposes into at most 18, so the result is at most a fixed
// number of times as long as the text.
std::string fold(std::string_view text);

// The first code point of the folded first character of a text; 0 for an empty text, one that does not start
// with valid UTF-8, or a character that folds to nothing.
char32_t fold_first(std::string_view text);

// Whether a code point is a letter or a digit (general category L or N).
bool is_letter_or_digit(char32_t c);

} // namespace orro::utf8
