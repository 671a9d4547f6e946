#include "song_selector.hpp"

#include <algorithm>
#include <filesystem>

namespace orro {

std::vector<Track> scan_music_dir(const std::string& music_dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(music_dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<Track> tracks;
    for (const auto& name : names)
        if (name.size() >= 4 && name.ends_with(".mp3"))
            tracks.push_back(
                { name.substr(0, name.size() - 4), music_dir + "/" + name, 0.0, "Unknown", "Unknown" });
    return tracks;
}

} // namespace orro
