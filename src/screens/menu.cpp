#include "screens/menu.hpp"

#include "base/fingerprint.hpp"

#include <optional>
#include <string>
#include <vector>

namespace orro {

namespace {

std::vector<MenuOptions::Option> menu_entries(bool with_playlists)
{
    using O = MenuOptions;
    if (with_playlists)
        return { O::SONGS, O::ALBUMS, O::ARTISTS, O::PLAYLISTS, O::NOW_PLAYING };
    return { O::SONGS, O::ALBUMS, O::ARTISTS, O::NOW_PLAYING };
}

std::vector<std::string> labels(const std::vector<MenuOptions::Option>& entries)
{
    std::vector<std::string> out;
    for (const MenuOptions::Option o : entries)
        out.push_back(o < MainMenu::OPTIONS.size() ? MainMenu::OPTIONS[o] : MainMenu::PLAYLISTS_LABEL);
    return out;
}

} // namespace

MainMenu::MainMenu(
    const FontSet& fonts, const Palette& colors, DrawSurface& screen_, Touch touch, bool with_playlists)
    : screen(screen_)
    , font_item(fonts.item)
    , C_TEXT(colors.text_dark)
    , C_ACCENT(colors.accent)
    , list(labels(menu_entries(with_playlists)),
          { 5, 5, screen_.width() - 10, static_cast<int>(menu_entries(with_playlists).size()) * LINE_HEIGHT },
          font_item, LINE_HEIGHT, C_TEXT, BACKGROUND, C_ACCENT)
    , entries(menu_entries(with_playlists))
{
    // The entries always fit: the menu needs no strip and has nothing to go back to.
    if (touch == Touch::On)
        list.set_touch(std::nullopt, ScrollableList::StripLabel::Letter);
}

ScreenResult MainMenu::handle_event(const InputEvent& event)
{
    list.handle_event(event);
    // A tap on an entry chooses it as Enter does.
    const bool tapped = list.take_tap().has_value();
    if ((event.is_key(Key::Enter) || tapped) && list.selected_index < entries.size())
        return result::MenuEntry { entries[list.selected_index] };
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
