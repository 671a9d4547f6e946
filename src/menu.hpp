// The main menu: the hub from which the user goes to the songs, albums, artists or back to the player.
#pragma once

#include "main.hpp"

#include <array>
#include <string>

namespace orro {

class MainMenu final : public Screen {
public:
    static inline const std::array<std::string, 4> OPTIONS { "Songs", "Albums", "Artists", "Now Playing" };

    MainMenu(const FontSet& fonts, const Palette& colors, DrawSurface& screen);

    ScreenResult handle_event(const InputEvent& event) override;
    void update() override { }
    void draw() override;

    DrawSurface& screen;
    const Font& font_item;
    Color C_TEXT;
    Color C_ACCENT;
    std::size_t selected = 0;
};

} // namespace orro
