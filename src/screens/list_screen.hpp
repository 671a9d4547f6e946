// What the song, album and artist screens share on top of their scrollable list: the screen's own selection
// (outlined and answered) beside the list's (moved by the arrow keys), and the walk over the rows they draw.
#pragma once

#include "gfx/drawing.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"
#include "screens/screen.hpp"
#include "ui_elements/scrollable_list.hpp"
#include "ui_elements/text_cache.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

namespace orro {

// Hands the event to the list, then copies the list's selection to the screen's on Down and Up (and after a
// jump, when the list makes them). Answers the
// key the screen must act on itself: Enter (the main key only, or a tap that chose a row) or Escape;
// Key::None for everything else.
Key route_list_event(ScrollableList& list, std::optional<std::size_t>& selected, const InputEvent& event);

// A list screen's answer to an event: `chosen(i)` for Enter on the selected row i when it is below `count`,
// Back for Escape, nothing otherwise.
template <typename Chosen>
ScreenResult answer_list_event(ScrollableList& list, std::optional<std::size_t>& selected,
    const InputEvent& event, std::size_t count, Chosen&& chosen)
{
    switch (route_list_event(list, selected, event)) {
    case Key::Enter:
        if (selected && *selected < count)
            return chosen(*selected);
        return {};
    case Key::Escape:
        return result::Back {};
    default:
        return {};
    }
}

// How many rendered texts a list screen keeps: its rows' two texts (a title and its time, a name and its
// count) for every row that can show at once, twice over, so that scrolling back a screen renders nothing
// again. The cache then holds what the screen shows rather than a fixed number of texts.
inline std::size_t texts_to_keep(Rect area, int line_height)
{
    const auto rows_shown = static_cast<std::size_t>(std::max(area.h, 0) / std::max(line_height, 1)) + 2;
    return 2 * 2 * rows_shown;
}

// Where a list screen's scroll strip stands with touch on: along the window's right edge, as tall as the
// list.
inline Rect touch_strip(int window_width, Rect area)
{
    return { window_width - ScrollableList::STRIP_WIDTH, area.y, ScrollableList::STRIP_WIDTH, area.h };
}

// Once the screen has a selection, the list follows it and keeps it in view (with touch on, a finger scrolls
// away from it freely).
void follow_selection(ScrollableList& list, const std::optional<std::size_t>& selected);

// Whether the row is drawn filled (the hover mark) rather than outlined or plain.
inline bool row_is_filled(
    const ScrollableList& list, const std::optional<std::size_t>& selected, std::size_t row)
{
    return selected != row && list.enabled && list.hover_index == row;
}

// Draws a row's text at the place that `place(image)` gives. Where the part of it that shows (within the
// target's clip) lies clear of the row mark's outline and rounded corners, it stands on one solid colour
// (`under`): the text composed on that colour once is copied. Elsewhere, or over a colour that is not
// opaque, it is blended over what is there.
template <typename Place>
void draw_row_text(DrawSurface& target, TextCache& texts, const Font& font, std::string_view text,
    Color color, Color under, Rect row_rect, Place&& place)
{
    const DrawSurface& composed = texts.get_on(font, text, color, under);
    const Point at = place(composed);
    const Rect shown = Rect { at.x, at.y, composed.width(), composed.height() }.intersection(target.clip());
    constexpr int EDGE = std::max(ScrollableList::OUTLINE_WIDTH, ScrollableList::CORNER_RADIUS);
    const Rect clear = row_rect.inflated(-2 * EDGE, -2 * EDGE);
    if (under.a == 255 && (shown.empty() || clear.intersection(shown) == shown))
        copy_pixels(target, composed, at);
    else
        blit(target, texts.get(font, text, color), at);
}

// The selected row's outline, or the hover fill of a row under the pointer.
void draw_row_mark(DrawSurface& target, const ScrollableList& list,
    const std::optional<std::size_t>& selected, std::size_t row, Rect row_rect, Color color);

// Calls draw(i, y) for every row that is not wholly beyond an edge of the area (a row that only touches the
// area counts), first to last, with the row's top edge y. Rows above the view are skipped without a visit.
template <typename DrawRow>
void for_each_shown_row(Rect area, int line_height, int offset_y, std::size_t count, DrawRow&& draw)
{
    const long long first = offset_y / line_height > 0 ? offset_y / line_height - 1 : 0;
    for (auto i = static_cast<std::size_t>(first); i < count; ++i) {
        const long long y
            = static_cast<long long>(area.y) + static_cast<long long>(i) * line_height - offset_y;
        if (y > area.bottom())
            break;
        if (y + line_height >= area.y)
            draw(i, static_cast<int>(y));
    }
}

} // namespace orro
