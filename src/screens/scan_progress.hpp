// The start-up display of a slow scan: how many files of the music folder are read, of how many, and a bar.
#pragma once

#include "screens/screen.hpp"

#include <cstddef>
#include <optional>
#include <string>

namespace orro {

// Drawn by the main thread a few times a second while the scan's threads read, once the scan has run for a
// while (main.cpp decides when); the menu replaces it when the scan is done. Not a screen of the frame loop:
// it takes no events and lives only during start-up.
class ScanProgressView {
public:
    static constexpr int BAR_HEIGHT = 12;
    static constexpr int BAR_MARGIN = 40; // left and right of the bar
    static constexpr int GAP = 12; // between the line of text and the bar

    ScanProgressView(const FontSet& fonts, const Palette& colors, DrawSurface& screen);

    // The whole window: the palette's background, the line of text centred above the bar, the bar's read
    // part in the accent colour and the rest in the lists' background. `total` is empty until the folder is
    // listed.
    void draw(std::size_t done, std::optional<std::size_t> total);

    // "Reading the music folder" until the folder is listed, then "<done> of <total> files read".
    static std::string caption(std::size_t done, std::optional<std::size_t> total);
    // The bar's width in pixels filled for `done` of `total` (rounded down, never past the bar).
    static int filled_width(int bar_width, std::size_t done, std::optional<std::size_t> total);
    Rect bar_rect() const;
    // Where the line of text stands (its rendered size, centred over the bar).
    Rect text_rect() const;

private:
    DrawSurface& screen_;
    const Font& font_;
    Color C_BACKGROUND;
    Color C_TEXT;
    Color C_ACCENT;
    Color C_TRACK;
    std::string shown_; // the caption of `text_`: rendered again only when it changes
    DrawSurface text_;
};

} // namespace orro
