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

// Screen answers in test messages as short words: "BACK", "Songs", "PLAY_SONG 3", "SELECT_ALBUM [a.mp3,
// ...]". GoogleTest finds these through the answers' own namespace, so a failed comparison of two
// ScreenResults reads
// ('orro::result::PlaySong (index = 3)' with value PLAY_SONG 3).
namespace orro::result {
void PrintTo(const Back& answer, std::ostream* os);
void PrintTo(const MenuEntry& answer, std::ostream* os);
void PrintTo(const PlaySong& answer, std::ostream* os);
void PrintTo(const PlayList& answer, std::ostream* os);
void PrintTo(const SelectAlbum& answer, std::ostream* os);
void PrintTo(const SelectArtist& answer, std::ostream* os);
void PrintTo(const Enqueue& answer, std::ostream* os);
void PrintTo(const SelectPlaylist& answer, std::ostream* os);
} // namespace orro::result

namespace orro::test {

// A screen's answer in the same words, "nothing" for none.
std::string describe(const ScreenResult& answer);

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
