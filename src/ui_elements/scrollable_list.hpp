// The one list widget: a column of text rows of equal height in a fixed rectangle, scrolled by whole rows
// with the wheel, kept on the selection by the arrow keys, reporting a choice by its row's text.
#pragma once

#include "gfx/geometry.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"
#include "ui_elements/text_cache.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orro {

class ScrollableList {
public:
    using Callback = std::function<void(const std::string&)>;
    using Icons = std::vector<std::optional<DrawSurface>>;

    // `icons`, when not empty, gives row i the picture in entry i (rows beyond it have none). The list keeps
    // its font by reference: the font must outlive it.
    ScrollableList(std::vector<std::string> items, Rect rect, const Font& font, int line_height,
        Color text_color, Color bg_color, Color sel_color, Callback callback = {}, Icons icons = {},
        Point icon_size = { 24, 24 }, int icon_padding = 5);

    ScrollableList(const ScrollableList&) = delete;
    ScrollableList& operator=(const ScrollableList&) = delete;

    void set_enabled(bool flag);
    // Scrolls just far enough that the selected row is wholly in view (when the area is tall enough).
    void _ensure_visible();
    void handle_event(const InputEvent& event);
    // Hover from the pointer's current position.
    void update();
    void draw(DrawSurface& surface);

    // The row under a point of the target, if the point is inside the area and a row is there.
    std::optional<std::size_t> row_at(Point p) const;

    // Fields, read (and `selected_index` written) by the owners.
    std::vector<std::string> items;
    Rect rect;
    const Font& font;
    int line_h;
    Color text_color;
    Color bg_color;
    Color sel_color;
    Callback callback;
    Icons icons;
    Point icon_size; // (width, height)
    int icon_padding;
    bool enabled = true;
    int offset_y = 0;
    std::optional<std::size_t> hover_index;
    std::size_t selected_index = 0;
    int max_offset = 0;

private:
    void clamp_offset(long long offset);

    // Each row's picture scaled to `icon_size`, made when first drawn and again when the picture or the size
    // changes.
    struct ScaledIcon {
        const void* source = nullptr;
        DrawSurface image;
    };

    TextCache texts_;
    std::vector<ScaledIcon> scaled_icons_;
};

} // namespace orro
