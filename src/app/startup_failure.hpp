// A start-up failure that happens once the window is open, shown in the window in plain words: a kiosk with
// no terminal otherwise just shows nothing and ends.
#pragma once

#include "app/frame_loop.hpp"
#include "gfx/text.hpp"

#include <string>
#include <vector>

namespace orro {

// What went wrong and what the user can do about it, each one paragraph.
struct StartupFailure {
    std::string what;
    std::string advice;
};

// How long a failure stays in the window unless a key, a press or a window close ends it first.
constexpr int FAILURE_SHOW_SECONDS = 10;

// The text broken into lines no wider than `width` pixels in `font`: at spaces, and inside a word (between
// two characters) only where the word alone is wider than a line.
std::vector<std::string> wrap_text(const Font& font, const std::string& text, int width);

// Draws the failure on the whole surface: a heading, what went wrong and the advice, top-left, in the text
// colour on the background. Lines that do not fit below are left out.
void draw_failure(DrawSurface& surface, const Font& font, const StartupFailure& failure, Color background,
    Color text_color, Color heading_color);

// Shows the failure on the host until a key, a pointer press or a window close, or for FAILURE_SHOW_SECONDS.
// Returns the frames presented.
long show_failure(FrameHost& host, const Font& font, const StartupFailure& failure, Color background,
    Color text_color, Color heading_color, int frames_per_second);

} // namespace orro
