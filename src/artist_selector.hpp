// The artist screen: the tracks grouped by artist, one row per group with its number of tracks.
#pragma once

#include "main.hpp"

namespace orro {

class ArtistSelector final : public Screen {
public:
    ArtistSelector(const TrackList& tracks, const FontSet& fonts, const Palette& colors, DrawSurface& screen);
    ScreenResult handle_event(const InputEvent& event) override;
    void update() override { }
    void draw() override;

private:
    DrawSurface& screen_;
};

} // namespace orro
