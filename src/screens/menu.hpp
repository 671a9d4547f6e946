// The main menu: the hub from which the user goes to the songs, albums, artists or back to the player.
#pragma once

#include "screens/screen.hpp"
#include "ui_elements/scrollable_list.hpp"

#include <array>
#include <string>
#include <vector>

namespace orro {

class MainMenu final : public Screen, public MenuOptions {
public:
    // The entries' labels, in the order of Option.
    static inline const std::array<std::string, 4> OPTIONS { "Songs", "Albums", "Artists", "Now Playing" };
    // The entry after "Artists" when the menu is built with it (`library.playlists`).
    static inline const std::string PLAYLISTS_LABEL = "Playlists";
    // The entry after "Now Playing" when the menu is built with it (`browse.search`).
    static inline const std::string SEARCH_LABEL = "Search";
    static constexpr int LINE_HEIGHT = 40;
    static constexpr Color BACKGROUND { 255, 255, 255 };

    MainMenu(const FontSet& fonts, const Palette& colors, DrawSurface& screen, Touch touch = Touch::Off,
        bool with_playlists = false, bool with_search = false);
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;

    // Enter (or, with touch on, a tap on an entry) answers the selected entry's option; everything else (the
    // keypad Enter key too) answers nothing.
    ScreenResult handle_event(const InputEvent& event) override;
    void update() override;
    void cancel_gesture() override { list.cancel_gesture(); }
    void draw() override;
    std::optional<std::uint64_t> look() const override;
    bool covers_window() const override { return true; }

    DrawSurface& screen;
    const Font& font_item;
    Color C_TEXT; // the palette's text colour for white
    Color C_ACCENT;
    ScrollableList list;
    // The option of each row, in the order shown.
    std::vector<Option> entries;
};

} // namespace orro
