// Fonts and text: SDL_ttf behind a small owning type; fonts by file or by family name through fontconfig.
#pragma once

#include "base/geometry.hpp"
#include "gfx/surface.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace orro {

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
    // font's height.
    [[nodiscard]] DrawSurface render(const std::string& text, Color color) const;
    // The rendered size of a text: width and height.
    Point size(const std::string& text) const;
    int text_width(const std::string& text) const { return size(text).x; }
    // The font's height (ascent - descent).
    int height() const;
    const std::string& source() const;
    // The font's identity: a number given to each opened font (0 for none), never given again and carried
    // along by a move. Caches of rendered text are keyed by it, not by the Font's address.
    std::uint64_t id() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The text as Font::render makes it; a text that the font library cannot render gives the image of the empty
// text (0 pixels wide, the font's height), so that a bad title leaves a blank instead of ending the frame.
[[nodiscard]] DrawSurface render_or_blank(const Font& font, const std::string& text, Color color);

// How many texts Font::render has rendered since start (tests count the work a screen does per frame).
std::uint64_t texts_rendered();

} // namespace orro
