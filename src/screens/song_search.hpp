// Finding tracks, albums and artists by the words typed: each word, folded (case and accents), must stand
// somewhere in a track's title, album or artist, in any order; an album or artist matches when its own name
// holds every word.
#pragma once

#include "library/track.hpp"
#include "screens/group_selector.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orro {

struct SearchMatches {
    TrackList songs; // in the order of the list searched
    std::vector<std::size_t> albums; // groups of SongSearch::albums(), in name order
    std::vector<std::size_t> artists; // groups of SongSearch::artists(), in name order
    std::size_t size() const { return songs.size() + albums.size() + artists.size(); }
};

// Built once over a track list: the folded titles in one block, each track's album and artist group, and
// the groups' folded names. A query costs one pass over the tracks still in question: typing on at the end
// of the last query narrows its matches, anything else starts from every track.
class SongSearch {
public:
    // The characters of a query that are looked at; the rest is left out.
    static constexpr std::size_t MAX_QUERY = 256;

    // The album and artist rows are grouped as the album and artist screens group them under `rules`; a
    // song is matched by its own title, album and artist texts.
    explicit SongSearch(const TrackList& tracks, const CollectionRules& rules = {});
    SongSearch(const SongSearch&) = delete;
    SongSearch& operator=(const SongSearch&) = delete;

    // The matches of a query. No word (an empty query, or spaces only) matches nothing. The result is valid
    // until the next call.
    const SearchMatches& find(std::string_view query);

    const TrackGroups& albums() const { return albums_; }
    const TrackGroups& artists() const { return artists_; }
    std::size_t size() const { return tracks_.size(); }

private:
    bool title_has(std::uint32_t track, std::string_view word) const;

    TrackList tracks_;
    TrackGroups albums_;
    TrackGroups artists_;
    std::string titles_; // every folded title, one after another
    std::vector<std::uint32_t> title_starts_; // where each title begins, and the end of the last
    // The rows' names, folded, one per group.
    std::vector<std::string> album_names_;
    std::vector<std::string> artist_names_;
    // Each track's own album and artist text by number, and those texts folded: what a song is matched by.
    // Without the album artist rule the groups are the texts themselves and their names serve.
    std::vector<std::uint32_t> album_of_;
    std::vector<std::uint32_t> artist_of_;
    std::vector<std::string> own_albums_;
    std::vector<std::string> own_artists_;
    const std::vector<std::string>& song_albums_;
    const std::vector<std::string>& song_artists_;

    std::string last_query_; // folded
    std::vector<std::uint32_t> candidates_; // the tracks that matched it
    SearchMatches matches_;
};

// The query's folded words.
std::vector<std::string> search_words(std::string_view folded_query);

} // namespace orro
