/*
 * Shows a start-up failure as wrapped paragraphs and keeps it up until an input or a frame limit
 * ends it. show_failure hands the frame loop an event test and a draw step; each frame
 * draw_failure paints everything afresh, wrapping through wrap_text, which calls fitting_prefix
 * for words wider than a line.
 */
#include "app/startup_failure.hpp"

#include "base/utf8.hpp"
#include "gfx/surface.hpp"

#include <algorithm>

namespace orro {

namespace {

constexpr int MARGIN = 16;
constexpr int PARAGRAPH_GAP = 10;
constexpr const char* HEADING = "Orro cannot start";

// The longest start of `word` (at least one character) that fits `width`.
std::size_t fitting_prefix(const Font& font, std::string_view word, int width)
{
    // Starts with the first character whether it fits or not, so that wrap_text takes something
    // off the word in each round and its loop ends.
    std::size_t fit = utf8::char_length(word);
    for (std::size_t end = fit; end < word.size();) {
        end += utf8::char_length(word.substr(end));
        if (font.text_width(std::string(word.substr(0, end))) > width)
            break;
        fit = end;
    }
    return fit;
}

} // namespace

// Fills lines greedily: a word joins the current line if the joined text still fits, otherwise
// that line is closed. Runs of spaces shrink to one, and empty text gives no lines.
std::vector<std::string> wrap_text(const Font& font, const std::string& text, int width)
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == ' ') {
            ++pos;
            continue;
        }
        const std::size_t space = std::min(text.find(' ', pos), text.size());
        std::string_view word = std::string_view(text).substr(pos, space - pos);
        pos = space;
        const std::string joined = line.empty() ? std::string(word) : line + " " + std::string(word);
        if (font.text_width(joined) <= width) {
            line = joined;
            continue;
        }
        if (!line.empty())
            lines.push_back(std::move(line));
        line.clear();
        // A word wider than a line (a long path) is broken between characters.
        while (font.text_width(std::string(word)) > width) {
            const std::size_t cut = fitting_prefix(font, word, width);
            lines.emplace_back(word.substr(0, cut));
            word.remove_prefix(cut);
        }
        // The tail of a broken word opens the next line, so following words can still join it.
        line = std::string(word);
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

void draw_failure(DrawSurface& surface, const Font& font, const StartupFailure& failure, Color background,
    Color text_color, Color heading_color)
{
    surface.set_clip(std::nullopt);
    fill(surface, background);
    const int width = std::max(1, surface.width() - 2 * MARGIN);
    int y = MARGIN;
    const auto paragraph = [&](const std::string& text, Color color) {
        for (const std::string& line : wrap_text(font, text, width)) {
            // Leaves only this paragraph, but y stays where it is, so a later paragraph fails the
            // same test and draws nothing either.
            if (y + font.height() > surface.height())
                return;
            blit(surface, render_or_blank(font, line, color), { MARGIN, y });
            y += font.height();
        }
        y += PARAGRAPH_GAP;
    };
    paragraph(HEADING, heading_color);
    paragraph(failure.what, text_color);
    paragraph(failure.advice, text_color);
}

long show_failure(FrameHost& host, const Font& font, const StartupFailure& failure, Color background,
    Color text_color, Color heading_color, int frames_per_second)
{
    const FrameSteps steps {
        [](const InputEvent& event) {
            return event.kind != InputEvent::Kind::Quit && event.kind != InputEvent::Kind::KeyPress
                && event.kind != InputEvent::Kind::ButtonPress;
        },
        [] {},
        [&](DrawSurface& surface) {
            draw_failure(surface, font, failure, background, text_color, heading_color);
        },
    };
    // The time limit is counted in frames: at 30 frames per second, 10 seconds make 300.
    return run_frame_loop(
        host, steps, frames_per_second, static_cast<long>(FAILURE_SHOW_SECONDS) * frames_per_second);
}

} // namespace orro
