// The player screen: plays the chosen track and shows what is playing.
#pragma once

#include "main.hpp"

namespace orro {

class PlayerScreen final : public Screen {
public:
    PlayerScreen(TrackList tracks, std::size_t current_idx, const FontSet& fonts, const Palette& colors,
        DrawSurface& screen);
    ScreenResult handle_event(const InputEvent& event) override;
    void update() override { }
    void draw() override { }

    TrackList tracks;
    std::size_t current;
};

} // namespace orro
