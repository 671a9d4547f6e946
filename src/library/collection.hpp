// What a collection's tags mean beyond a title, album and artist, whatever format they came from: a track or
// disc number ("3/12"), the compilation flag, the album artist a grouping takes, how names compare and sort
// when they are folded, the order of an album's songs by their numbers, and the cover file beside a track.
#pragma once

#include "library/track.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orro {

// How the album and artist screens group and order a list, beyond the exact texts in list order.
struct CollectionRules {
    // An album's and an artist's songs in the order of their tags (see order_by_tags).
    bool tag_order = false;
    // An album is the pair (album artist, album) and the artist screen groups by album artist, names compared
    // folded (fold_name) and sorted folded (sort_key).
    bool by_album_artist = false;
};

// The album artist of a compilation without one of its own.
inline constexpr std::string_view VARIOUS_ARTISTS = "Various Artists";

// A track or disc number as the tags write it: the decimal number before an optional "/" and total ("3",
// "03", "3/12", " 3 / 12 "); 0 for no number: an empty text, one that is not a number ("A", "3a", "/12"), 0,
// or one above TrackNumbers::MAX_NUMBER (a "number" of 10^30 is no number).
unsigned parse_position(std::string_view text);

// A compilation flag as the tags write it: a number other than 0 ("1").
bool parse_compilation(std::string_view text);

// The album artist that a grouping by album artist takes: the tags' album artist, else "Various Artists" for
// a compilation, else the track's artist (empty when that is empty too).
std::string_view grouping_album_artist(const Track& track);

// A name as names are compared when they are folded: surrounding spaces trimmed and case folded ("Clara
// Vance" and "clara vance " are one name). A text that is not valid UTF-8 is folded in its ASCII letters
// only.
std::string fold_name(std::string_view name);

// A name as names are sorted when they are folded: also the accents taken off ("Émile" sorts as "emile",
// between "Dvořák" and "Electric"). Names with equal keys are ordered by their own code points.
std::string sort_key(std::string_view name);

// The order of a list's songs by their tags: each album's songs together, the albums in the order in which
// they first come; within an album by disc number (none counts as disc 1), then track number, then the
// list's order; the songs without a track number keep their order after those with one. `album_of` names
// the album a track belongs to (equal views are one album).
template <typename AlbumOf> void order_by_tags(TrackList& tracks, AlbumOf&& album_of);

// The cover files looked for beside a track, in this order, in any letter case.
inline constexpr std::string_view FOLDER_COVER_NAMES[]
    = { "cover.jpg", "cover.png", "folder.jpg", "folder.png", "front.jpg", "front.png" };
// The most entries of a folder looked at for a cover file: a folder of a million entries is not read through
// each time one of its tracks starts.
inline constexpr std::size_t MAX_COVER_FOLDER_ENTRIES = 10'000;

// The most bytes a cover file may hold: a larger one is passed over, as a picture over a limit is.
inline constexpr std::uint64_t MAX_FOLDER_COVER_BYTES = 32ull << 20;

// The bytes of a cover file; nullopt when it is not a regular file, cannot be read or holds more than
// MAX_FOLDER_COVER_BYTES. Never throws for the file system; never waits on a FIFO.
std::optional<std::vector<std::uint8_t>> read_folder_cover(const std::string& path);

// The path of the first cover file (by FOLDER_COVER_NAMES) that is a regular file, or a link to one, in the
// folder of the file at `track_path`; when there is none there and that folder is a disc's (is_disc_folder),
// in the folder above it, the album's. Nullopt when there is none or the folders cannot be listed. Never
// throws for the file system.
std::optional<std::string> find_folder_cover(std::string_view track_path);

// Whether a folder's name is that of one disc of an album: "Disc", "Disk" or "CD" in any case, then a number,
// with or without a space, '_', '-' or '.' between ("Disc 1", "CD2", "disc_03"), and after the number
// nothing or such a sign and any words ("Disc 2 - Live").
bool is_disc_folder(std::string_view name);

// ---- Implementation ---------------------------------------------------------------------------------

namespace detail {
// Sorts the tracks by (album's first place, disc, has a track number, track number, list place).
void order_by_tags(TrackList& tracks, const std::vector<std::size_t>& album_first);
} // namespace detail

template <typename AlbumOf> void order_by_tags(TrackList& tracks, AlbumOf&& album_of)
{
    // Each track's album, numbered by the album's first place in the list.
    std::vector<std::size_t> album_first(tracks.size());
    std::unordered_map<std::string_view, std::size_t> first_place;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const std::string_view album = tracks[i] ? album_of(*tracks[i]) : std::string_view();
        album_first[i] = first_place.try_emplace(album, i).first->second;
    }
    detail::order_by_tags(tracks, album_first);
}

} // namespace orro
