#include "ui_elements/back_control.hpp"

namespace orro {

void BackControl::draw(DrawSurface& surface) const
{
    const Rect saved_clip = surface.clip();
    surface.set_clip(std::nullopt);
    draw_rect(surface, face_, FACE, 0, FACE_RADIUS);
    // A chevron pointing left, centred in the face.
    const Point tip { FACE.x + 11, FACE.y + FACE.h / 2 };
    draw_line(surface, mark_, { tip.x + 9, tip.y - 9 }, tip, MARK_WIDTH);
    draw_line(surface, mark_, tip, { tip.x + 9, tip.y + 9 }, MARK_WIDTH);
    surface.set_clip(saved_clip);
}

} // namespace orro
