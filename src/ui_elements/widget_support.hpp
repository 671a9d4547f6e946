// Helpers shared by the toolkit widgets: the font a style names and centring. (Text images that never fail:
// render_or_blank in gfx/text.hpp.)
#pragma once

#include "base/geometry.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"

#include <string>

namespace orro {

// The system font a widget's style names: a family that fontconfig matches, at a size. The widget opens it
// when it is built, so that a style stays a plain value that owners copy.
struct FontSpec {
    std::string family = "Arial";
    int size = 20;
};

} // namespace orro

namespace orro::ui {

// The font that the description names, by family (Font::from_family).
Font open_font(const FontSpec& spec);

// Blits the image so that its centre stands on `center`, rounding down: top-left = centre less half its size.
void blit_centered(DrawSurface& target, const DrawSurface& image, Point center);

} // namespace orro::ui
