// Helpers for the tests of the screens: the real fonts and the default palette, track lists made in memory,
// and the comparison of a drawn region with a reference drawing.
#pragma once

#include "gfx/surface.hpp"
#include "library/track.hpp"
#include "screens/screen.hpp"
#include "support/test_support.hpp"

#include <ostream>
#include <string>
#include <vector>

namespace orro {
// Screen answers in test messages: "nothing", "BACK", "Songs", "PLAY_SONG 3", "SELECT_ALBUM [a.mp3, ...]".
void PrintTo(const ScreenResult& answer, std::ostream* os);
} // namespace orro

namespace orro::test {

// The fonts of the default configuration, loaded once (the platform is started first).
const FontSet& default_fonts();
// The palette of the default configuration.
Palette default_palette();

// Owns a set of tracks and hands out a list over them; records are never moved after construction.
class TrackStore {
public:
    explicit TrackStore(std::vector<Track> tracks)
        : tracks_(std::move(tracks))
    {
    }
    TrackStore(const TrackStore&) = delete;
    TrackStore& operator=(const TrackStore&) = delete;

    TrackList list() const;
    const Track& operator[](std::size_t i) const { return tracks_[i]; }
    std::size_t size() const { return tracks_.size(); }

private:
    std::vector<Track> tracks_;
};

} // namespace orro::test
