// The search screen (screens/search_screen.hpp): typing in the box and moving to the matches, the answers of
// each kind of row, the box's limits, and with touch on the keyboard's keys and a tapped match.
#include "screens/search_screen.hpp"
#include "support/screen_support.hpp"
#include "support/test_support.hpp"
#include "support/touch_screens.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orro {
namespace {

using test::key;

// Drives the search screen through events and compares its query, rows, focus and answers after
// each step. Typed text goes to the box and refills the list; Down or Enter moves the keys to the
// list if it has rows, and Up from its first row or more typing gives them back. Rows stand as
// songs, then albums, then artists, and the kind of the selected row decides what Enter answers.
// The last test reaches the same box and list by presses and releases.
const SearchBoxStyle BOX_STYLE {};

// File names carry the track's index in the store. The word "bird" stands in two titles and in one
// album name, so one query yields both song and album rows.
std::vector<Track> library()
{
    return {
        { "Bird Song", "0.mp3", 100, "Rare Album", "Emile" },
        { "Night Bird", "1.mp3", 200, "Flights", "Zola" },
        { "Rain", "2.mp3", 300, "Birdland", "Weather" },
    };
}

// GoogleTest builds a new fixture for each test, so window and store start fresh, and the store
// outlives the screens that point into it.
class SearchTest : public ::testing::Test {
protected:
    DrawSurface window { 480, 320 };
    const FontSet& fonts = test::default_fonts();
    Palette palette = test::default_palette();
    test::TrackStore store { library() };

    // Sends one event per character, as a keyboard would, and expects no answer to any of them. A
    // space has its own key code but still carries its text.
    static void type(SearchScreen& s, const std::string& text)
    {
        for (const char c : text)
            EXPECT_EQ(
                s.handle_event(key(c == ' ' ? Key::Space : Key::None, std::string(1, c))), ScreenResult {});
    }
};

TEST_F(SearchTest, TypingFindsDownMovesToTheMatchesAndEnterAnswersEachKind)
{
    SearchScreen search(store.list(), fonts, palette, window, BOX_STYLE);
    EXPECT_FALSE(search.in_list()) << "the box has the keys from the start";
    EXPECT_EQ(search.list->items.size(), 0u) << "nothing typed, nothing found";
    type(search, "bird");
    // The songs first (list order; "Rain" by its album), then the album, no artist.
    EXPECT_EQ(
        search.list->items, (std::vector<std::string> { "Bird Song", "Night Bird", "Rain", "Birdland" }));
    EXPECT_EQ(search.handle_event(key(Key::Enter)), ScreenResult {}) << "Enter in the box moves to the list";
    EXPECT_TRUE(search.in_list());
    EXPECT_EQ(search.selected_index, 0u);
    // A song row answers all the songs found plus its own index among them, so rows 0 and 1 give
    // the same list with a different start.
    const TrackList songs = { &store[0], &store[1], &store[2] };
    EXPECT_EQ(search.handle_event(key(Key::Enter)), (ScreenResult { result::PlayList { songs, 0 } }));
    search.handle_event(key(Key::Down));
    EXPECT_EQ(search.handle_event(key(Key::Enter)), (ScreenResult { result::PlayList { songs, 1 } }));
    // The last row is 3, just past songs 0 to 2, so Enter there answers as an album with that
    // album's tracks.
    search.handle_event(key(Key::End));
    EXPECT_EQ(search.selected_index, 3u);
    EXPECT_EQ(search.handle_event(key(Key::Enter)), (ScreenResult { result::SelectAlbum { { &store[2] } } }));
    // Up from the first match goes back to the box; typing in the list goes on in the box.
    search.handle_event(key(Key::Home));
    search.handle_event(key(Key::Up));
    EXPECT_FALSE(search.in_list());
    search.handle_event(key(Key::Down));
    EXPECT_TRUE(search.in_list());
    // The text is added to the query already there: "bird" and " song" make "bird song".
    type(search, " song");
    EXPECT_FALSE(search.in_list());
    EXPECT_EQ(search.query(), "bird song");
    EXPECT_EQ(search.list->items, std::vector<std::string> { "Bird Song" });
    // The look stands for what a frame would show: equal while nothing changes, different once a
    // character goes.
    const auto look = search.look();
    search.update();
    EXPECT_EQ(search.look(), look) << "nothing moved: the same frame";
    search.handle_event(key(Key::Backspace));
    EXPECT_EQ(search.query(), "bird son");
    EXPECT_NE(search.look(), look);
    // An artist row opens the artist's tracks.
    for (int i = 0; i < 8; ++i)
        search.handle_event(key(Key::Backspace));
    // The eight Backspaces before this empty the box, "bird son" being eight characters long.
    type(search, "zola");
    EXPECT_EQ(search.list->items, (std::vector<std::string> { "Night Bird", "Zola" }));
    // The first Down only leaves the box for row 0; the second reaches row 1, the artist.
    search.handle_event(key(Key::Down));
    search.handle_event(key(Key::Down));
    EXPECT_EQ(
        search.handle_event(key(Key::Enter)), (ScreenResult { result::SelectArtist { { &store[1] } } }));
}

TEST_F(SearchTest, NoMatchesControlsAndAPasteBeyondTheLimit)
{
    SearchScreen search(store.list(), fonts, palette, window, BOX_STYLE);
    type(search, "zzz");
    EXPECT_EQ(search.list->items.size(), 0u);
    EXPECT_EQ(search.handle_event(key(Key::Down)), ScreenResult {});
    EXPECT_FALSE(search.in_list()) << "no match to move to";
    search.update();
    search.draw(); // "No matches"
    EXPECT_TRUE(test::has_marks(window, search.area, { 0, 0, 0 }));
    // Control characters are not typed; a paste of 10,000 characters in one event is looked at up to the
    // search's limit, and the screen goes on.
    EXPECT_EQ(search.handle_event(key(Key::None, "\t\x1b\r")), ScreenResult {});
    EXPECT_EQ(search.query(), "zzz");
    for (int i = 0; i < 3; ++i)
        search.handle_event(key(Key::Backspace));
    // With no space after "bird" the paste is one long word, which no track holds, so the list
    // stays empty.
    EXPECT_EQ(search.handle_event(key(Key::None, "bird" + std::string(10000, 'x'))), ScreenResult {});
    EXPECT_EQ(search.list->items.size(), 0u);
    EXPECT_EQ(search.box.text.size(), SongSearch::MAX_QUERY) << "the box keeps what is searched, no more";
    // The box is already full, so one more character must not lengthen it.
    search.handle_event(key(Key::None, "y"));
    EXPECT_EQ(search.box.text.size(), SongSearch::MAX_QUERY);
    search.update();
    search.draw();
}

TEST_F(SearchTest, TouchTypesOnTheKeysAndATapPlaysTheMatch)
{
    test::ManualClock manual(1000);
    SearchScreen search(store.list(), fonts, palette, window, BOX_STYLE, Touch::On);
    const auto keys = search.keyboard();
    ASSERT_FALSE(keys.empty());
    // Each key must be at least 40 pixels each way and wholly in the window. The right and bottom
    // edges lie just outside the cell, hence the minus one for its last pixel.
    for (const auto& k : keys) {
        EXPECT_GE(k.cell.w, 40);
        EXPECT_GE(k.cell.h, 40);
        EXPECT_TRUE(window.bounds().contains({ k.cell.x, k.cell.y }));
        EXPECT_TRUE(window.bounds().contains({ k.cell.right() - 1, k.cell.bottom() - 1 }));
    }
    // Looks the key up afresh at each tap, because the layout changes when the digits are shown,
    // then presses and releases at its centre. A key that is not there fails the test without
    // ending it.
    const auto tap_key = [&](const std::string& types) {
        for (const auto& k : search.keyboard())
            if (k.types == types) {
                const Point p { k.cell.x + k.cell.w / 2, k.cell.y + k.cell.h / 2 };
                EXPECT_EQ(search.handle_event(test::press_at(p.x, p.y)), ScreenResult {});
                EXPECT_EQ(search.handle_event(test::release_at(p.x, p.y)), ScreenResult {});
                return;
            }
        ADD_FAILURE() << "no key types " << types;
    };
    // The "\b" key takes back the "x" before the space is typed, which leaves "rai ".
    for (const char* k : { "r", "a", "i", "x", "\b", " " })
        tap_key(k);
    EXPECT_EQ(search.query(), "rai ");
    tap_key(""); // the digits
    tap_key("2");
    EXPECT_EQ(search.query(), "rai 2");
    // Two steps back turn "rai 2" into "rai", which finds "Rain" by the start of its title.
    tap_key("\b");
    tap_key("\b");
    EXPECT_EQ(search.list->items, std::vector<std::string> { "Rain" });
    // A tap on the match plays it; a drag would not.
    const int y = SearchScreen::TOUCH_AREA.y + 20;
    // The press alone answers nothing; the release at the same point plays the row.
    EXPECT_EQ(search.handle_event(test::press_at(100, y)), ScreenResult {});
    EXPECT_EQ(search.handle_event(test::release_at(100, y)),
        (ScreenResult { result::PlayList { { &store[2] }, 0 } }));
    // The back control differs from a row: it answers on the press, without waiting for a release.
    EXPECT_EQ(search.handle_event(test::press_at(10, 10)), ScreenResult { result::Back {} });
    search.update();
    search.draw();
    test::expect_pixels(window, { { 20, 23, palette.accent } }, "search_touch_back");
}

} // namespace
} // namespace orro
