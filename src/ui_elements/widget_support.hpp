// Helpers shared by the toolkit widgets: the configured widget font, text images that never fail, centring,
// and UTF-8 <-> code point conversion.
#pragma once

#include "config/config_keys.hpp"
#include "gfx/geometry.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"

#include <string>
#include <string_view>

namespace orro::ui {

// The system font of the family `font.name` at `font.size`, with the reader's defaults (for every widget
// with a label: "Arial" and 20, both "empty falls back"), as every toolkit widget with a label builds it.
Font widget_font(Reader reader);

// The text rendered with antialiasing. A text that the font library cannot render (one of zero width) comes
// back as an image 0 pixels wide and the font's height, like the empty text.
DrawSurface render_text(const Font& font, const std::string& text, Color color);

// Blits the image so that its centre stands on `center`, rounding down: top-left = centre less half its size.
void blit_centered(DrawSurface& target, const DrawSurface& image, Point center);

// UTF-8 to code points. A byte that starts no valid sequence becomes U+DC80 + byte (as "surrogate escape"
// decoders do), so that every byte string has a stable, comparable decoding; `valid`, when given, tells
// whether the text was valid UTF-8.
std::u32string decode_utf8(std::string_view text, bool* valid = nullptr);
// Code points to UTF-8. Escaped bytes (U+DC80 to U+DCFF) come back as the bytes they stood for; other
// surrogates and values beyond U+10FFFF are dropped.
std::string encode_utf8(std::u32string_view text);

} // namespace orro::ui
