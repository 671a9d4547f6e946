// The layout of a text into runs (inside gfx/ only): bidirectional order by the Unicode algorithm (fribidi),
// the text split where the font or the script changes, each grapheme drawn by the first font that has it, and
// the runs put in their order on the screen. Font::render draws the runs; this unit knows fonts only through
// FontChoice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orro::layout {

// What the layout asks about fonts. A font is a number: 0 is the main font, the others the fallback fonts.
class FontChoice {
public:
    virtual ~FontChoice() = default;
    // Whether the font has a glyph for the code point.
    virtual bool has(int font, char32_t c) = 0;
    // The font that draws a grapheme (given in logical order, bidi controls left out): the first of the chain
    // that has every code point of it that needs a glyph; `emoji` asks for a colour picture first. 0 when
    // none has it (the main font draws its box).
    virtual int find(std::u32string_view grapheme, bool emoji) = 0;
};

// An ISO 15924 script code as four letters packed big-endian ('Arab', 'Latn'); 'Zzzz' for none.
using Script = std::uint32_t;
constexpr Script UNKNOWN_SCRIPT = 0x5A7A7A7A; // "Zzzz"

// A stretch of text drawn by one font in one direction and one script.
struct Run {
    std::u32string text; // in logical order
    std::vector<std::size_t> origin; // where each code point of `text` stands in the text laid out
    int font = 0;
    int level = 0; // the bidi embedding level: odd runs go right to left
    Script script = UNKNOWN_SCRIPT;
    bool emoji = false; // colour pictures, one grapheme each
    bool right_to_left() const { return level % 2 == 1; }
};

// The runs of a text in their order on the screen, from the left. A text with a strong right-to-left
// character before any left-to-right one is a right-to-left paragraph. Bidi controls (embeddings,
// overrides, isolates and marks) take effect and are not drawn; a code point that is not Unicode (a
// surrogate, a stray byte's escape) is drawn as U+FFFD. An emoji picture is a run of its own.
std::vector<Run> lay_out(std::u32string_view text, FontChoice& fonts);

// Whether the text needs no layout: no character of it goes right to left or is a bidi control, so the main
// font alone can draw it left to right once it has every character.
bool is_plain_left_to_right(std::u32string_view text);

// The script's four letters, as the shaper takes them.
std::string script_name(Script script);

} // namespace orro::layout
