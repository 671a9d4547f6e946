// Tab pages: `Tab`, one named tab of a vertical column, and `TabManager`, which builds the tabs, keeps the
// active one and a window of visible tabs, and draws the page indicator (a column of dots at the right edge).
//
// Where the tabs stand on screen: the tab in place k of the window (k = index - first_visible) stands where
// tab k stands unscrolled, its top edge at tab.margin + k * (tab.height + tab.margin) with the tabs' own
// values. `TabManager::tab_screen_y` / `tab_screen_rect` give that placement; the manager's hit test uses
// them, and the owner draws each tab of the window with `tab.draw(surface, manager.tab_screen_y(i), ...)`
// after `manager.draw(surface)` (which brings the window up to date), so a press hits what was drawn.
//
// Their look: a `Tab` is given a `TabStyle`, the manager a `TabPagesStyle` for its window and dots (and the
// `TabStyle` for the tabs it builds), both handed in by the owner (built once by `tab_style` and
// `tab_pages_style` in widget_styles.hpp). The two may disagree on the tabs' height and margin: the manager's
// own values size the window.
#pragma once

#include "base/geometry.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"
#include "ui_elements/widget_support.hpp"

#include <string>
#include <vector>

namespace orro {

struct TabStyle {
    FontSpec font;
    int margin = 5; // left of the tabs and between them
    int height = 40;
    int width = 120;
    Color fill;
    Color active_fill;
    Color text;
    int radius = 0;
};

// The manager's values: how many tabs its window holds (screen height over tab height plus margin) and where
// the page-indicator dots stand.
struct TabPagesStyle {
    int tab_height = 40;
    int tab_margin = 5;
    int screen_width = 480;
    int screen_height = 320;
    int dot_radius = 4;
    int dot_spacing = 10;
    Color dot;
    Color dot_active;
};

class Tab {
public:
    Tab(std::string name, int index, const TabStyle& style);

    // Draws the tab with its top edge at `y_offset`, in the active colour when `active`.
    void draw(DrawSurface& surface, int y_offset, bool active = false) const;

    std::string name;
    int index = 0;
    int base_y = 0;
    Rect rect;
    Font font;

private:
    Color fill_;
    Color active_fill_;
    Color text_;
    int radius_ = 0;
};

class TabManager {
public:
    TabManager(const std::vector<std::string>& tab_names, const TabStyle& tabs, const TabPagesStyle& pages);

    // A left press on a tab of the window makes it active; a wheel step (or a press of button 4 / 5) moves
    // the window by one tab. The window is brought back to the active tab only by the next draw.
    void handle_event(const InputEvent& event);
    // Moves the window so that it holds the active tab.
    void update_visible();
    // Brings the window up to date and draws the page indicator.
    void draw(DrawSurface& surface);
    int get_active_index() const { return active; }

    // The number of tabs, and the end (exclusive) of the window: first_visible + visible_count or fewer.
    int tab_count() const { return static_cast<int>(tabs.size()); }
    int window_end() const;
    // The y of the top edge on screen of the tab at `index` (a tab of the window; others get the same
    // formula, above or below the screen).
    [[nodiscard]] int tab_screen_y(int index) const;
    // The tab's rectangle on screen: its own rect with y = tab_screen_y(index).
    [[nodiscard]] Rect tab_screen_rect(int index) const;
    // The centres of the indicator dots, one per tab.
    [[nodiscard]] std::vector<Point> dot_centers() const;

    std::vector<Tab> tabs;
    int active = 0;
    int first_visible = 0;
    int visible_count = 1;

private:
    void _scroll(int steps);

    TabPagesStyle pages_;
};

} // namespace orro
