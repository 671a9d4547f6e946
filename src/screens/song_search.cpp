/*
 * Matches typed words against a fixed track list. The constructor folds every title into one block
 * and gives each track a number for its album text and one for its artist text. A query is then
 * folded, split into words and run word by word over the remaining candidate tracks, while album
 * and artist rows are tested by their own names. The last folded query and its surviving
 * candidates are kept together between calls, so the next query can start from them.
 */
#include "screens/song_search.hpp"

#include "base/utf8.hpp"
#include "screens/album_selector.hpp"
#include "screens/artist_selector.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace orro {

namespace {

// Each track's group: the group of the text that the grouping takes from it.
std::vector<std::uint32_t> group_of_each(
    const TrackList& tracks, const TrackGroups& groups, const Grouping& grouping)
{
    std::unordered_map<std::string_view, std::uint32_t> by_name;
    by_name.reserve(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g)
        by_name.emplace(groups.name(g), static_cast<std::uint32_t>(g));
    // A null track keeps number 0, which names a real group; find() tests the pointer before it
    // uses the number.
    std::vector<std::uint32_t> of(tracks.size(), 0);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (!tracks[i])
            continue;
        const std::string_view name = grouping.by().name_of(*tracks[i]);
        if (const auto it = by_name.find(name); it != by_name.end())
            of[i] = it->second;
    }
    return of;
}

// Each track's own text that the grouping takes, numbered by text (the first track's text first), and each
// text folded once.
std::vector<std::uint32_t> text_of_each(
    const TrackList& tracks, const Grouping& grouping, std::vector<std::string>& folded)
{
    std::unordered_map<std::string_view, std::uint32_t> by_text;
    std::vector<std::uint32_t> of(tracks.size(), 0);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (!tracks[i])
            continue;
        const std::string_view name = grouping.by().name_of(*tracks[i]);
        // The next number is the current length of `folded`, so the vector must come in empty for
        // numbers and positions to agree. Texts that differ only in case get separate numbers with
        // equal folded forms.
        const auto [it, added] = by_text.try_emplace(name, static_cast<std::uint32_t>(folded.size()));
        if (added)
            folded.push_back(utf8::fold(name));
        of[i] = it->second;
    }
    return of;
}

std::vector<std::string> folded_names(const TrackGroups& groups)
{
    std::vector<std::string> names;
    names.reserve(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g)
        names.push_back(utf8::fold(groups.name(g)));
    return names;
}

// True for an empty word list, so find() returns early before it could match every album and
// artist.
bool has_every(std::string_view text, const std::vector<std::string>& words)
{
    return std::all_of(words.begin(), words.end(),
        [&](const std::string& w) { return text.find(w) != std::string_view::npos; });
}

} // namespace

std::vector<std::string> search_words(std::string_view folded)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < folded.size()) {
        while (i < folded.size() && folded[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < folded.size() && folded[i] != ' ')
            ++i;
        // Leading, doubled or trailing spaces add no empty word, which would be found in every
        // text. "a  moon " gives "a" and "moon", returned as "moon", "a".
        if (i > start)
            words.emplace_back(folded.substr(start, i - start));
    }
    // The longest word first: it leaves the fewest tracks for the others.
    std::stable_sort(words.begin(), words.end(),
        [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return words;
}

// The last two members are references, bound here to vectors that the body may still fill. Under
// the album artist rule a group's name can differ from the track's own text, so songs are matched
// by separate texts.
SongSearch::SongSearch(const TrackList& tracks, const CollectionRules& rules)
    : tracks_(tracks)
    , albums_(group_tracks(tracks_, AlbumSelector::GROUPING, rules))
    , artists_(group_tracks(tracks_, ArtistSelector::GROUPING, rules))
    , album_names_(folded_names(albums_))
    , artist_names_(folded_names(artists_))
    , song_albums_(rules.by_album_artist ? own_albums_ : album_names_)
    , song_artists_(rules.by_album_artist ? own_artists_ : artist_names_)
{
    if (rules.by_album_artist) {
        album_of_ = text_of_each(tracks_, AlbumSelector::GROUPING, own_albums_);
        artist_of_ = text_of_each(tracks_, ArtistSelector::GROUPING, own_artists_);
    } else {
        album_of_ = group_of_each(tracks_, albums_, AlbumSelector::GROUPING);
        artist_of_ = group_of_each(tracks_, artists_, ArtistSelector::GROUPING);
    }
    title_starts_.reserve(tracks_.size() + 1);
    // Null tracks get an entry too, so positions here equal track numbers. Titles "Abc" and "De"
    // give the block "abc\nde\n" and the starts 0, 4 and 7.
    for (const Track* t : tracks_) {
        title_starts_.push_back(static_cast<std::uint32_t>(
            std::min<std::size_t>(titles_.size(), std::numeric_limits<std::uint32_t>::max())));
        if (t)
            titles_ += utf8::fold(t->title());
        // A separator that no folded word holds, so a word never runs from one title into the next.
        titles_ += '\n';
    }
    // This extra entry lets title_has() read the end of the last title as it does the others.
    // Starts are capped at the 32-bit maximum, so a title wholly beyond it reads as empty.
    title_starts_.push_back(static_cast<std::uint32_t>(
        std::min<std::size_t>(titles_.size(), std::numeric_limits<std::uint32_t>::max())));
}

bool SongSearch::title_has(std::uint32_t track, std::string_view word) const
{
    const std::string_view title(
        titles_.data() + title_starts_[track], title_starts_[track + 1] - title_starts_[track]);
    return title.find(word) != std::string_view::npos;
}

const SearchMatches& SongSearch::find(std::string_view query)
{
    std::string cut(query.substr(0, utf8::prefix_bytes(query, MAX_QUERY)));
    const std::string folded = utf8::fold(cut);
    const std::vector<std::string> words = search_words(folded);
    matches_ = {};
    if (words.empty()) {
        last_query_.clear();
        candidates_.clear();
        return matches_;
    }
    // Typing on at the end can only narrow the matches: every word of the longer query holds a word of the
    // shorter one.
    const bool narrows = !last_query_.empty() && folded.starts_with(last_query_);
    if (!narrows) {
        candidates_.resize(tracks_.size());
        std::iota(candidates_.begin(), candidates_.end(), std::uint32_t { 0 });
    }
    std::vector<char> album_hit(song_albums_.size());
    std::vector<char> artist_hit(song_artists_.size());
    // Each distinct album and artist text is searched once per word, however many tracks share it.
    // The hits are refilled for each word, so "moon abba" finds a song with "moon" in its title
    // and "abba" as its artist.
    for (const std::string& word : words) {
        for (std::size_t g = 0; g < song_albums_.size(); ++g)
            album_hit[g] = song_albums_[g].find(word) != std::string::npos;
        for (std::size_t g = 0; g < song_artists_.size(); ++g)
            artist_hit[g] = song_artists_[g].find(word) != std::string::npos;
        // Erasing keeps the remaining tracks in list order, which the song matches rely on.
        std::erase_if(candidates_, [&](std::uint32_t t) {
            return !tracks_[t]
                || !(album_hit[album_of_[t]] || artist_hit[artist_of_[t]] || title_has(t, word));
        });
    }
    // Must change together with `candidates_`: the next call trusts that these tracks are the
    // matches of this text.
    last_query_ = folded;
    matches_.songs.reserve(candidates_.size());
    for (const std::uint32_t t : candidates_)
        matches_.songs.push_back(tracks_[t]);
    // Albums and artists are tested in full for each query, and all the words must stand in the
    // one name.
    for (std::size_t g = 0; g < album_names_.size(); ++g)
        if (has_every(album_names_[g], words))
            matches_.albums.push_back(g);
    for (std::size_t g = 0; g < artist_names_.size(); ++g)
        if (has_every(artist_names_[g], words))
            matches_.artists.push_back(g);
    return matches_;
}

} // namespace orro
