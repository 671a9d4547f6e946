/*
 * Paints one frame of the scan display from two numbers. draw() turns them into a caption and a
 * bar fill through the static helpers, and keeps the rendered caption between calls. text_rect()
 * measures that kept surface, so it fits the current caption only after draw() has rendered it.
 */
#include "screens/scan_progress.hpp"

#include <algorithm>
#include <optional>

namespace orro {

ScanProgressView::ScanProgressView(const FontSet& fonts, const Palette& colors, DrawSurface& screen)
    : screen_(screen)
    , font_(fonts.item)
    , C_BACKGROUND(colors.background)
    , C_TEXT(colors.text)
    , C_ACCENT(colors.accent)
    , C_TRACK(colors.list_background)
{
}

std::string ScanProgressView::caption(std::size_t done, std::optional<std::size_t> total)
{
    if (!total)
        return "Reading the music folder";
    // The count is capped at the total: 12 of 10 reads "10 of 10 files read".
    std::string text = std::to_string(std::min(done, *total));
    text += " of ";
    text += std::to_string(*total);
    text += *total == 1 ? " file read" : " files read";
    return text;
}

int ScanProgressView::filled_width(int bar_width, std::size_t done, std::optional<std::size_t> total)
{
    // A total of zero must leave here, before the division below.
    if (!total || *total == 0 || bar_width <= 0)
        return 0;
    // For 300 pixels at 1 of 7 files: 300 * 1 / 7 = 42.
    const std::size_t part = std::min(done, *total);
    // In 64 bits: a bar of a few hundred pixels times a count of files cannot overflow.
    return static_cast<int>(static_cast<unsigned long long>(bar_width) * part / *total);
}

Rect ScanProgressView::bar_rect() const
{
    // A window narrower than both margins gives width 0, not a negative one.
    const int width = std::max(0, screen_.width() - 2 * BAR_MARGIN);
    return { BAR_MARGIN, screen_.height() / 2 + GAP / 2, width, BAR_HEIGHT };
}

Rect ScanProgressView::text_rect() const
{
    const Rect bar = bar_rect();
    const int w = text_.width();
    const int h = text_.height();
    return { (screen_.width() - w) / 2, bar.y - GAP - h, w, h };
}

void ScanProgressView::draw(std::size_t done, std::optional<std::size_t> total)
{
    const std::string text = caption(done, total);
    if (text != shown_ || !text_.valid()) {
        text_ = render_or_blank(font_, text, C_TEXT);
        shown_ = text;
    }
    const Rect saved_clip = screen_.clip();
    screen_.set_clip(std::nullopt);
    fill(screen_, C_BACKGROUND);
    // Placed only now, since the text's size comes from the surface rendered above.
    const Rect t = text_rect();
    blit(screen_, text_, { t.x, t.y });
    const Rect bar = bar_rect();
    draw_rect(screen_, C_TRACK, bar);
    const int filled = filled_width(bar.w, done, total);
    if (filled > 0)
        draw_rect(screen_, C_ACCENT, { bar.x, bar.y, filled, bar.h });
    screen_.set_clip(saved_clip);
}

} // namespace orro
