// The library as the program holds it: the scan's records with, when asked for, what it takes to look at
// the folder again (each file's stamp) and the playlists that the scan found; made by a scan, or by looking
// again at an earlier one's folder.
#pragma once

#include "library/music_scan.hpp"
#include "library/playlist.hpp"

#include <string>
#include <vector>

namespace orro {

// How the library is read: the scan's options (its `playlists` and `stamps` are set here, not there), with
// the playlists (library.playlists) and the stamps (kept for looking again: library.cache, library.watch).
struct LibraryOptions {
    ScanOptions scan;
    bool playlists = false;
    bool stamps = false;
    unsigned threads = SCAN_THREADS;
};

// The records, in the scan's order. The playlists' tracks point into `tracks`, so the records move but are
// not copied (a move keeps the tracks where they are).
struct LibraryRecords {
    std::vector<Track> tracks;
    std::vector<FileStamp> stamps; // one a track with LibraryOptions::stamps, else none
    std::vector<std::string> playlist_files; // the playlists listed, as paths from the music folder
    std::vector<FileStamp> playlist_stamps; // one a playlist file with LibraryOptions::stamps, else none
    std::vector<Playlist> playlists; // read and matched against `tracks`, in the order of their names

    LibraryRecords() = default;
    LibraryRecords(LibraryRecords&&) = default;
    LibraryRecords& operator=(LibraryRecords&&) = default;
    LibraryRecords(const LibraryRecords&) = delete;
    LibraryRecords& operator=(const LibraryRecords&) = delete;

    // Every track, as the screens list them.
    TrackList all() const;
    // The playlists of `playlist_files` read again, matched against `tracks`.
    void read_playlists_again(const std::string& music_dir);
};

// The folder scanned (scan_music_dir), then its playlists read. With `progress`, the scan reports to it and
// heeds its `stop` (the records are then incomplete and to be dropped). Raises
// std::filesystem::filesystem_error when the music folder cannot be listed.
LibraryRecords scan_library(
    const std::string& music_dir, const LibraryOptions& options, ScanProgress* progress = nullptr);

// What looking again found.
struct LibraryLook {
    LibraryRecords records;
    bool changed = false; // the records or the playlists differ from the earlier ones: the lists are new
    bool restamped = false; // a stamp differs (the records are to be written again)
    std::vector<std::string> unlisted; // folders whose records were kept because they could not be listed
};

// The folder of `earlier` (records kept with their stamps) looked at again (revalidate_music_dir); the
// playlists read again only when a track or a playlist file changed. With `progress`, its `stop` ends the
// look early (the result is then to be dropped). Raises std::filesystem::filesystem_error when the music
// folder cannot be listed: the earlier records then stand.
LibraryLook look_again(const std::string& music_dir, const LibraryRecords& earlier,
    const LibraryOptions& options, ScanProgress* progress = nullptr,
    std::vector<std::string>* notes = nullptr);

} // namespace orro
