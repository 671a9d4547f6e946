// A start-up failure that happens once the window is open, shown in the window in plain words: a kiosk with
// no terminal otherwise just shows nothing and ends.
#pragma once

#include "app/frame_loop.hpp"
#include "gfx/text.hpp"

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orro {

// What went wrong and what the user can do about it, each one paragraph.
struct StartupFailure {
    std::string what;
    std::string advice;
    // Texts inside `what` and `advice` (a folder's path) that are shortened in the middle, wherever they
    // stand, when the whole would not fit the window otherwise.
    std::vector<std::string> long_parts = {};
};

// How long a failure stays in the window unless a key, a press or a window close ends it first.
constexpr int FAILURE_SHOW_SECONDS = 10;

// The width of a text in pixels.
using MeasureText = std::function<int(const std::string&)>;

// The text broken into lines no wider than `width` pixels: at spaces, and inside a word (between two
// graphemes, never between a letter and its marks) only where the word alone is wider than a line. Stops
// after `max_lines` lines (the rest is then not measured); `complete` tells whether the whole text fitted in
// them. Each line costs a few measurements of about its own length, however long the word it comes from.
std::vector<std::string> wrap_text(const MeasureText& measure, const std::string& text, int width,
    std::size_t max_lines = std::numeric_limits<std::size_t>::max(), bool* complete = nullptr);
std::vector<std::string> wrap_text(const Font& font, const std::string& text, int width);

// The text with its middle replaced by an ellipsis so that `keep` graphemes of it stay (the first half and
// the last); the text itself when it has no more than that.
std::string shorten_middle(const std::string& text, std::size_t keep);

// One line of the window: its text, its top and whether it belongs to the heading.
struct FailureLine {
    std::string text;
    int y = 0;
    bool heading = false;
};

// The heading, what went wrong and the advice, wrapped to a surface of `width` by `height` pixels, top-left
// with a margin. When they would not all fit, the long parts are shortened in the middle (each to the same
// number of graphemes, as many as fit); should even that not do, the lines that do not fit below are left
// out.
std::vector<FailureLine> layout_failure(
    const MeasureText& measure, int line_height, const StartupFailure& failure, int width, int height);

// The failure's window: laid out and rendered once for a surface size, each frame then only copied.
class FailureView {
public:
    // `measure` defaults to the font's own measurement.
    FailureView(const Font& font, StartupFailure failure, Color background, Color text_color,
        Color heading_color, MeasureText measure = {});
    void draw(DrawSurface& surface);
    const std::vector<FailureLine>& lines() const { return lines_; }

private:
    const Font& font_;
    StartupFailure failure_;
    Color background_, text_, heading_;
    MeasureText measure_;
    std::optional<Point> laid_out_for_;
    std::vector<FailureLine> lines_;
    std::vector<DrawSurface> images_;
};

// Draws the failure on the whole surface (a FailureView drawn once).
void draw_failure(DrawSurface& surface, const Font& font, const StartupFailure& failure, Color background,
    Color text_color, Color heading_color);

// Shows the failure on the host until a key, a pointer press or a window close, or until FAILURE_SHOW_SECONDS
// have passed on the clock, however slow the frames. Returns the frames presented.
long show_failure(FrameHost& host, const Font& font, const StartupFailure& failure, Color background,
    Color text_color, Color heading_color, int frames_per_second);

} // namespace orro
