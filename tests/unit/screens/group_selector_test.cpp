// The album and artist screens (screens/group_selector.hpp and its album and artist kinds): grouping and
// order, answers and selections, the rows drawn on white, and a tapped group opened with touch on.
#include "library/music_scan.hpp"
#include "screens/album_selector.hpp"
#include "screens/artist_selector.hpp"
#include "support/screen_support.hpp"
#include "support/test_support.hpp"
#include "support/touch_screens.hpp"

#include <gtest/gtest.h>
#include <map>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace orro {
namespace {

using test::key;
using test::press_at;
using test::wheel;

constexpr Color WHITE { 255, 255, 255 };
constexpr Color SEL { 100, 150, 255 };
constexpr Color TEXT { 210, 210, 210 };
// The 480 by 320 window less 16 pixels on each side. The right edge, 464, is the first column
// outside; rows of 40 pixels start at y = 16, so row n begins at 16 + 40 * n, and seven whole rows
// fit in the 288.
constexpr Rect AREA { 16, 16, 448, 288 };

// Braced initialisers are evaluated from left to right, so the title is put together before `file`
// is moved from. With parentheses that order would not be guaranteed.
Track track(std::string file, std::string album, std::string artist)
{
    return { "Title of " + file, std::move(file), 100.0, std::move(album), std::move(artist) };
}

// Zoo, alpha, Beta, an empty album and the scan's "Unknown"; one album name shared by two artists, and two
// that differ only in case.
std::vector<Track> library()
{
    // The positions count from 0 in the tests: store[2] is 03.mp3. The order here is the list
    // order that groups must keep.
    return {
        track("01.mp3", "Zoo", "Ann"),
        track("02.mp3", "alpha", "Bob"),
        track("03.mp3", "Beta", ""),
        track("04.mp3", "", "Ann"),
        track("05.mp3", "Unknown", "Unknown"),
        track("06.mp3", "Zoo", "Cy"),
        track("07.mp3", "beta", "Bob"),
        track("08.mp3", "Zoo", "Ann"),
    };
}

// The store owns the records, and the selectors made in the tests point into it, so it has to
// outlive them; as a member it does.
class GroupTest : public ::testing::Test {
protected:
    DrawSurface window { 480, 320 };
    const FontSet& fonts = test::default_fonts();
    Palette palette = test::default_palette();
    test::TrackStore store { library() };
};

// Groups are compared by their file names in sequence, so a wrong order fails as well as a wrong
// member.
std::vector<std::string> files(const TrackList& tracks)
{
    std::vector<std::string> out;
    for (const Track* t : tracks)
        out.push_back(t->file().str());
    return out;
}

TEST_F(GroupTest, AlbumsGroupedInListOrderAndSortedByCodePoint)
{
    const AlbumSelector albums(store.list(), fonts, palette, window);
    // Capitals come before small letters, so "Zoo" precedes "alpha", and "Beta" and "beta" are two
    // groups. The track without an album goes to "Unknown Album", apart from the one whose tag
    // really says "Unknown"; the shorter name sorts first as a prefix.
    EXPECT_EQ(albums.album_names,
        (std::vector<std::string_view> { "Beta", "Unknown", "Unknown Album", "Zoo", "alpha", "beta" }));
    EXPECT_EQ(albums.list.items, albums.album_names);
    EXPECT_EQ(files(albums.albums.at("Zoo")), (std::vector<std::string> { "01.mp3", "06.mp3", "08.mp3" }))
        << "one group across artists, in list order";
    EXPECT_EQ(files(albums.albums.at("Unknown Album")), (std::vector<std::string> { "04.mp3" }));
    EXPECT_EQ(files(albums.albums.at("Unknown")), (std::vector<std::string> { "05.mp3" }));
    // The sizes have to add up to the 8 tracks of the library: 1 + 1 + 1 + 3 + 1 + 1. A lost track
    // or one grouped twice would change the sum.
    std::size_t total = 0;
    for (const auto& [name, tracks] : albums.albums)
        total += tracks.size();
    EXPECT_EQ(total, store.size());
    EXPECT_EQ(albums.albums.at("Beta")[0], &store[2]) << "groups hold the scan's own records";
    // Compares addresses, not letters: the name is a view into the first record's text. It stays
    // valid just as long as the records do.
    EXPECT_EQ(albums.album_names[0].data(), store[2].album().data())
        << "a row's name is the records' own text";
}

TEST_F(GroupTest, ArtistsGroupByArtistWithTheirOwnUnknownName)
{
    const ArtistSelector artists(store.list(), fonts, palette, window);
    // The same rule with another field: 03.mp3 has no artist and gets this screen's own name for
    // that, while the tag "Unknown" keeps a row to itself.
    EXPECT_EQ(artists.artist_names,
        (std::vector<std::string_view> { "Ann", "Bob", "Cy", "Unknown", "Unknown Artist" }));
    EXPECT_EQ(files(artists.artists.at("Ann")), (std::vector<std::string> { "01.mp3", "04.mp3", "08.mp3" }));
    EXPECT_EQ(files(artists.artists.at("Unknown Artist")), (std::vector<std::string> { "03.mp3" }));
}

TEST(GroupingTest, CodePointOrderOfUnicodeNamesAndPrefixes)
{
    const test::TrackStore store({ track("1", "Été", ""), track("2", "Ab", ""), track("3", "A", ""),
        track("4", "Zebra", ""), track("5", "ábc", ""), track("6", "a", "") });
    const TrackGroups groups = group_tracks(store.list(), AlbumSelector::GROUPING);
    std::vector<std::string> names;
    for (const auto& [name, tracks] : groups)
        names.emplace_back(name);
    // In UTF-8 the order of bytes is the order of code points. É is U+00C9 and á is U+00E1, so
    // both follow the plain "a" (U+0061), and É comes first. "A" precedes "Ab" as its prefix.
    EXPECT_EQ(names, (std::vector<std::string> { "A", "Ab", "Zebra", "a", "Été", "ábc" }));
}

// Many groups, each name held by one copy in a shared store (as the scan makes them) and by separate copies,
// with empty names and missing records among them: every group as a plain map of texts makes it, named by the
// copy of its first track.
TEST(GroupingTest, ManyGroupsAgreeWithAMapOfTexts)
{
    // A text and a number, appended in place (GCC 12 at -O3 warns falsely on "text" + std::to_string(n)).
    const auto numbered = [](std::string text, std::size_t n) { return text.append(std::to_string(n)); };
    // The test holds one reference of its own while the records are made, and gives it up after
    // the pool is gone.
    TextStore* shared = TextStore::make("");
    std::vector<Track> records;
    {
        TextPool pool(*shared);
        std::vector<const char*> pooled;
        // 7919 shares no factor with 1000, so the 300 numbers differ: 0, 919, 838 and so on. They
        // are out of order, so the groups cannot come out sorted by luck.
        for (std::size_t n = 0; n < 300; ++n)
            pooled.push_back(pool.intern(numbered("Album ", n * 7919 % 1000)));
        const char* artist = pool.intern("a");
        for (std::size_t i = 0; i < 3000; ++i) {
            // 31 shares no factor with 300, so 300 records in a row meet each name once, and
            // tracks of one group lie far apart in the list.
            const std::size_t n = i * 31 % 300;
            const std::string file = numbered("f", i);
            // Three kinds of record: record 0 has an empty album, record 3 holds its own copy of
            // the name, record 1 points at the pooled text. Record 33 fits the first two tests and
            // gets the empty album, as that one is asked first.
            if (i % 11 == 0)
                records.push_back({ "t", file, 1.0, "", "a" });
            else if (i % 3 == 0)
                records.push_back({ "t", file, 1.0, TextStore::text(pooled[n]), "a" });
            else
                records.emplace_back(*shared, shared->add({ file, "t" }), 1.0, pooled[n], artist);
        }
    }
    shared->release(); // the records keep it
    const test::TrackStore store(std::move(records));
    TrackList list = store.list();
    // Entries 0, 97, 194 and so on become null. Grouping must pass over them, and the expected map
    // below does the same.
    for (std::size_t i = 0; i < list.size(); i += 97)
        list[i] = nullptr;

    std::map<std::string, TrackList> expected;
    std::map<std::string, const char*, std::less<>> first_copy;
    for (const Track* t : list) {
        if (!t)
            continue;
        // For a track without an album the view is of the grouping's own constant, so that is the
        // address expected for the group's name too.
        const std::string_view name = t->album().empty() ? AlbumSelector::GROUPING.unknown_name : t->album();
        expected[std::string(name)].push_back(t);
        // emplace does nothing when the key is already there, so the address kept is that of the
        // group's first track in list order.
        first_copy.emplace(name, name.data());
    }
    const TrackGroups groups = group_tracks(list, AlbumSelector::GROUPING);
    ASSERT_EQ(groups.size(), expected.size());
    std::size_t g = 0;
    // The map runs in sorted order while g counts up, so access by number, access by name and the
    // order of the groups are checked in one pass.
    for (const auto& [name, tracks] : expected) {
        EXPECT_EQ(groups.name(g), name);
        EXPECT_EQ(groups.name(g).data(), first_copy.at(name)) << name;
        EXPECT_EQ(groups.count(g), tracks.size()) << name;
        EXPECT_EQ(groups.tracks(g), tracks) << name;
        EXPECT_EQ(groups.at(name), tracks) << name;
        ++g;
    }
    // The numbers in the names are below 1000, so this one cannot exist. An unknown name throws
    // instead of giving an empty group.
    EXPECT_THROW(groups.at("Album 5000"), std::out_of_range);
}

// ---- Grouping by album artist, and the tag order ----------------------------------------------------------

Track collection_track(std::string file, std::string album, std::string artist, std::string album_artist,
    bool compilation = false, unsigned disc = 0, unsigned number = 0)
{
    // The record takes the number before the disc, the reverse of the parameters above. The title
    // is again built before `file` is moved from. A 0 for either stands for a tag that is not
    // there.
    return { "Title of " + file, std::move(file), 100.0, std::move(album), std::move(artist),
        std::move(album_artist),
        { static_cast<std::uint16_t>(number), static_cast<std::uint16_t>(disc), compilation } };
}

// Three artists' "Greatest Hits" (one of them spelled with other case and spaces), a compilation, albums
// whose names sort with their accents folded.
std::vector<Track> collection()
{
    return {
        collection_track("01.mp3", "Greatest Hits", "Clara Vance", ""),
        collection_track("02.mp3", "Greatest Hits", "Dvořák", ""),
        collection_track("03.mp3", "greatest hits ", "clara vance ", ""),
        collection_track("04.mp3", "Summer Mix", "Clara Vance", "", true),
        collection_track("05.mp3", "Summer Mix", "Émile", "", true),
        collection_track("06.mp3", "Greatest Hits", "Guest", "The Band"),
        collection_track("07.mp3", "Électric", "Émile", ""),
        collection_track("08.mp3", "Dvořák Live", "Dvořák", ""),
        collection_track("09.mp3", "Electric", "Electric", ""),
        collection_track("10.mp3", "", "", ""),
    };
}

TEST_F(GroupTest, GroupingByAlbumArtistFoldsNamesAndTellsEqualAlbumsApart)
{
    const test::TrackStore tracks(collection());
    // The second switch groups by album artist and folds names; the first, tried further down,
    // puts tracks in tag order. With that one off, tracks stay in list order here.
    const CollectionRules rules { false, true };
    AlbumSelector albums(tracks.list(), fonts, palette, window, AREA, 40, Touch::Off, rules);
    // Sorted folded (Dvořák, Electric, Électric, ...), ties by code point; the Greatest Hits by three album
    // artists shown with them, "Clara Vance" and "clara vance " being one.
    EXPECT_EQ(std::vector<std::string>(albums.album_names.begin(), albums.album_names.end()),
        (std::vector<std::string> { "Dvořák Live", "Electric", "Électric", "Greatest Hits (Clara Vance)",
            "Greatest Hits (Dvořák)", "Greatest Hits (The Band)", "Summer Mix", "Unknown Album" }));
    // Asked by position: row 3 is Clara Vance's "Greatest Hits". 03.mp3 joins it although its
    // album and artist are written in small letters with a space at the end; the shown spelling is
    // that of 01.mp3.
    EXPECT_EQ(files(albums.groups.tracks(3)), (std::vector<std::string> { "01.mp3", "03.mp3" }));
    EXPECT_EQ(files(albums.groups.tracks(6)), (std::vector<std::string> { "04.mp3", "05.mp3" }))
        << "a compilation is one album, under Various Artists";

    // The artist screen: album artists, and every track artist whose songs lie under another album artist
    // finds them under their own name too.
    ArtistSelector artists(tracks.list(), fonts, palette, window, AREA, 40, Touch::Off, rules);
    // The rows hold more entries than there are tracks, since 04, 05 and 06 each appear under two
    // names: 13 in all for 10 tracks.
    EXPECT_EQ(std::vector<std::string>(artists.artist_names.begin(), artists.artist_names.end()),
        (std::vector<std::string> { "Clara Vance", "Dvořák", "Electric", "Émile", "Guest", "The Band",
            "Unknown Artist", "Various Artists" }));
    // 04.mp3 belongs to a compilation, whose album artist is "Various Artists", but she sings on
    // it, so it is listed here as well. Her own two songs appear once, as track artist and album
    // artist are the same.
    EXPECT_EQ(files(artists.artists.at("Clara Vance")),
        (std::vector<std::string> { "01.mp3", "03.mp3", "04.mp3" }));
    EXPECT_EQ(files(artists.artists.at("Émile")), (std::vector<std::string> { "05.mp3", "07.mp3" }));
    EXPECT_EQ(
        files(artists.artists.at("Various Artists")), (std::vector<std::string> { "04.mp3", "05.mp3" }));
    // 06.mp3 has "Guest" as its artist and "The Band" as its album artist, and is found under
    // both.
    EXPECT_EQ(files(artists.artists.at("Guest")), (std::vector<std::string> { "06.mp3" }));
    EXPECT_EQ(files(artists.artists.at("The Band")), (std::vector<std::string> { "06.mp3" }));

    // Without the rules, the Part's exact texts: one "Greatest Hits" of three artists, "greatest hits "
    // apart.
    AlbumSelector plain(tracks.list(), fonts, palette, window);
    // With exact texts the artist plays no part: 01, 02 and 06 share the album's name to the
    // letter, while 03 differs in case and by its last space.
    EXPECT_EQ(
        files(plain.albums.at("Greatest Hits")), (std::vector<std::string> { "01.mp3", "02.mp3", "06.mp3" }));
    EXPECT_EQ(files(plain.albums.at("greatest hits ")), (std::vector<std::string> { "03.mp3" }));
    EXPECT_EQ(plain.album_names.back(), "Électric") << "by code point, after every ASCII name";
}

TEST_F(GroupTest, TwoRowsOfOneNameAnswerTheRowChosen)
{
    // "Hits" by X and by Z show their album artists; "Hits (X)" by Y then shows the same text as X's row.
    const test::TrackStore tracks({ collection_track("1.mp3", "Hits", "X", ""),
        collection_track("2.mp3", "Hits", "Z", ""), collection_track("3.mp3", "Hits (X)", "Y", "") });
    AlbumSelector albums(tracks.list(), fonts, palette, window, AREA, 40, Touch::Off, { false, true });
    // The order goes by the album's own name, not by the text shown: "Hits" comes before "Hits
    // (X)", so the two equal rows end up at 0 and 2 with "Hits (Z)" between them.
    ASSERT_EQ(std::vector<std::string>(albums.album_names.begin(), albums.album_names.end()),
        (std::vector<std::string> { "Hits (X)", "Hits (Z)", "Hits (X)" }));
    // y is 16 + 80 + 3 = 99, inside row 2, which covers 96 to 135.
    albums.handle_event(press_at(100, 16 + 2 * 40 + 3));
    EXPECT_EQ(albums.selected_index, 2u);
    // A lookup by the row's text would find the same group for rows 0 and 2. The answer has to
    // follow the row's number, so this one must give Y's track and the one after two Ups must give
    // X's.
    EXPECT_EQ(albums.handle_event(key(Key::Enter)), ScreenResult { result::SelectAlbum { { &tracks[2] } } });
    albums.handle_event(key(Key::Up));
    albums.handle_event(key(Key::Up));
    EXPECT_EQ(albums.handle_event(key(Key::Enter)), ScreenResult { result::SelectAlbum { { &tracks[0] } } });
}

TEST_F(GroupTest, TagOrderPlaysAnAlbumByDiscAndTrack)
{
    // A two-disc album whose files sort 1, 10, 2 and Disc 2 before Disc 1 by name, and one more album.
    const test::TrackStore tracks({ collection_track("a/d2-01.mp3", "Double", "A", "", false, 2, 1),
        collection_track("a/d1-10.mp3", "Double", "A", "", false, 1, 10),
        collection_track("a/d1-02.mp3", "Double", "A", "", false, 1, 2),
        collection_track("a/bonus.mp3", "Double", "A", ""),
        collection_track("b/01.mp3", "Single", "A", "", false, 0, 1) });
    AlbumSelector albums(tracks.list(), fonts, palette, window, AREA, 40, Touch::Off, { true, false });
    // Disc 1 comes before disc 2 whatever the files are called, and track 2 before track 10, as
    // numbers and not as text. The bonus file has neither tag and goes last, although it would
    // come first by name.
    EXPECT_EQ(files(albums.albums.at("Double")),
        (std::vector<std::string> { "a/d1-02.mp3", "a/d1-10.mp3", "a/d2-01.mp3", "a/bonus.mp3" }));
    ArtistSelector artists(tracks.list(), fonts, palette, window, AREA, 40, Touch::Off, { true, false });
    // "b/01.mp3" has number 1 and no disc, yet stays behind the whole of "Double": tags are
    // compared within an album, not across the artist's albums.
    EXPECT_EQ(files(artists.artists.at("A")),
        (std::vector<std::string> { "a/d1-02.mp3", "a/d1-10.mp3", "a/d2-01.mp3", "a/bonus.mp3", "b/01.mp3" }))
        << "an artist's albums one after the other, each in its order";
}

TEST_F(GroupTest, AnswersAndSelections)
{
    const auto beta = files(AlbumSelector(store.list(), fonts, palette, window).albums.at("Beta"));
    // One run on a fresh screen: the events in `before`, each answering nothing, then `last` with
    // its answer, and the selection left behind. An unset `selected` means that there is still
    // none.
    struct Case {
        const char* what;
        std::vector<InputEvent> before; // each answers nothing
        InputEvent last;
        std::string album; // the group answered, or "" for no answer
        std::optional<std::size_t> selected;
    } cases[] = {
        { "Enter on a fresh screen", {}, key(Key::Enter), "Beta", 0 },
        { "first Down", {}, key(Key::Down), "", 1 },
        { "first Up", {}, key(Key::Up), "", 0 },
        { "Down three times, Enter", { key(Key::Down), key(Key::Down), key(Key::Down) }, key(Key::Enter),
            "Zoo", 3 },
        { "press on a row", {}, press_at(100, 16 + 2 * 40 + 5), "", 2 },
        { "press then Enter", { press_at(100, 16 + 2 * 40 + 5) }, key(Key::Enter), "Unknown Album", 2 },
        { "keypad Enter", {}, key(Key::KeypadEnter), "", 0 },
        { "press below the rows", {}, press_at(100, 16 + 6 * 40 + 5), "", std::nullopt },
        { "wheel", {}, wheel(-1), "", std::nullopt },
    };
    // With nothing selected, the keys start from row 0: Enter opens it, Down goes to row 1, Up
    // stays at 0. Keypad Enter selects row 0 but opens nothing. The press below the rows is at y =
    // 261, where a row 6 would be; there are six, 0 to 5, so the selection stays unset. The wheel
    // does not select either.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AlbumSelector albums(store.list(), fonts, palette, window);
        EXPECT_FALSE(albums.selected_index);
        for (const InputEvent& e : c.before)
            EXPECT_EQ(albums.handle_event(e), ScreenResult {});
        const ScreenResult answer = albums.handle_event(c.last);
        if (c.album.empty())
            EXPECT_EQ(answer, ScreenResult {});
        else
            EXPECT_EQ(answer, ScreenResult { result::SelectAlbum { albums.albums.at(c.album) } });
        EXPECT_EQ(albums.selected_index, c.selected);
    }
    AlbumSelector albums(store.list(), fonts, palette, window);
    EXPECT_EQ(albums.handle_event(key(Key::Escape)), ScreenResult { result::Back {} });
    ArtistSelector artists(store.list(), fonts, palette, window);
    // The first Down goes to row 1, the artist "Bob".
    artists.handle_event(key(Key::Down));
    EXPECT_EQ(artists.handle_event(key(Key::Enter)),
        ScreenResult { result::SelectArtist { artists.artists.at("Bob") } });
    EXPECT_EQ(artists.handle_event(key(Key::Escape)), ScreenResult { result::Back {} });
}

TEST_F(GroupTest, JumpsMoveTheSelectionByNameAndToTheEnds)
{
    // The rows: Beta, Unknown, Unknown Album, Zoo, alpha, beta.
    ArtistSelector untouched(store.list(), fonts, palette, window);
    // Jumps are off unless switched on, and an ignored key must not even start a selection.
    EXPECT_EQ(untouched.handle_event(key(Key::End)), ScreenResult {});
    EXPECT_FALSE(untouched.selected_index) << "without jumps End does nothing";

    AlbumSelector albums(store.list(), fonts, palette, window);
    albums.list.jumps = true;
    // The steps build on each other. Typing "u" finds Unknown at 1; "U" goes on from there to the
    // next match at 2, so case does not count and a repeated letter walks through its matches. "a"
    // finds alpha at 4. Page Up from row 5 is more than the rows above it and stops at 0.
    const std::pair<InputEvent, std::size_t> steps[]
        = { { key(Key::None, "u"), 1 }, { key(Key::None, "U"), 2 }, { key(Key::None, "a"), 4 },
              { key(Key::Home), 0 }, { key(Key::End), 5 }, { key(Key::PageUp), 0 } };
    for (const auto& [event, row] : steps) {
        EXPECT_EQ(albums.handle_event(event), ScreenResult {});
        EXPECT_EQ(albums.selected_index, row);
    }
    albums.handle_event(key(Key::None, "z"));
    EXPECT_EQ(albums.handle_event(key(Key::Enter)),
        ScreenResult { result::SelectAlbum { albums.albums.at("Zoo") } });
}

TEST_F(GroupTest, EmptyListHasNoRowsButAWhiteWindow)
{
    AlbumSelector albums({}, fonts, palette, window);
    EXPECT_TRUE(albums.album_names.empty());
    EXPECT_EQ(albums.handle_event(key(Key::Down)), ScreenResult {});
    // Down selects row 0 even though there is none. Enter must therefore check the selection
    // against the number of rows before it opens a group.
    EXPECT_EQ(albums.selected_index, 0u);
    EXPECT_EQ(albums.handle_event(key(Key::Enter)), ScreenResult {});
    // The window starts dark, so the white found afterwards must come from draw() itself.
    fill(window, { 28, 32, 40 });
    albums.update();
    albums.draw();
    EXPECT_FALSE(test::has_marks(window, window.bounds(), WHITE));
}

TEST_F(GroupTest, UpdateKeepsTheSelectedRowInView)
{
    std::vector<Track> many;
    for (int i = 0; i < 20; ++i)
        many.push_back(track(std::to_string(i), "Album " + std::string(1, static_cast<char>('A' + i)), ""));
    const test::TrackStore big(many);
    AlbumSelector albums(big.list(), fonts, palette, window);
    albums.handle_event(wheel(-13));
    albums.update();
    // Twenty rows of 40 pixels are 800, and 288 are visible, so the offset ends at 800 - 288 =
    // 512. Thirteen wheel steps of 40 would be 520 and are held there.
    EXPECT_EQ(albums.list.offset_y, 512) << "no selection yet: the wheel scrolls freely";
    albums.handle_event(wheel(13));
    // Back at offset 0, y = 217 lies in row 5, which begins 200 pixels into the list.
    albums.handle_event(press_at(100, 16 + 5 * 40 + 1));
    // Each step scrolls by 40 until row 5 lies at the top of the area, at offset 200. One more
    // would push it out of view, so update() takes the offset back to 200 and the last value
    // repeats.
    for (int expected : { 40, 80, 120, 160, 200, 200 }) {
        albums.handle_event(wheel(-1));
        albums.update();
        EXPECT_EQ(albums.list.offset_y, expected);
    }
}

// The row whose top edge is at `y` on the white window, checked by what it must show rather than by a second
// drawing: the name 8 pixels in, the count starting 40 pixels before the area's right edge (not
// right-aligned), both centred in the row (rounded down) in the text colour and cut only at the area, so that
// a long name runs on under the count.
void expect_group_row(const DrawSurface& window, const Font& font, Rect area, int y, const std::string& name,
    const std::string& count)
{
    // The pictures are made first and placed after, since centring needs their heights. A picture
    // 17 pixels high would start (40 - 17) / 2 = 11 pixels below the row's top.
    test::PlacedText n = test::place_text(font, name, TEXT, WHITE, {});
    test::PlacedText c = test::place_text(font, count, TEXT, WHITE, {});
    n.at = { area.x + 8, y + (40 - n.picture.height()) / 2 };
    c.at = { area.right() - 40, y + (40 - c.picture.height()) / 2 };
    // The check is limited to the part of the row inside the area, which is also where long texts
    // are cut.
    test::expect_ink(window, Rect { area.x, y, area.w, 40 }.intersection(area), WHITE, TEXT, { n, c },
        "the row of \"" + name + "\"");
}

TEST_F(GroupTest, RowsOnWhiteWithNameAndCount)
{
    ArtistSelector artists(store.list(), fonts, palette, window);
    // Filled dark beforehand, so a place that draw() leaves untouched shows as a mark on white.
    fill(window, { 28, 32, 40 });
    artists.draw();
    // Ann, Bob, Cy, Unknown and Unknown Artist with their numbers of tracks, on white to the window's edges.
    const std::pair<const char*, const char*> rows[]
        = { { "Ann", "3" }, { "Bob", "2" }, { "Cy", "1" }, { "Unknown", "1" }, { "Unknown Artist", "1" } };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        expect_group_row(
            window, fonts.item, AREA, 16 + 40 * static_cast<int>(i), rows[i].first, rows[i].second);
    // Five rows end at 16 + 200 = 216; the 104 lines from there to the window's bottom must be
    // blank.
    EXPECT_FALSE(test::has_marks(window, { 0, 16 + 5 * 40, 480, 320 - 16 - 5 * 40 }, WHITE))
        << "no more rows";
    EXPECT_FALSE(test::has_marks(window, { 0, 0, 480, 16 }, WHITE));
    EXPECT_FALSE(test::has_marks(window, { 0, 0, 16, 320 }, WHITE));
    EXPECT_FALSE(test::has_marks(window, { 464, 0, 16, 320 }, WHITE));
    // Ann has 3 tracks: the count starts 40 pixels before the edge, not right-aligned.
    EXPECT_TRUE(test::has_marks(window, { 464 - 40, 16, 20, 40 }, WHITE));
    // The last 20 columns of the area are empty, which a right-aligned "3" would not leave so.
    EXPECT_FALSE(test::has_marks(window, { 464 - 20, 16, 20, 40 }, WHITE));
    // The 8 columns between the area's edge and the names stay free of text in all five rows.
    EXPECT_FALSE(test::has_marks(window, { 16, 16, 8, 200 }, WHITE));
}

TEST_F(GroupTest, OutlineForTheSelectionFillForTheHover)
{
    AlbumSelector albums(store.list(), fonts, palette, window);
    albums.handle_event(key(Key::Down)); // row 1 selected
    // Row 3 shows the hover on a row that is not selected; row 1 shows it on the selected one,
    // where the outline has to remain and no fill may appear.
    for (const int hovered_row : { 3, 1 }) {
        SCOPED_TRACE(::testing::Message() << "pointer over row " << hovered_row);
        test::ScopedPointer pointer(300, 16 + hovered_row * 40 + 20);
        albums.update();
        albums.draw();
        const int r1 = 16 + 40, r3 = 16 + 120;
        const Color row3_inside = hovered_row == 3 ? SEL : WHITE;
        // Row 1 runs from y = 56 to 95. Columns 16 and 17 are coloured and 18 is white, so the
        // outline is two pixels wide; its corner pixels (16, 56) and (463, 95) stay white. The
        // fill of row 3 reaches column 463, the last in the area, and stops before 464.
        test::expect_pixels(window,
            { { 16, r1 + 20, SEL }, { 17, r1 + 20, SEL }, { 18, r1 + 20, WHITE }, { 300, r1 + 1, SEL },
                { 300, r1 + 20, WHITE }, { 300, r1 + 39, SEL }, { 463, r1 + 39, WHITE }, { 16, r1, WHITE },
                { 300, r3 + 20, row3_inside }, { 463, r3 + 20, row3_inside }, { 464, r3 + 20, WHITE },
                { 0, 0, WHITE }, { 479, 319, WHITE } },
            "group_marks");
    }
}

TEST_F(GroupTest, LongNameRunsUnderTheCountAndWideCountsAreCutAtTheEdge)
{
    std::vector<Track> tracks;
    const std::string long_name = "An album name much too long for its row that runs on under the count";
    // The first track alone has the long name, so "Big" gets the other 12,344, a number of five
    // digits.
    for (int i = 0; i < 12345; ++i)
        tracks.push_back(track(std::to_string(i), i == 0 ? long_name : "Big", ""));
    const test::TrackStore big(std::move(tracks));
    AlbumSelector albums(big.list(), fonts, palette, window);
    ASSERT_EQ(albums.album_names, (std::vector<std::string_view> { long_name, "Big" }));
    // The test needs a count wider than the 40 pixels it is given; with a narrower font nothing
    // would reach the edge and the cut would go untested.
    ASSERT_GT(fonts.item.text_width("12344"), 40);
    albums.draw();
    expect_group_row(window, fonts.item, AREA, 16, long_name, "1");
    expect_group_row(window, fonts.item, AREA, 56, "Big", "12344");
    EXPECT_FALSE(test::has_marks(window, { 0, 96, 480, 224 }, WHITE)) << "no more rows";
    // Columns 460 to 463 are the last four inside the area, looked at across both rows.
    EXPECT_TRUE(test::has_marks(window, { 460, 16, 4, 80 }, WHITE)) << "text reaches the area's edge";
    EXPECT_FALSE(test::has_marks(window, { 464, 0, 16, 320 }, WHITE)) << "and stops there";
}

// ---- With touch on ---------------------------------------------------------------------------------------

using test::describe;
using test::release_at;
using test::touch_row_y;
using test::TouchScreenTest;

TEST_F(TouchScreenTest, AlbumAndArtistListsOpenATappedGroup)
{
    AlbumSelector albums(store.list(), fonts, palette, window, GroupSelector::TOUCH_AREA,
        GroupSelector::DEFAULT_LINE_HEIGHT, Touch::On);
    // With touch on, a press alone opens nothing, since it may be the start of a drag; the release
    // on the same row gives the answer.
    EXPECT_EQ(describe(albums.handle_event(press_at(100, touch_row_y(2)))), "nothing");
    const ScreenResult answer = albums.handle_event(release_at(100, touch_row_y(2)));
    ASSERT_TRUE(std::holds_alternative<result::SelectAlbum>(answer));
    EXPECT_EQ(std::get<result::SelectAlbum>(answer).tracks, albums.groups.at("Album 2"));
    // The back button is different: it answers to the press, without waiting for a release.
    EXPECT_EQ(describe(albums.handle_event(press_at(12, 12))), "BACK");

    ArtistSelector artists(store.list(), fonts, palette, window, GroupSelector::TOUCH_AREA,
        GroupSelector::DEFAULT_LINE_HEIGHT, Touch::On);
    (void)artists.handle_event(press_at(100, touch_row_y(1)));
    const ScreenResult chosen = artists.handle_event(release_at(100, touch_row_y(1)));
    ASSERT_TRUE(std::holds_alternative<result::SelectArtist>(chosen));
    EXPECT_EQ(std::get<result::SelectArtist>(chosen).tracks.size(), 33u);
}

} // namespace
} // namespace orro
