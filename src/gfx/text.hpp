// Fonts and text: SDL_ttf behind a small owning type; fonts by file or by family name through fontconfig.
// A text that the font covers and that holds no right-to-left character is drawn as the font library draws
// it; any other is laid out: bidirectional order, a fallback font from fontconfig for what the font lacks,
// each run shaped in its script and direction, colour emoji scaled to the line.
#pragma once

#include "base/geometry.hpp"
#include "gfx/surface.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orro {

// One run of a laid-out text: drawn by one face in one direction (Font::layout).
struct TextRun {
    std::string text; // UTF-8, in logical order
    std::string font_file; // the face that draws it: its file and its index in the file
    int font_index = 0;
    std::string script; // ISO 15924 ("Arab"; "Zzzz" for a text drawn the plain way)
    bool right_to_left = false;
    bool emoji = false; // a colour picture, scaled to the line's height
    int x = 0; // its place in the image, from the left
    int width = 0;
};

// An open font at a size. Fonts are shared by the screens that use them; a Font owns its handle.
class Font {
public:
    // Raises GfxError naming the file when it cannot be opened.
    static Font from_file(const std::string& path, int size);
    // The system font that fontconfig matches for the family name (never fails to find one while any font is
    // installed; "Arial" finds Liberation Sans). Raises GfxError when no font can be opened at all.
    static Font from_family(const std::string& family, int size);

    Font() = default;
    ~Font();
    Font(Font&&) noexcept;
    Font& operator=(Font&&) noexcept;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool valid() const { return impl_ != nullptr; }
    // Antialiased text in a colour, transparent elsewhere. An empty text is an image of width 0 and the
    // font's height. A laid-out text whose marks reach beyond the font's line (stacked marks from a
    // fallback font) is an image taller by those rows, the line in the same place within it.
    [[nodiscard]] DrawSurface render(const std::string& text, Color color) const;
    // The rendered size of a text: width and height (for a laid-out text the font's height).
    Point size(const std::string& text) const;
    // Where a caret after the first `chars` code points of the text stands in its image, from the left: on
    // the far edge of the character before it, in that character's direction (the right edge of a
    // left-to-right one, the left edge of a right-to-left one); with none before it, where the text starts.
    // For a text drawn the plain way, the width of those characters.
    int caret_x(const std::string& text, std::size_t chars) const;
    // How the text is drawn: its runs from the left (one run in this font for a text drawn the plain way,
    // none for an empty one).
    std::vector<TextRun> layout(const std::string& text) const;
    int text_width(const std::string& text) const { return size(text).x; }
    // The font's height (ascent - descent).
    int height() const;
    const std::string& source() const;
    // The font's identity: a number given to each opened font (0 for none), never given again and carried
    // along by a move. Caches of rendered text are keyed by it, not by the Font's address.
    std::uint64_t id() const;

    struct Impl; // defined with the font code

private:
    std::unique_ptr<Impl> impl_;
};

// Closes the fallback fonts opened for laid-out texts; the platform does it before the font library stops.
void close_fallback_fonts();

// The text as Font::render makes it; a text that the font library cannot render gives the image of the empty
// text (0 pixels wide, the font's height), so that a bad title leaves a blank instead of ending the frame.
[[nodiscard]] DrawSurface render_or_blank(const Font& font, const std::string& text, Color color);

// How many texts Font::render has rendered since start (tests count the work a screen does per frame).
std::uint64_t texts_rendered();

} // namespace orro
