// Playlists: the .m3u and .m3u8 files of the collection, read as lists of paths and matched against the
// scanned library. A playlist only ever names tracks that the scan already made: an entry that is not one of
// them (a file outside the music folder, a device, a FIFO, a web address, another playlist) is passed over,
// so a playlist can never make the player open anything the scan did not.
#pragma once

#include "library/track.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orro {

// What one playlist may cost: the bytes read of its file (a longer file is read up to here and its last,
// cut line dropped), the length of a line (a longer one is no path and is passed over) and the entries kept.
inline constexpr std::size_t PLAYLIST_MAX_BYTES = 4 * 1024 * 1024;
inline constexpr std::size_t PLAYLIST_MAX_LINE = 4096;
inline constexpr std::size_t PLAYLIST_MAX_ENTRIES = 100'000;
// How many playlists the scan reads, and how many lines about passed-over entries one playlist writes (then
// one line with the number of the rest).
inline constexpr std::size_t MAX_PLAYLISTS = 1000;
inline constexpr std::size_t PLAYLIST_MAX_MESSAGES = 10;

// Whether a name ends in ".m3u" or ".m3u8" in any mix of case.
bool has_playlist_suffix(std::string_view name);

// The name shown for a playlist file: its name without the folder and the suffix.
std::string playlist_name(std::string_view file);

// The entries of a playlist's text, in the file's order: each a path (joined to `folder`, the playlist's
// own folder, when relative; "file://" addresses decoded), lexically normal. Lines starting with "#" are
// directives (#EXTM3U, #EXTINF) or comments; CR LF and a UTF-8 byte order mark are understood. With
// `utf8_only` (.m3u8) the text is UTF-8; else it is UTF-8 when valid, Latin-1 otherwise. `skipped` (when
// given) receives one description for each line that names no file (a web address, an over-long line).
std::vector<std::string> parse_playlist(std::string_view text, std::string_view folder, bool utf8_only,
    std::vector<std::string>* skipped = nullptr);

// A playlist read and matched against the library.
struct Playlist {
    std::string name; // as shown
    std::string file; // the playlist file's path
    TrackList tracks; // the entries that are tracks of the library, in the file's order
    std::vector<std::string>
        messages; // one line for each entry passed over (bounded), none when all are tracks
};

// Finds library tracks by their path. The paths are compared after making them absolute and lexically
// normal, so "./Music/a.mp3", "Music//a.mp3" and the absolute form meet; links are not followed.
class TrackPaths {
public:
    explicit TrackPaths(const TrackList& tracks);
    // The track at that (normal, absolute) path, or null.
    const Track* find(const std::string& path) const;
    // The path made comparable: absolute (against the working folder) and lexically normal.
    static std::string key(std::string_view path);

private:
    std::vector<std::pair<std::string, const Track*>> by_path_; // sorted by path
};

// Reads the playlist file (a regular file only, at most PLAYLIST_MAX_BYTES of it) and keeps its entries that
// are tracks of the library. Never throws: a file that cannot be read gives an empty playlist and a message.
Playlist read_playlist(const std::string& file, const TrackPaths& library);

// The playlists of the music folder, as the scan listed them (`files`: paths from the folder), read and
// matched against the scan's tracks; sorted by name (as unsigned bytes: code point order), then by file.
std::vector<Playlist> read_playlists(
    const std::string& music_dir, const std::vector<std::string>& files, const TrackList& tracks);

} // namespace orro
