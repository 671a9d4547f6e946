/*
 * Builds the menu's rows, two of them optional, and turns a chosen row into its option. The list's
 * labels and the entries vector both come from menu_entries with the same flags, so a row index in
 * the list finds its option in entries. Input goes to the list first, which also draws the rows.
 */
#include "screens/menu.hpp"

#include "base/fingerprint.hpp"

#include <optional>
#include <string>
#include <vector>

namespace orro {

namespace {

std::vector<MenuOptions::Option> menu_entries(bool with_playlists, bool with_search)
{
    using O = MenuOptions;
    std::vector<O::Option> entries { O::SONGS, O::ALBUMS, O::ARTISTS };
    if (with_playlists)
        entries.push_back(O::PLAYLISTS);
    entries.push_back(O::NOW_PLAYING);
    if (with_search)
        entries.push_back(O::SEARCH);
    return entries;
}

std::vector<std::string> labels(const std::vector<MenuOptions::Option>& entries)
{
    std::vector<std::string> out;
    // An option's value, not its row, picks the label: with playlists, Now Playing is in row 4 but
    // still takes OPTIONS[3].
    for (const MenuOptions::Option o : entries)
        out.push_back(o < MainMenu::OPTIONS.size() ? MainMenu::OPTIONS[o]
                : o == MenuOptions::PLAYLISTS      ? MainMenu::PLAYLISTS_LABEL
                                                   : MainMenu::SEARCH_LABEL);
    return out;
}

} // namespace

// The list is declared before entries and so is initialised first; it cannot read entries yet and
// calls menu_entries itself. Its height follows the row count: four entries give 160 pixels, six
// give 240.
MainMenu::MainMenu(const FontSet& fonts, const Palette& colors, DrawSurface& screen_, Touch touch,
    bool with_playlists, bool with_search)
    : screen(screen_)
    , font_item(fonts.item)
    , C_TEXT(colors.text_dark)
    , C_ACCENT(colors.accent)
    , list(labels(menu_entries(with_playlists, with_search)),
          { 5, 5, screen_.width() - 10,
              static_cast<int>(menu_entries(with_playlists, with_search).size()) * LINE_HEIGHT },
          font_item, LINE_HEIGHT, C_TEXT, BACKGROUND, C_ACCENT)
    , entries(menu_entries(with_playlists, with_search))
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
