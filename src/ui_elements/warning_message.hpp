// The warning banner: a one-line notice at the top centre of the screen that its owner shows on demand and
// that hides itself once `warning_duration` milliseconds have passed. It takes no input.
//
// Its look and its time on screen are a `WarningStyle` that the owner hands in (built once by
// `warning_style` in widget_styles.hpp).
#pragma once

#include "base/geometry.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"
#include "ui_elements/widget_support.hpp"

#include <cstdint>
#include <string>

namespace orro {

struct WarningStyle {
    FontSpec font;
    Color text;
    Color background;
    int radius = 0;
    int screen_width = 480; // the banner is centred on its half
    std::int64_t duration_ms = 0; // how long a shown banner stays
};

class WarningMessage {
public:
    WarningMessage(std::string text, const WarningStyle& style);

    // Shows the banner and starts its time (again, when it is already visible).
    void show();
    // Hides the banner once more than the style's duration in ms has passed since the last show.
    void update();
    void draw(DrawSurface& surface) const;

    // Where the box stands for a text image of that size on a screen that wide: 10 pixels of margin around
    // the text, top at 10, centred on screen width // 2 (rounding down).
    [[nodiscard]] static Rect box_for(Point text_size, int screen_width);

    std::string text;
    Font font;
    std::uint64_t start_time = 0;
    bool visible = false;

private:
    WarningStyle style_;
};

} // namespace orro
