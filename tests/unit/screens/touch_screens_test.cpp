// The screens with touch on: a tap chooses as Enter does, a drag chooses nothing, the back control answers on
// its press, the player's icons take wider presses; with touch off none of it is there.
#include "screens/screens.hpp"
#include "support/player_fixtures.hpp"
#include "support/screen_support.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orro {
namespace {

using test::key;
using test::motion;
using test::press_at;
using test::release_at;

// Sends made-up presses, moves and releases to the song, album and artist lists, the main menu and
// the player, and compares what handle_event returns. Answers are read either as the text describe
// makes of them or by the type held in the variant. TouchScreenTest owns the tracks, palette and
// window its screens are built on, and each test makes its own screens. With touch on, a list
// holds a press until the release decides, so the order of events matters; the player acts on the
// press alone.
constexpr Color SEL { 100, 150, 255 };
constexpr Color WHITE { 255, 255, 255 };

// Album and artist repeat by remainder, so the size and members of a group can be worked out from
// n.
std::vector<Track> numbered(int n)
{
    std::vector<Track> tracks;
    for (int i = 0; i < n; ++i)
        tracks.push_back({ "Song " + std::to_string(i), "/music/" + std::to_string(i) + ".mp3", 60.0,
            "Album " + std::to_string(i % 7), "Artist " + std::to_string(i % 3) });
    return tracks;
}

// Where row i of a touch list is, a few pixels into it.
int touch_row_y(int i)
{
    // The 40 is the row step these tests count on: row 3 gives a point 125 px below the top of
    // TOUCH_AREA. If the row height changes, this has to change with it.
    return SongSelector::TOUCH_AREA.y + 40 * i + 5;
}

class TouchScreenTest : public ::testing::Test {
protected:
    DrawSurface window { 480, 320 };
    const FontSet& fonts = test::default_fonts();
    Palette palette = test::default_palette();
    test::TrackStore store { numbered(100) };
    test::ManualClock manual { 5000 };

    SongSelector songs(Touch touch = Touch::On)
    {
        return SongSelector(store.list(), fonts, palette, window,
            touch == Touch::On ? SongSelector::TOUCH_AREA : SongSelector::DEFAULT_AREA,
            SongSelector::DEFAULT_LINE_HEIGHT, touch);
    }
};

std::string describe(const ScreenResult& answer)
{
    std::ostringstream out;
    PrintTo(answer, &out);
    return out.str();
}

TEST_F(TouchScreenTest, SongListAnswersATapOnReleaseAndNeverADrag)
{
    struct Case {
        const char* what;
        std::vector<InputEvent> events;
        std::vector<std::string> answers; // one per event
    };
    // The tap's release is 1 px right and 2 px down of its press and still counts as a tap. The
    // drag goes 30 px up and then ends on row 1, 80 px above its start; the release must choose
    // neither the row it began on nor the one it ends on.
    const std::vector<Case> cases = {
        { "a tap plays the row", { press_at(100, touch_row_y(3)), release_at(101, touch_row_y(3) + 2) },
            { "nothing", "PLAY_SONG 3" } },
        { "a drag that starts on a row plays nothing",
            { press_at(100, touch_row_y(3)), motion(100, touch_row_y(3) - 30), motion(100, touch_row_y(1)),
                release_at(100, touch_row_y(1)) },
            { "nothing", "nothing", "nothing", "nothing" } },
        { "the back control answers on its press", { press_at(10, 10), release_at(10, 10) },
            { "BACK", "nothing" } },
        { "its far corner too", { press_at(47, 47) }, { "BACK" } },
        { "a release alone", { release_at(100, touch_row_y(2)) }, { "nothing" } },
        { "a press on the strip", { press_at(470, 300), release_at(470, 300) }, { "nothing", "nothing" } },
        { "Enter still plays the list's row", { key(Key::Down), key(Key::Enter) },
            { "nothing", "PLAY_SONG 1" } },
        { "Escape still goes back", { key(Key::Escape) }, { "BACK" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = songs();
        std::vector<std::string> answers;
        for (const InputEvent& e : c.events) {
            answers.push_back(describe(screen.handle_event(e)));
            // update runs between the events, so a press has to be remembered across it for the
            // release to play the row.
            screen.update();
        }
        EXPECT_EQ(answers, c.answers);
    }
}

TEST_F(TouchScreenTest, ADragScrollsAwayFromTheSelectionAndStaysThere)
{
    auto screen = songs();
    (void)screen.handle_event(key(Key::Down)); // a selection exists: without touch the view would follow it
    (void)screen.handle_event(press_at(100, 280));
    (void)screen.handle_event(motion(100, 100));
    (void)screen.handle_event(release_at(100, 100));
    screen.update();
    // The pointer went from y 280 to 100, so the offset is 180, pixel for pixel. Row 1, the
    // selection, covers 40 to 79 in the list and is now above the view; update must not scroll
    // back to it.
    EXPECT_EQ(screen.list.offset_y, 180);
}

TEST_F(TouchScreenTest, TheListsDrawTheBackControlThePressedRowAndTheStrip)
{
    auto screen = songs();
    (void)screen.handle_event(press_at(100, touch_row_y(2)));
    fill(window, palette.background);
    screen.draw();
    // touch_row_y is 5 px into a row, so 15 more is the row's middle, clear of its corners. Row 3
    // at the same x shows that the mark is on the pressed row and not on its neighbour.
    test::expect_pixels(window,
        { { 10, 23, SEL }, // the back control's face
            { 18, touch_row_y(2) + 15, SEL }, // the pressed row's mark, at once
            { 18, touch_row_y(3) + 15, palette.background },
            { 463, SongSelector::TOUCH_AREA.y + 5, SEL }, // the thumb at the top of the strip
            { 463, 300, SongSelector::STRIP_TRACK } },
        "touch_song_list");

    // Without touch the same places show the old screen: no control, no strip, the rows from y 16.
    auto plain = songs(Touch::Off);
    (void)plain.handle_event(press_at(10, 10));
    (void)plain.handle_event(release_at(10, 10));
    fill(window, palette.background);
    plain.draw();
    test::expect_pixels(
        window, { { 10, 23, palette.background }, { 463, 300, palette.background } }, "plain");
    EXPECT_FALSE(plain.selected_index) << "a press at the corner is no row and no back";
}

TEST_F(TouchScreenTest, WithoutTouchAPressSelectsAndAReleaseAnswersNothing)
{
    auto plain = songs(Touch::Off);
    EXPECT_EQ(describe(plain.handle_event(press_at(100, 16 + 3 * 40 + 5))), "nothing");
    EXPECT_EQ(describe(plain.handle_event(release_at(100, 16 + 3 * 40 + 5))), "nothing");
    EXPECT_EQ(plain.selected_index, 3u);
    EXPECT_EQ(describe(plain.handle_event(press_at(10, 10))), "nothing");
}

TEST_F(TouchScreenTest, AlbumAndArtistListsOpenATappedGroup)
{
    AlbumSelector albums(store.list(), fonts, palette, window, GroupSelector::TOUCH_AREA,
        GroupSelector::DEFAULT_LINE_HEIGHT, Touch::On);
    EXPECT_EQ(describe(albums.handle_event(press_at(100, touch_row_y(2)))), "nothing");
    const ScreenResult answer = albums.handle_event(release_at(100, touch_row_y(2)));
    ASSERT_TRUE(std::holds_alternative<result::SelectAlbum>(answer));
    // Row 2 is Album 2 because i % 7 names Album 0 to Album 6, and the answer has to carry the
    // same tracks as that group in the map.
    EXPECT_EQ(std::get<result::SelectAlbum>(answer).tracks, albums.groups.at("Album 2"));
    EXPECT_EQ(describe(albums.handle_event(press_at(12, 12))), "BACK");

    ArtistSelector artists(store.list(), fonts, palette, window, GroupSelector::TOUCH_AREA,
        GroupSelector::DEFAULT_LINE_HEIGHT, Touch::On);
    (void)artists.handle_event(press_at(100, touch_row_y(1)));
    const ScreenResult chosen = artists.handle_event(release_at(100, touch_row_y(1)));
    ASSERT_TRUE(std::holds_alternative<result::SelectArtist>(chosen));
    // Artist 1 has the tracks whose i % 3 is 1, that is 1, 4 and so on up to 97: 33 of the 100.
    EXPECT_EQ(std::get<result::SelectArtist>(chosen).tracks.size(), 33u);
}

TEST_F(TouchScreenTest, MenuAnswersATappedEntryAndHasNoBackControl)
{
    MainMenu menu(fonts, palette, window, Touch::On);
    // The entries are counted from y 5 in steps of 40, so y 55 is on the second one, Albums. As in
    // the lists, the press answers nothing and the release chooses.
    EXPECT_EQ(describe(menu.handle_event(press_at(100, 5 + 40 + 10))), "nothing");
    EXPECT_EQ(describe(menu.handle_event(release_at(100, 5 + 40 + 10))), "\"Albums\"");
    EXPECT_EQ(describe(menu.handle_event(press_at(10, 10))), "nothing");
    EXPECT_EQ(describe(menu.handle_event(release_at(10, 10))), "\"Songs\"")
        << "(10, 10) is on the first entry";
    (void)menu.handle_event(press_at(100, 60));
    (void)menu.handle_event(motion(100, 130));
    EXPECT_EQ(describe(menu.handle_event(release_at(100, 130))), "nothing") << "a drag chooses nothing";
    fill(window, WHITE);
    menu.draw();
    test::expect_pixels(window, { { 470, 300, MainMenu::BACKGROUND } }, "touch_menu");
}

class TouchPlayerTest : public test::PlayerFixture { };

TEST_F(TouchPlayerTest, BackControlAndWiderIconSquares)
{
    add_tracks(3);
    // The steps run in order on one player, so each row expects what the earlier ones left behind.
    // Starting at track 1, previous gives 0, previous again wraps to 2, play pauses, and next
    // wraps to 0 and plays again. Presses that miss must leave track and playing as they were.
    struct Step {
        const char* what;
        // A 48 px square leaves 6 px around the 36 px picture: previous covers x 259 to 306, play
        // 315 to 362 and next 371 to 418, with y 184 to 231 for all three. So x 309 hits nothing.
        InputEvent event;
        bool back;
        std::size_t current;
        bool playing;
    };
    // The icons are drawn 36 px square at x 265, 321 and 377, y 190; with touch each takes a 48 px square.
    const Step touch_steps[] = {
        { "back control", press_at(10, 10), true, 1, true },
        { "previous, 6 px left and above its picture", press_at(259, 184), false, 0, true },
        { "previous, its square's last pixel", press_at(306, 231), false, 2, true },
        { "between previous and play", press_at(309, 200), false, 2, true },
        { "play, left of its picture", press_at(315, 200), false, 2, false },
        { "next, right of its picture (a new track plays)", press_at(418, 231), false, 0, true },
        { "right of next's square", press_at(419, 231), false, 0, true },
        { "below the squares", press_at(330, 232), false, 0, true },
    };
    auto player = make_player(1, Touch::On);
    for (const Step& s : touch_steps) {
        SCOPED_TRACE(s.what);
        const ScreenResult answer = player->handle_event(s.event);
        EXPECT_EQ(std::holds_alternative<result::Back>(answer), s.back);
        EXPECT_EQ(player->current, s.current);
        EXPECT_EQ(player->playing, s.playing);
    }
    player->draw_at(0.0);
    // The back control in the corner, the cover lowered clear of it, the icons where they were.
    test::expect_pixels(window,
        { { 10, 23, palette.accent }, { 100, 45, palette.background }, { 100, 55, { 200, 200, 200 } } },
        "touch_player");
    expect_icon(player->ic_prev, { 265, 190 }, "touch_player_prev");

    // The first player is destroyed before the second is made, so the two never exist at once.
    player.reset();
    auto plain = make_player(1);
    // The same points without touch miss the pictures: previous starts at (265, 190), right of and
    // below (259, 184), and next ends at column 412, left of 418.
    for (const InputEvent& e : { press_at(10, 10), press_at(259, 184), press_at(418, 231) }) {
        EXPECT_TRUE(std::holds_alternative<std::monostate>(plain->handle_event(e)));
        EXPECT_EQ(plain->current, 1u);
        EXPECT_TRUE(plain->playing);
    }
}

} // namespace
} // namespace orro
