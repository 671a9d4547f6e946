// The pieces of the music folder scan: the name rules, the record of one file, and a scan that also tells
// which records fell back (for orro-scan's summary).
#pragma once

#include "track.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace orro {

// Whether a name ends in ".mp3" in any mix of case.
bool has_mp3_suffix(std::string_view name);

// The name without its ".mp3" ending; a name made only of dots before that ending is its own stem.
std::string file_stem(std::string_view name);

// The folder path, a "/" (unless the path already ends with one) and the name.
std::string join_path(std::string_view folder, std::string_view name);

// The kind of a folder entry as far as the scan cares: only a regular file (or a link to one) is opened.
enum class EntryKind { RegularFile, Other };

// The record of one file of the folder, and whether it is the fallback record (length 0, the stem as title,
// "Unknown" album and artist) because the file could not be read as tagged MPEG audio.
struct ScannedTrack {
    Track track;
    bool fallback = false;
};

// The record for the entry `name` of `folder`. Never throws for bad file contents.
ScannedTrack scan_file(std::string_view folder, const std::string& name, EntryKind kind);

// The whole scan, in the order of the sorted names. Raises std::filesystem::filesystem_error when the
// folder cannot be listed.
std::vector<ScannedTrack> scan_music_dir_detailed(const std::string& music_dir);

} // namespace orro
