// Helpers shared by the toolkit widgets: the configured widget font and centring. (Text images that never
// fail: render_or_blank in gfx/text.hpp.)
#pragma once

#include "base/geometry.hpp"
#include "config/config_keys.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"

#include <string>

namespace orro::ui {

// The system font of the family `font.name` at `font.size`, with the reader's defaults (for every widget
// with a label: "Arial" and 20, both "empty falls back"), as every toolkit widget with a label builds it.
Font widget_font(Reader reader);

// Blits the image so that its centre stands on `center`, rounding down: top-left = centre less half its size.
void blit_centered(DrawSurface& target, const DrawSurface& image, Point center);

} // namespace orro::ui
