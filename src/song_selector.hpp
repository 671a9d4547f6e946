// The music folder scan and the song list screen.
#pragma once

#include "main.hpp"
#include "track.hpp"

#include <string>
#include <vector>

namespace orro {

// Turns the music folder into the track list, in the order of the sorted file names. Raises
// std::filesystem::filesystem_error when the folder cannot be listed.
std::vector<Track> scan_music_dir(const std::string& music_dir);

// The song list: every track of a list with its duration.
class SongSelector final : public Screen {
public:
    SongSelector(TrackList tracks, const FontSet& fonts, const Palette& colors, DrawSurface& screen);
    ScreenResult handle_event(const InputEvent& event) override;
    void update() override { }
    void draw() override { }

    TrackList tracks;
};

} // namespace orro
