// The launcher tile: a `Button` drawn as a rounded tile with an icon in its upper part; while hovered it
// takes its hover fill, an outline in the accent colour, and shows its name as a large caption at the bottom
// centre of the whole surface. `get_shell_commands` lists the executable commands found through ".PATH"; it
// lists them and never runs anything (what a tile press does is the owner's callback).
//
// Tiles of 25 pixels or less in either direction have an icon size that is not positive: their icon (and the
// red placeholder) is an empty image, so no icon is drawn; the tile itself draws as usual.
//
// Its look is an `AppIconStyle` that the owner hands in (built once by `app_icon_style` in
// widget_styles.hpp); a tile replaces the button's drawing and takes no `ButtonStyle`. Its `font` (the
// button's) is the caption's.
#pragma once

#include "base/geometry.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"
#include "ui_elements/button.hpp"
#include "ui_elements/widget_support.hpp"

#include <string>
#include <vector>

namespace orro {

// A command found by `AppIcon::get_shell_commands`: its file name, the same name again (the tile's label),
// and the icon path that the caller passed.
struct ShellCommand {
    std::string name;
    std::string label;
    std::string icon_path;

    bool operator==(const ShellCommand&) const = default;
};

struct AppIconStyle {
    Color fill;
    Color hover_fill;
    Color border; // the tile's own accent
    Color outline; // the hover outline
    Color text; // the caption
    int radius = 15;
    FontSpec caption { "Arial", 32 };
};

class AppIcon : public Button {
public:
    // The icon's stand-in when its file cannot serve: opaque red.
    static constexpr Color ICON_FALLBACK { 255, 0, 0, 255 };

    AppIcon(std::string name, std::string icon_path, Rect rect, const AppIconStyle& style, Callback callback);

    void draw(DrawSurface& surface) const override;

    // The executable commands of the folders named by the variable ".PATH" (never "PATH"): empty entries are
    // the working folder, names beginning with "." are skipped, each name once, sorted by lower-case name
    // (stable). Missing or unreadable folders are passed over.
    static std::vector<ShellCommand> get_shell_commands(const std::string& icon_fallback);

    // Where the icon stands: centred across the tile, its top at rect y + 12.
    [[nodiscard]] Point icon_position() const;
    // The hover outline's rectangle: `rect` grown by 3 pixels on every side.
    [[nodiscard]] Rect outline_rect() const { return { rect.x - 3, rect.y - 3, rect.w + 6, rect.h + 6 }; }

    Color bg_active;
    Color bg_idle;
    int border_radius = 15;
    Color border_color;
    Color outline_color;
    Color text_color;
    std::string icon_path;
    DrawSurface icon;
};

// The lower-case key by which commands are sorted: the full Unicode lower-case mapping (U+0130 becomes "i"
// and a combining dot; a capital sigma that ends a word becomes the final sigma); bytes that are not UTF-8
// stay as escaped code points.
std::u32string command_sort_key(const std::string& name);

} // namespace orro
