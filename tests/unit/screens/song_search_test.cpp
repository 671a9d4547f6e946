// Finding songs by typed words (screens/song_search.hpp): the folded matching, the order of the results, the
// narrowing as one types on, and queries at their limits.
#include "screens/song_search.hpp"
#include "support/screen_support.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orro {
namespace {

std::vector<Track> library()
{
    return {
        { "Bird Song", "0.mp3", 100, "Rare Album", "\u00c9mile Zola" },
        { "Stra\u00dfe", "1.mp3", 100, "Roads", "Kraftwerk" },
        { "\u6771\u4eac\u4e8b\u5909", "2.mp3", 100, "\u6559\u80b2", "\u6771\u4eac\u4e8b\u5909" },
        { "Night Bird", "3.mp3", 100, "Flights", "Zola Jesus" },
        { "Intro", "4.mp3", 100, "Rare Album", "Someone" },
        { "Intro", "5.mp3", 100, "Other", "Someone" },
        { "Untitled", "6.mp3", 100, "", "" },
    };
}

std::string files(const TrackList& tracks)
{
    std::string s;
    for (const Track* t : tracks)
        s += std::string(t->file().str()).substr(0, 1);
    return s;
}

std::string names(const TrackGroups& groups, const std::vector<std::size_t>& found)
{
    std::string s;
    for (const std::size_t g : found)
        s += (s.empty() ? "" : "|") + std::string(groups.name(g));
    return s;
}

TEST(SongSearchTest, WordsInAnyOrderFoldedInTitleAlbumOrArtist)
{
    const test::TrackStore store(library());
    SongSearch search(store.list());
    struct Case {
        const char* query;
        const char* songs; // the files' first characters, in list order
        const char* albums;
        const char* artists;
    } cases[] = {
        { "bird", "03", "", "" },
        { "zola bird", "03", "", "" }, // each word somewhere: artist and title
        { "BIRD   emile", "0", "", "" }, // case, accents, spaces between
        { "emile zola", "0", "", "\u00c9mile Zola" },
        { "zola", "03", "", "Zola Jesus|\u00c9mile Zola" }, // groups by code point
        { "strasse", "1", "", "" }, // the sharp s folds to ss
        { "rare", "04", "Rare Album", "" },
        { "intro", "45", "", "" }, // equal titles: both, in list order
        { "\u6771\u4eac", "2", "", "\u6771\u4eac\u4e8b\u5909" }, // CJK as it is
        { "\u6559\u80b2", "2", "\u6559\u80b2", "" },
        { "unknown", "6", "Unknown Album", "Unknown Artist" }, // the groups' own names for an empty tag
        { "bird nowhere", "", "", "" },
        { "", "", "", "" },
        { "   ", "", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const SearchMatches& found = search.find(c.query);
        EXPECT_EQ(files(found.songs), c.songs);
        EXPECT_EQ(names(search.albums(), found.albums), c.albums);
        EXPECT_EQ(names(search.artists(), found.artists), c.artists);
        EXPECT_EQ(found.size(), found.songs.size() + found.albums.size() + found.artists.size());
    }
}

TEST(SongSearchTest, AlbumAndArtistRowsAreGroupedAsTheGroupScreensGroupThem)
{
    const auto track = [](const char* file, const char* album, const char* artist, const char* album_artist,
                           bool compilation = false) {
        return Track { std::string("Title ") + file, file, 100.0, album, artist, album_artist,
            { 0, 0, compilation } };
    };
    // "Greatest Hits" of two album artists (one spelled twice), a compilation, a guest on a band's album.
    const test::TrackStore store({ track("1", "Greatest Hits", "Clara Vance", ""),
        track("2", "Greatest Hits", "Dvořák", ""), track("3", "greatest hits ", "clara vance ", ""),
        track("4", "Summer Mix", "Clara Vance", "", true), track("5", "Live", "Guest", "The Band") });
    struct Case {
        const char* query;
        bool by_album_artist;
        const char* songs; // by their own texts, whatever the grouping
        const char* albums;
        const char* artists;
    } cases[] = {
        { "greatest", false, "123", "Greatest Hits|greatest hits ", "" },
        { "greatest", true, "123", "Greatest Hits (Clara Vance)|Greatest Hits (Dvořák)", "" },
        { "clara", false, "134", "", "Clara Vance|clara vance " },
        { "clara", true, "134", "Greatest Hits (Clara Vance)",
            "Clara Vance" }, // a row by the name it shows { "various", false, "", "", "" },
        { "various", true, "", "", "Various Artists" }, { "band", true, "", "", "The Band" },
        { "guest", true, "5", "", "Guest" }, // a track artist under another album artist has a row too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + (c.by_album_artist ? " by album artist" : ""));
        SongSearch search(store.list(), CollectionRules { false, c.by_album_artist });
        const SearchMatches& found = search.find(c.query);
        EXPECT_EQ(files(found.songs), c.songs);
        EXPECT_EQ(names(search.albums(), found.albums), c.albums);
        EXPECT_EQ(names(search.artists(), found.artists), c.artists);
    }
    // A row opens the songs that the album screen's row of that name holds.
    SongSearch search(store.list(), CollectionRules { false, true });
    const SearchMatches& found = search.find("clara greatest");
    ASSERT_EQ(found.albums.size(), 1u);
    EXPECT_EQ(files(search.albums().tracks(found.albums[0])), "13");
}

TEST(SongSearchTest, TypingOnNarrowsAndAnyOtherChangeStartsAgain)
{
    const test::TrackStore store(library());
    SongSearch search(store.list());
    // Letter by letter, then back and to another word: each answer is what a fresh search gives.
    const char* steps[]
        = { "b", "bi", "bir", "bird", "bird ", "bird z", "bird", "bi", "i", "in", "intro", "n" };
    for (const char* query : steps) {
        SCOPED_TRACE(query);
        SongSearch fresh(store.list());
        EXPECT_EQ(files(search.find(query).songs), files(fresh.find(query).songs));
    }
}

TEST(SongSearchTest, LongQueriesControlsAndAnEmptyLibrary)
{
    const test::TrackStore store(library());
    SongSearch search(store.list());
    // A query of 10,000 characters is looked at up to its first MAX_QUERY: here those hold a word that no
    // track has, so nothing matches, whatever follows.
    const std::string long_query = std::string(SongSearch::MAX_QUERY, 'x') + " bird";
    EXPECT_EQ(search.find(long_query + std::string(10000, 'y')).size(), 0u);
    EXPECT_EQ(files(search.find("bird" + std::string(5000, ' ')).songs), "03");
    EXPECT_EQ(search.find(std::string(5000, ' ') + "bird").size(), 0u) << "past the characters looked at";
    EXPECT_EQ(files(search.find("bi\x01rd").songs), "") << "a control character is part of the word";
    EXPECT_EQ(files(search
                        .find("b\xff"
                              "ird")
                        .songs),
        "03")
        << "bytes that are not UTF-8 are left out";

    const test::TrackStore none(std::vector<Track> {});
    SongSearch empty(none.list());
    EXPECT_EQ(empty.find("a").size(), 0u);
    EXPECT_EQ(empty.find("").size(), 0u);
}

} // namespace
} // namespace orro
