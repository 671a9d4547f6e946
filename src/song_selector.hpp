// The music folder scan and the song list screen.
#pragma once

#include "track.hpp"

#include <string>
#include <vector>

namespace orro {

// Turns the music folder into the track list, in the order of the sorted file names. Raises
// std::filesystem::filesystem_error when the folder cannot be listed.
std::vector<Track> scan_music_dir(const std::string& music_dir);

} // namespace orro
