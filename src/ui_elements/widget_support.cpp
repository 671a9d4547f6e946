/*
 * Builds fonts from a reader's settings and turns text into images that widgets can place without
 * handling a rendering failure.
 */
#include "ui_elements/widget_support.hpp"

#include "config/config.hpp"
#include "config/config_keys.hpp"

namespace orro::ui {

Font widget_font(Reader reader)
{
    const Settings cfg(config(), reader);
    const std::string family = cfg.text("font.name");
    const int size = cfg.integer("font.size");
    return Font::from_family(family, size);
}

DrawSurface render_text(const Font& font, const std::string& text, Color color)
{
    try {
        return font.render(text, color);
    } catch (const GfxError&) {
        return DrawSurface(0, font.height());
    }
}

void blit_centered(DrawSurface& target, const DrawSurface& image, Point center)
{
    // An image of 5 by 4 centred on (10, 10) starts at (8, 8).
    blit(target, image, { center.x - floor_div(image.width(), 2), center.y - floor_div(image.height(), 2) });
}

} // namespace orro::ui
