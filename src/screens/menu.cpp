#include "screens/menu.hpp"

#include "base/fingerprint.hpp"

#include <optional>

namespace orro {

MainMenu::MainMenu(const FontSet& fonts, const Palette& colors, DrawSurface& screen_, Touch touch)
    : screen(screen_)
    , font_item(fonts.item)
    , C_TEXT(colors.text_dark)
    , C_ACCENT(colors.accent)
    , list(std::vector<std::string>(OPTIONS.begin(), OPTIONS.end()),
          { 5, 5, screen_.width() - 10, static_cast<int>(OPTIONS.size()) * LINE_HEIGHT }, font_item,
          LINE_HEIGHT, C_TEXT, BACKGROUND, C_ACCENT)
{
    // The four entries always fit: the menu needs no strip and has nothing to go back to.
    if (touch == Touch::On)
        list.set_touch(std::nullopt, ScrollableList::StripLabel::Letter);
}

ScreenResult MainMenu::handle_event(const InputEvent& event)
{
    list.handle_event(event);
    // A tap on an entry chooses it as Enter does.
    const bool tapped = list.take_tap().has_value();
    if ((event.is_key(Key::Enter) || tapped) && list.selected_index < OPTIONS.size())
        return result::MenuEntry { static_cast<Option>(list.selected_index) };
    return {};
}

void MainMenu::update()
{
    list.update();
}

std::optional<std::uint64_t> MainMenu::look() const
{
    return list.look();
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
