/*
 * Moves a highlighted row with the Up and Down keys, draws the rows from that shared index, and
 * returns the highlighted option's text on Enter.
 */
#include "menu.hpp"

namespace orro {

MainMenu::MainMenu(const FontSet& fonts, const Palette& colors, DrawSurface& screen_)
    : screen(screen_)
    , font_item(fonts.item)
    , C_TEXT(colors.text)
    , C_ACCENT(colors.accent)
{
}

ScreenResult MainMenu::handle_event(const InputEvent& event)
{
    // The selection stops at either end instead of wrapping, which keeps it a valid index into
    // OPTIONS.
    if (event.is_key(Key::Down) && selected + 1 < OPTIONS.size())
        ++selected;
    else if (event.is_key(Key::Up) && selected > 0)
        --selected;
    else if (event.is_key(Key::Enter))
        return result::MenuEntry { OPTIONS[selected] };
    return {};
}

void MainMenu::draw()
{
    fill(screen, { 255, 255, 255 });
    for (std::size_t i = 0; i < OPTIONS.size(); ++i) {
        // Rows are 40 apart: row 2 has its frame at 85 and its text at 90.
        const int y = 5 + static_cast<int>(i) * 40;
        if (i == selected)
            draw_rect(screen, C_ACCENT, { 5, y, screen.width() - 10, 40 }, 2, 4);
        blit(screen, font_item.render(OPTIONS[i], C_TEXT), { 10, y + 5 });
    }
}

} // namespace orro
