/*
 * Opens the fonts that styles name and places images by their centre: an image 5 wide centred on
 * 10 starts at 10 - 2 = 8.
 */
#include "ui_elements/widget_support.hpp"

namespace orro::ui {

Font open_font(const FontSpec& spec)
{
    return Font::from_family(spec.family, spec.size);
}

void blit_centered(DrawSurface& target, const DrawSurface& image, Point center)
{
    blit(target, image, { center.x - floor_div(image.width(), 2), center.y - floor_div(image.height(), 2) });
}

} // namespace orro::ui
