// Helpers shared by the toolkit widgets: the configured widget font, text images that never fail and
// centring.
#pragma once

#include "config/config_keys.hpp"
#include "gfx/geometry.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"

#include <string>

namespace orro::ui {

// The system font of the family `font.name` at `font.size`, with the reader's defaults (for every widget
// with a label: "Arial" and 20, both "empty falls back"), as every toolkit widget with a label builds it.
Font widget_font(Reader reader);

// The text rendered with antialiasing. A text that the font library cannot render (one of zero width) comes
// back as an image 0 pixels wide and the font's height, like the empty text.
DrawSurface render_text(const Font& font, const std::string& text, Color color);

// Blits the image so that its centre stands on `center`, rounding down: top-left = centre less half its size.
void blit_centered(DrawSurface& target, const DrawSurface& image, Point center);

} // namespace orro::ui
