// library/: the music library: the track record (track.hpp), the tag reader (mp3_tags.hpp: file access,
// ID3v2 and MPEG timing) and the folder scan (this header). It includes only base/, never SDL or a screen.
//
// The music folder scan: the folder's MP3 files turned into the track list, in the order of their sorted
// names; with its pieces (the name rules, the record of one file) and a scan that also tells which records
// fell back (for orro-scan's summary).
#pragma once

#include "library/formats.hpp"
#include "library/track.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace orro {

// How many threads read the files of the scan (the calling one among them). Measured on a 2-core machine
// (scripts/bench_scan.sh): reading with 4 threads takes about half the time of reading with one, warm or
// cold, since the opens, reads and tag parsing of one file overlap the waits of another; more threads gained
// nothing.
inline constexpr unsigned SCAN_THREADS = 4;
// How many threads a scan may grow to when its files are slow to come (a folder on a network share, where
// each open and read waits a round trip): more reads in flight hide the waits.
inline constexpr std::size_t SLOW_SCAN_THREADS = 32;

// What a scan notes of a file beside its record, for telling later whether the file changed: its size and
// modification time (nanoseconds) as a stat saw them just before the file was read, and whether its record is
// the fallback one.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t mtime_ns = 0;
    bool fallback = false;
    // The same size and modification time: the file is taken as unchanged.
    bool same_file(const FileStamp& other) const { return size == other.size && mtime_ns == other.mtime_ns; }
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// What a scan reads beyond the Part's flat folder of tags.
struct ScanOptions {
    // Walks the folder's tree: sub-folders (and linked folders, each read once however many paths lead to
    // it) down to MAX_SCAN_DEPTH, passing over hidden folders and "._" entries; a track's file is its whole
    // path, and the tracks come in the order of their paths, folder by folder.
    bool recursive = false;
    // Fields that no ID3v2 frame gives come from an ID3v1 tag.
    bool id3v1 = false;
    // Reads the album artist, compilation flag, disc and track numbers (for the tag order and the grouping by
    // album artist).
    bool collection = false;
    // The formats whose files are listed (library.formats): MP3 alone unless told otherwise.
    FormatSet formats = FormatSet::mp3_only();
    // When given, receives the paths (from the music folder, in the order of paths) of the playlist files
    // (.m3u, .m3u8) that the listing comes across, at most MAX_PLAYLISTS of them.
    std::vector<std::string>* playlists = nullptr;
    // When given, receives one stamp a record (by the record's index): each entry is looked at (one stat)
    // before it is read.
    std::vector<FileStamp>* stamps = nullptr;
};

// The bounds of a tree walk: how deep folders are read (the music folder is depth 0), how many folders and
// ".mp3" entries are taken in all, and how many lines about folders passed over are written (then one line
// with the count of the rest).
inline constexpr unsigned MAX_SCAN_DEPTH = 16;
inline constexpr std::size_t MAX_SCAN_FOLDERS = 100'000;
inline constexpr std::size_t MAX_SCAN_FILES = 1'000'000;
inline constexpr std::size_t MAX_SCAN_NOTES = 20;

// The order of a scan's records by their names from the music folder: for a tree (`recursive`) by path,
// folder by folder (bytes compared unsigned, "/" before every other byte); else by name, bytes compared
// unsigned (code point order for UTF-8 names).
bool scan_order_less(bool recursive, std::string_view a, std::string_view b);

// Whether a name ends in ".mp3" in any mix of case.
bool has_mp3_suffix(std::string_view name);

// The name without its format's suffix (".mp3", ".flac", ...; four characters for a name of no format); a
// name made only of dots before that suffix is its own stem.
std::string file_stem(std::string_view name);

// The folder path, a "/" (unless the path already ends with one) and the name.
std::string join_path(std::string_view folder, std::string_view name);

// The kind of a folder entry as far as the scan cares: only a regular file (or a link to one) is opened.
enum class EntryKind { RegularFile, Other };

// One copy of each text in a store, shared by every record that holds it: the album and artist names of a
// library repeat across its tracks. Safe to use from several threads at once: the texts are spread by their
// hash over SHARDS tables, each with its own lock, so that the scan's threads seldom wait for one another.
// Each table is open-addressed and at most half full, with every text's hash beside it: a lookup reads one
// slot, and the text itself only when the hashes agree. The tables live only as long as the pool (the scan);
// the texts stay in the store.
class TextPool {
public:
    explicit TextPool(TextStore& store)
        : store_(store)
    {
    }
    // Where the text lies in the store (null for the empty text); equal texts answer the same place.
    const char* intern(std::string_view text);

private:
    static constexpr std::size_t SHARDS = 16;
    struct Slot {
        std::size_t hash = 0;
        const char* text = nullptr; // null: a free slot
    };
    struct Shard {
        std::mutex mutex;
        std::vector<Slot> slots; // a power of two of them, or none
        std::size_t used = 0;
    };
    static void grow(Shard& shard);
    TextStore& store_;
    Shard shards_[SHARDS];
};

// How far a scan has come, read by another thread while the scan runs (the start-up display): `listed` turns
// true once the folder is listed and `total` holds its number of ".mp3" entries; `done` counts the records
// made. Setting `stop` makes the scan take no further file: it returns as soon as the files being read are
// done, and its result is then incomplete and to be dropped.
struct ScanProgress {
    std::atomic<bool> listed { false };
    std::atomic<std::size_t> total { 0 };
    std::atomic<std::size_t> done { 0 };
    std::atomic<bool> stop { false };
};

// The record of one file of the folder, and whether it is the fallback record (length 0, the stem as title,
// "Unknown" album and artist) because the file could not be read as tagged MPEG audio.
struct ScannedTrack {
    Track track;
    bool fallback = false;
};

// The record for the entry `name` of `folder`, its texts in a store of its own. Never throws for bad file
// contents.
ScannedTrack scan_file(
    std::string_view folder, const std::string& name, EntryKind kind, const ScanOptions& options = {});

// The whole scan, in the order of the sorted names, the files read by `threads` threads (the calling one
// among them; 1 reads them all on the calling thread), more (up to SLOW_SCAN_THREADS) when each file keeps a
// thread waiting long. The records are the same for every number of threads.
// Raises std::filesystem::filesystem_error when the folder cannot be listed.
// A tree walk writes a line for each folder it passes over (unreadable, too deep, past a bound) to standard
// output, or to `notes` when given.
std::vector<ScannedTrack> scan_music_dir_detailed(const std::string& music_dir,
    unsigned threads = SCAN_THREADS, const ScanOptions& options = {},
    std::vector<std::string>* notes = nullptr);

// Turns the music folder into the track list, in the order of the sorted file names, reading the files with
// `threads` threads (1: on the calling thread alone). The records are the same for every number of threads.
// When `progress` is given, the scan reports to it as it goes and heeds its `stop`.
// Raises std::filesystem::filesystem_error when the folder cannot be listed.
std::vector<Track> scan_music_dir(const std::string& music_dir, unsigned threads = SCAN_THREADS,
    ScanProgress* progress = nullptr, const ScanOptions& options = {});

// The music folder looked at again: listed as a scan lists it (one listing a folder) and each entry looked
// at (one stat); a file whose size and modification time are those of its stamp keeps its record, any other
// one (changed or new) is read as a scan reads it. A record whose file is no longer listed is dropped only
// when its folder was listed without error: the records of a folder that could not be listed (a share gone
// away, a folder made unreadable) are kept, at their places in the order. The records come in the order a
// scan of the folder as it now is gives, and equal a scan's when no listing failed.
struct Revalidation {
    std::vector<Track> tracks;
    std::vector<FileStamp> stamps; // one a track
    bool changed = false; // a record was added, dropped or read again to another one
    bool restamped = false; // a file was read again (its stamp is new), whether or not its record changed
    std::vector<std::string> unlisted; // the folders (from the music folder, with their "/") not listed whole
};
// `tracks` and `stamps` are the records of an earlier scan of `music_dir` with the same options (a stamp a
// track). With `progress`, its `stop` ends the look early: the result is then to be dropped. Raises
// std::filesystem::filesystem_error when the music folder itself cannot be listed.
Revalidation revalidate_music_dir(const std::string& music_dir, const std::vector<Track>& tracks,
    const std::vector<FileStamp>& stamps, unsigned threads = SCAN_THREADS, ScanProgress* progress = nullptr,
    const ScanOptions& options = {}, std::vector<std::string>* notes = nullptr);

} // namespace orro
