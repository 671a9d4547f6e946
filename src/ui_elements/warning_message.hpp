// The warning banner: a one-line notice at the top centre of the screen that its owner shows on demand and
// that hides itself once `warning_duration` milliseconds have passed. It takes no input.
//
// Configuration: `font.name` and `font.size` are read when the banner is built. The required keys are read
// while the banner is visible: `warning_duration` at every update, `colors.warning_text`,
// `colors.warning_bg`, `radius.warning` and `screen.width` at every draw. One that is absent raises
// ConfigError naming the key from the first update or draw that needs it; a hidden banner reads none.
#pragma once

#include "base/geometry.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"

#include <cstdint>
#include <string>

namespace orro {

class WarningMessage {
public:
    explicit WarningMessage(std::string text);

    // Shows the banner and starts its time (again, when it is already visible).
    void show();
    // Hides the banner once more than `warning_duration` ms have passed since the last show.
    void update();
    void draw(DrawSurface& surface) const;

    // Where the box stands for a text image of that size on a screen that wide: 10 pixels of margin around
    // the text, top at 10, centred on screen width // 2 (rounding down).
    [[nodiscard]] static Rect box_for(Point text_size, int screen_width);

    std::string text;
    Font font;
    std::uint64_t start_time = 0;
    bool visible = false;
};

} // namespace orro
