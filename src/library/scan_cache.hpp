// The scan's records kept between runs (library.cache): one file for each music folder and the settings
// that change its records, in the per-user cache folder, written whole after a scan or a look at the folder
// again, and read at start instead of the folder's files. A file that cannot be read as written here (none
// yet, cut short, changed bytes, another version, folder or settings, too large, not a regular file) is
// refused with the reason; the caller then scans.
#pragma once

#include "library/library_records.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orro {

// The layout's version: a file of another one is refused.
inline constexpr std::uint32_t SCAN_CACHE_VERSION = 1;
// The largest file read, and written: the scan's bound of tracks (MAX_SCAN_FILES) at 1 KiB each, their
// texts, numbers and stamps, the playlists within the same budget. A library that would need more is not
// kept (a line says so) and is scanned at each start.
inline constexpr std::uint64_t SCAN_CACHE_BYTES_A_TRACK = 1024;
inline constexpr std::uint64_t MAX_SCAN_CACHE_BYTES = MAX_SCAN_FILES * SCAN_CACHE_BYTES_A_TRACK;
// The longest text of a record (a name from the music folder, a title, an album or artist name, a playlist
// line): what a path or a tag text at its own limit can take.
inline constexpr std::uint32_t MAX_SCAN_CACHE_TEXT = 16 * 1024;

// What a cache file belongs to: the music folder (made absolute) and the settings that change the records
// (the formats, library.recursive, library.id3v1, the collection's fields, library.playlists).
struct ScanCacheKey {
    std::string folder;
    std::uint32_t settings = 0;
    friend bool operator==(const ScanCacheKey&, const ScanCacheKey&) = default;
};
ScanCacheKey scan_cache_key(const std::string& music_dir, const LibraryOptions& options);

// The cache folder: $XDG_CACHE_HOME/orro when that is an absolute path, else ~/.cache/orro; empty when
// neither can be told (no home folder).
std::filesystem::path scan_cache_dir();
// The file of `key` in `dir`: "scan-" and 16 hexadecimal digits of a hash of the key.
std::filesystem::path scan_cache_file(const std::filesystem::path& dir, const ScanCacheKey& key);

// Writes the records (with their stamps) as `file`, whole or not at all (the folder made when missing).
// Raises std::system_error when a write fails, std::length_error when they would take more than
// MAX_SCAN_CACHE_BYTES: the file written before then stays.
void write_scan_cache(
    const std::filesystem::path& file, const ScanCacheKey& key, const LibraryRecords& records);

// The records in `file`, when it is a cache of `key`, as a scan of `music_dir` (the folder as configured:
// the tracks' paths begin with it) makes them; else none, with `why` the reason in a few words ("there is
// none" when no file was ever written). Opens nothing but `file`, never waits on it (a FIFO or a device is
// refused unopened) and never throws for what the file holds.
std::optional<LibraryRecords> read_scan_cache(const std::filesystem::path& file, const ScanCacheKey& key,
    const std::string& music_dir, std::string& why);

} // namespace orro
