// The album screen: the tracks grouped by album, one row per group with its number of tracks.
#pragma once

#include "main.hpp"

namespace orro {

class AlbumSelector final : public Screen {
public:
    AlbumSelector(const TrackList& tracks, const FontSet& fonts, const Palette& colors, DrawSurface& screen);
    ScreenResult handle_event(const InputEvent& event) override;
    void update() override { }
    void draw() override;

private:
    DrawSurface& screen_;
};

} // namespace orro
