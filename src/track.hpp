// The record of one music file, made once by the folder scan and never changed.
#pragma once

#include <string>
#include <vector>

namespace orro {

struct Track {
    std::string title;
    std::string file;
    double length = 0.0; // playing time in seconds
    std::string album;
    std::string artist;

    bool operator==(const Track&) const = default;
};

// A list of tracks that refers to the records of the one scan, in the scan's order.
using TrackList = std::vector<const Track*>;

} // namespace orro
