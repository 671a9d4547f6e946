#include "screens/menu.hpp"

#include <optional>

namespace orro {

MainMenu::MainMenu(const FontSet& fonts, const Palette& colors, DrawSurface& screen_)
    : screen(screen_)
    , font_item(fonts.item)
    , C_TEXT(colors.text_dark)
    , C_ACCENT(colors.accent)
    , list(std::vector<std::string>(OPTIONS.begin(), OPTIONS.end()),
          { 5, 5, screen_.width() - 10, static_cast<int>(OPTIONS.size()) * LINE_HEIGHT }, font_item,
          LINE_HEIGHT, C_TEXT, BACKGROUND, C_ACCENT)
{
}

ScreenResult MainMenu::handle_event(const InputEvent& event)
{
    list.handle_event(event);
    if (event.is_key(Key::Enter) && list.selected_index < OPTIONS.size())
        return result::MenuEntry { OPTIONS[list.selected_index] };
    return {};
}

void MainMenu::update()
{
    list.update();
}

void MainMenu::draw()
{
    // The whole window, whatever clip an earlier drawing left.
    const Rect saved_clip = screen.clip();
    screen.set_clip(std::nullopt);
    fill(screen, BACKGROUND);
    list.draw(screen);
    screen.set_clip(saved_clip);
}

} // namespace orro
