/*
 * Builds the library's records from a music folder, either by a full scan or by checking an
 * earlier set against the folder. Both ways fill the tracks first and the playlists after, because
 * a playlist holds pointers into the tracks of its own records. The second way also compares
 * stamps and contents, to tell whether the lists are new or only the stored stamps are out of
 * date.
 */
#include "library/library_records.hpp"

#include <algorithm>
#include <cassert>
#include <sys/stat.h>

namespace orro {

namespace {

// A stamp a playlist file (a file that cannot be looked at gets none: size and time 0).
std::vector<FileStamp> playlist_stamps(const std::string& music_dir, const std::vector<std::string>& files)
{
    std::vector<FileStamp> stamps(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        struct stat st { };
        if (::stat(join_path(music_dir, files[i]).c_str(), &st) != 0)
            continue;
        stamps[i].size = static_cast<std::uint64_t>(st.st_size);
        // Whole nanoseconds: 2 s and 5 ns give 2'000'000'005.
        stamps[i].mtime_ns
            = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    }
    return stamps;
}

} // namespace

// The pointers hold only while `tracks` is neither resized nor destroyed.
TrackList LibraryRecords::all() const
{
    TrackList list;
    list.reserve(tracks.size());
    for (const Track& t : tracks)
        list.push_back(&t);
    return list;
}

void LibraryRecords::read_playlists_again(const std::string& music_dir)
{
    playlists = read_playlists(music_dir, playlist_files, all());
}

LibraryRecords scan_library(
    const std::string& music_dir, const LibraryOptions& options, ScanProgress* progress)
{
    LibraryRecords records;
    ScanOptions scan = options.scan;
    scan.playlists = options.playlists ? &records.playlist_files : nullptr;
    scan.stamps = options.stamps ? &records.stamps : nullptr;
    records.tracks = scan_music_dir(music_dir, options.threads, progress, scan);
    if (progress && progress->stop.load())
        return records;
    if (options.playlists) {
        // Looked at before they are read, as the tracks are.
        if (options.stamps)
            records.playlist_stamps = playlist_stamps(music_dir, records.playlist_files);
        // A playlist edited between the stamp and this read keeps its older stamp, so the next
        // look sees a difference and reads it again.
        records.read_playlists_again(music_dir);
    }
    return records;
}

LibraryLook look_again(const std::string& music_dir, const LibraryRecords& earlier,
    const LibraryOptions& options, ScanProgress* progress, std::vector<std::string>* notes)
{
    assert(earlier.stamps.size() == earlier.tracks.size());
    LibraryLook look;
    ScanOptions scan = options.scan;
    scan.playlists = options.playlists ? &look.records.playlist_files : nullptr;
    // The new stamps come back in `found.stamps` instead.
    scan.stamps = nullptr;
    Revalidation found = revalidate_music_dir(
        music_dir, earlier.tracks, earlier.stamps, options.threads, progress, scan, notes);
    if (progress && progress->stop.load())
        return look;
    // Moved in before any playlist is matched, since the playlists must point into this vector.
    look.records.tracks = std::move(found.tracks);
    look.records.stamps = std::move(found.stamps);
    look.changed = found.changed;
    look.restamped = found.restamped;
    look.unlisted = std::move(found.unlisted);
    if (options.playlists) {
        look.records.playlist_stamps = playlist_stamps(music_dir, look.records.playlist_files);
        // Order counts too: stamps are compared by position.
        const bool same_files = look.records.playlist_files == earlier.playlist_files
            && look.records.playlist_stamps == earlier.playlist_stamps;
        if (!same_files)
            look.restamped = true;
        if (same_files && !found.changed) {
            // The same playlists over the same records: matched to the new copies of the records.
            look.records.playlists.reserve(earlier.playlists.size());
            for (const Playlist& p : earlier.playlists) {
                Playlist copy { p.name, p.file, {}, p.messages };
                copy.tracks.reserve(p.tracks.size());
                // The index carries over, which relies on unchanged records keeping their order: a
                // pointer to `earlier.tracks[7]` becomes one to `look.records.tracks[7]`.
                for (const Track* t : p.tracks)
                    copy.tracks.push_back(
                        &look.records.tracks[static_cast<std::size_t>(t - earlier.tracks.data())]);
                look.records.playlists.push_back(std::move(copy));
            }
        } else {
            look.records.read_playlists_again(music_dir);
            // Tracks are compared by value, since the two sides point into different vectors. The
            // size test comes first, so that `b.tracks[i]` stays in range.
            const auto same = [](const Playlist& a, const Playlist& b) {
                if (a.name != b.name || a.file != b.file || a.messages != b.messages
                    || a.tracks.size() != b.tracks.size())
                    return false;
                for (std::size_t i = 0; i < a.tracks.size(); ++i)
                    if (!(*a.tracks[i] == *b.tracks[i]))
                        return false;
                return true;
            };
            // A playlist file that was rewritten with the same outcome sets `restamped` but leaves
            // `changed` alone. Lists of different lengths count as different.
            if (!std::equal(look.records.playlists.begin(), look.records.playlists.end(),
                    earlier.playlists.begin(), earlier.playlists.end(), same))
                look.changed = true;
        }
    }
    return look;
}

} // namespace orro
