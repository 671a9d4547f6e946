// The launcher tile: a `Button` drawn as a rounded tile with an icon in its upper part; while hovered it
// takes its hover fill, an outline in the accent colour, and shows its name as a large caption at the bottom
// centre of the whole surface. `get_shell_commands` lists the executable commands found through ".PATH"; it
// lists them and never runs anything (what a tile press does is the owner's callback).
//
// Tiles of 25 pixels or less in either direction have an icon size that is not positive: their icon (and the
// red placeholder) is an empty image, so no icon is drawn; the tile itself draws as usual.
//
// Configuration: the tile's keys are read when it is built, all with defaults; the hover outline reads
// `accent_color` and the caption `font.name` at every hovered draw. The button's required keys are not read
// by a tile, which replaces the button's drawing.
#pragma once

#include "base/geometry.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"
#include "ui_elements/button.hpp"

#include <optional>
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

class AppIcon : public Button {
public:
    AppIcon(std::string name, std::string icon_path, Rect rect, Callback callback);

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
    Color text_color;
    std::string icon_path;
    DrawSurface icon;
    int _font_size = 20;

private:
    // The caption font, looked up at a hovered draw; kept while the family and size stay what they were
    // (the configuration never changes, so this saves reopening the font every frame).
    struct CaptionFont {
        std::string family;
        int size = 0;
        Font font;
    };
    const Font& _caption_font(const std::string& family, int size) const;
    mutable std::optional<CaptionFont> _caption;
};

// The lower-case key by which commands are sorted: the full Unicode lower-case mapping (U+0130 becomes "i"
// and a combining dot; a capital sigma that ends a word becomes the final sigma); bytes that are not UTF-8
// stay as escaped code points.
std::u32string command_sort_key(const std::string& name);

} // namespace orro
