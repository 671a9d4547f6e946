// The song list screen (screens/song_selector.hpp): selections and answers, the view following the
// selection, its rows (outline, hover, duration, the crawling title), and taps and drags with touch on.
#include "screens/menu.hpp"
#include "screens/song_selector.hpp"
#include "support/screen_support.hpp"
#include "support/test_support.hpp"
#include "support/touch_screens.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orro {
namespace {

using test::key;
using test::press_at;
using test::wheel;

constexpr Color WINDOW { 28, 32, 40 };
constexpr Color SEL { 100, 150, 255 };
constexpr Color TEXT { 210, 210, 210 };
constexpr Rect AREA { 16, 16, 448, 288 };
const std::string LONG_TITLE = "A title far too long to stand in the column of one row of the song list";

std::vector<Track> numbered(int n)
{
    std::vector<Track> tracks;
    for (int i = 0; i < n; ++i)
        tracks.push_back(
            { "Song " + std::to_string(i), "/music/" + std::to_string(i) + ".mp3", 60.0 * i, "", "" });
    return tracks;
}

// The record with another title (a record's texts are fixed once made).
Track retitled(const Track& t, std::string_view title)
{
    return { title, t.file().str(), t.length, t.album(), t.artist() };
}

class SongTest : public ::testing::Test {
protected:
    DrawSurface window { 480, 320 };
    const FontSet& fonts = test::default_fonts();
    Palette palette = test::default_palette();
};

TEST_F(SongTest, AnswersAndSelections)
{
    struct Case {
        const char* what;
        std::vector<InputEvent> before; // each answers nothing
        InputEvent last;
        ScreenResult answer;
        std::optional<std::size_t> selected; // the screen's own selection afterwards
    } cases[] = {
        { "Enter on a fresh screen", {}, key(Key::Enter), result::PlaySong { 0 }, 0 },
        { "first Down", {}, key(Key::Down), ScreenResult {}, 1 },
        { "first Up", {}, key(Key::Up), ScreenResult {}, 0 },
        { "Down twice then Enter", { key(Key::Down), key(Key::Down) }, key(Key::Enter),
            result::PlaySong { 2 }, 2 },
        { "press on a row", {}, press_at(100, 16 + 4 * 40 + 3), ScreenResult {}, 4 },
        { "press then Enter", { press_at(100, 16 + 4 * 40 + 3) }, key(Key::Enter), result::PlaySong { 4 },
            4 },
        { "keypad Enter", {}, key(Key::KeypadEnter), ScreenResult {}, 0 },
        { "keypad Enter after Down", { key(Key::Down) }, key(Key::KeypadEnter), ScreenResult {}, 1 },
        { "Escape", { key(Key::Down) }, key(Key::Escape), result::Back {}, 1 },
        { "Space", {}, key(Key::Space), ScreenResult {}, std::nullopt },
        { "wheel", {}, wheel(-1), ScreenResult {}, std::nullopt },
        { "press below the area", {}, press_at(100, 310), ScreenResult {}, std::nullopt },
    };
    const test::TrackStore store(numbered(12));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SongSelector songs(store.list(), fonts, palette, window);
        EXPECT_FALSE(songs.selected_index);
        for (const InputEvent& e : c.before)
            EXPECT_EQ(songs.handle_event(e), ScreenResult {});
        EXPECT_EQ(songs.handle_event(c.last), c.answer);
        EXPECT_EQ(songs.selected_index, c.selected);
    }
}

TEST_F(SongTest, JumpsMoveTheScreensSelectionAndEnterAnswersIt)
{
    const test::TrackStore store(numbered(30));
    struct Case {
        const char* what;
        std::vector<InputEvent> keys;
        std::optional<std::size_t> selected;
    } cases[] = {
        { "End", { key(Key::End) }, 29 },
        { "PageDown twice", { key(Key::PageDown), key(Key::PageDown) }, 14 },
        { "PageUp on a fresh screen", { key(Key::PageUp) }, 0 },
        { "a letter no title starts with", { key(Key::None, "x") }, std::nullopt },
        { "a letter", { key(Key::Down), key(Key::None, "s") }, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SongSelector songs(store.list(), fonts, palette, window);
        songs.list.jumps = true;
        for (const InputEvent& e : c.keys)
            EXPECT_EQ(songs.handle_event(e), ScreenResult {});
        EXPECT_EQ(songs.selected_index, c.selected);
        songs.update();
        if (c.selected) {
            EXPECT_EQ(songs.handle_event(key(Key::Enter)), ScreenResult { result::PlaySong { *c.selected } });
            EXPECT_GE(*c.selected * 40, static_cast<std::size_t>(songs.list.offset_y)) << "in view";
        }
    }
    // An empty list: the keys select nothing, and Enter answers nothing.
    SongSelector empty(TrackList {}, fonts, palette, window);
    empty.list.jumps = true;
    for (const Key k : { Key::End, Key::Home, Key::PageDown })
        empty.handle_event(key(k));
    EXPECT_FALSE(empty.selected_index);
    EXPECT_EQ(empty.handle_event(key(Key::Enter)), ScreenResult {});
}

TEST_F(SongTest, WithTheQueueQAnswersTheRowAndAStripConfirmsItForATime)
{
    const test::TrackStore store(numbered(12));
    SongSelector songs(store.list(), fonts, palette, window);
    songs.list.jumps = true;
    EXPECT_EQ(songs.handle_event(key(Key::None, "q")), ScreenResult {})
        << "off: Q is a letter like any other";

    songs.queueing = true;
    test::ManualClock manual(10'000);
    songs.handle_event(key(Key::Down));
    songs.handle_event(key(Key::Down));
    EXPECT_EQ(songs.handle_event(key(Key::None, "Q")), ScreenResult { result::Enqueue { 2 } });
    EXPECT_EQ(songs.list.selected_index, 2u) << "the key never reached the list's letter jump";
    const Rect strip { AREA.x, AREA.bottom() - SongSelector::CONFIRM_HEIGHT, AREA.w,
        SongSelector::CONFIRM_HEIGHT };
    const auto look = songs.look();
    songs.draw();
    test::expect_pixels(window,
        { { strip.x + 2, strip.y + 2, SEL }, { strip.right() - 2, strip.bottom() - 2, SEL } }, "queue-strip");
    EXPECT_TRUE(test::has_marks(window, strip.inflated(-8, -4), SEL)) << "its text";
    clock().set_ticks(10'000 + SongSelector::CONFIRM_MS);
    EXPECT_NE(songs.look(), look) << "the strip's end is a change to draw";
    songs.draw();
    EXPECT_NE(window.get_pixel(strip.x + 2, strip.y + 2), SEL) << "gone after its time";
}

TEST_F(SongTest, EqualTitlesAnswerTheRowChosen)
{
    // Two tracks titled "Same": the list hands over the text, and the screen answers the row that was chosen,
    // not the first track of that title.
    auto tracks = numbered(12);
    tracks[3] = retitled(tracks[3], "Same");
    tracks[10] = retitled(tracks[10], "Same");
    const test::TrackStore store(std::move(tracks));
    SongSelector songs(store.list(), fonts, palette, window);
    EXPECT_EQ(songs.items[10], "Same");

    songs.handle_event(wheel(-3)); // row 10 partly in view at the bottom
    EXPECT_EQ(songs.handle_event(press_at(100, 300)), ScreenResult {});
    EXPECT_EQ(songs.selected_index, 10u);
    songs.update();
    EXPECT_EQ(songs.list.selected_index, 10u);
    EXPECT_EQ(songs.list.offset_y, 152) << "row 10 pulled wholly into view at the bottom";
    EXPECT_EQ(songs.handle_event(key(Key::Enter)), ScreenResult { result::PlaySong { 10 } });

    // Up to row 3 with the arrows: Enter answers row 3; then down to row 10 again, and Enter answers row 10.
    for (int i = 0; i < 7; ++i)
        songs.handle_event(key(Key::Up));
    EXPECT_EQ(songs.handle_event(key(Key::Enter)), ScreenResult { result::PlaySong { 3 } });
    for (int i = 0; i < 7; ++i)
        songs.handle_event(key(Key::Down));
    EXPECT_EQ(songs.selected_index, 10u);
    EXPECT_EQ(songs.handle_event(key(Key::Enter)), ScreenResult { result::PlaySong { 10 } });
}

TEST_F(SongTest, UpdateKeepsTheSelectedRowInView)
{
    const test::TrackStore store(numbered(20));
    {
        SongSelector songs(store.list(), fonts, palette, window);
        // No selection yet: the wheel scrolls freely, to the end and back.
        songs.handle_event(wheel(-13));
        songs.update();
        EXPECT_EQ(songs.list.offset_y, 512);
        songs.handle_event(wheel(13));
        songs.update();
        EXPECT_EQ(songs.list.offset_y, 0);
        // Row 0 selected: a wheel step away is taken back.
        songs.handle_event(key(Key::Up));
        songs.handle_event(wheel(-1));
        EXPECT_EQ(songs.list.offset_y, 40);
        songs.update();
        EXPECT_EQ(songs.list.offset_y, 0);
    }
    SongSelector songs(store.list(), fonts, palette, window);
    songs.handle_event(press_at(100, 16 + 5 * 40 + 1));
    ASSERT_EQ(songs.selected_index, 5u);
    for (int expected : { 40, 80, 120, 160, 200, 200, 200 }) {
        songs.handle_event(wheel(-1));
        songs.update();
        EXPECT_EQ(songs.list.offset_y, expected);
    }
    // Moving from row 6 to row 7 scrolls by 32 from the top.
    SongSelector fresh(store.list(), fonts, palette, window);
    for (int i = 0; i < 7; ++i) {
        fresh.handle_event(key(Key::Down));
        fresh.update();
        EXPECT_EQ(fresh.list.offset_y, i < 6 ? 0 : 32);
    }
}

TEST_F(SongTest, EmptyListDrawsNothingAndAnswersNothing)
{
    SongSelector songs({}, fonts, palette, window);
    EXPECT_EQ(songs.handle_event(key(Key::Down)), ScreenResult {});
    EXPECT_EQ(songs.selected_index, 0u);
    EXPECT_EQ(songs.handle_event(key(Key::Enter)), ScreenResult {});
    EXPECT_EQ(songs.handle_event(press_at(100, 30)), ScreenResult {});
    fill(window, WINDOW);
    songs.update();
    songs.draw();
    EXPECT_FALSE(test::has_marks(window, window.bounds(), WINDOW));
}

// ---- Probes of the rows ---------------------------------------------------------------------------------
//
// What a row must show, checked against the rules of the rows rather than a second drawing of the list: the
// duration's right end 5 px before the area's right edge, the title from 5 px inside its left edge (less its
// crawl) cut at its column's end 5 px before the duration, both centred in the row (rounded down) in the
// text colour, and nothing in the margins. Where text stands is compared as its columns and rows of ink, each
// a line of '#' (some pixel there differs from the window's colour) and '.', so that a failure shows where.

// The row whose top edge is at `y` in a list over `area` with rows of 40: its title, crawled by `shift`, and
// its duration. An outlined row is probed inside its outline (2 px wide, its corners rounded with radius 4).
void expect_row(const DrawSurface& window, const Font& font, Rect area, int y, const std::string& title,
    const std::string& duration, int shift = 0, bool outlined = false)
{
    // Each text centred in the row by its picture's height, rounded down.
    test::PlacedText t = test::place_text(font, title, TEXT, WINDOW, {});
    test::PlacedText d = test::place_text(font, duration, TEXT, WINDOW, {});
    const int dw = d.picture.width();
    t.at = { area.x + 5 - shift, y + (40 - t.picture.height()) / 2 };
    d.at = { area.right() - dw - 5, y + (40 - d.picture.height()) / 2 };
    const int edge = outlined ? 4 : 0;
    const Rect row = Rect { area.x + edge, y + edge, area.w - 2 * edge, 40 - 2 * edge }.intersection(area);
    const Rect column = Rect { area.x + 5, y, area.w - dw - 15, 40 }.intersection(row);
    SCOPED_TRACE(::testing::Message() << "the row of \"" << title << "\" at y " << y);
    test::expect_ink(window, column, WINDOW, TEXT, { t }, "the title in its column");
    // From the column's end to the row's right end: the gap of 5, the duration, the margin of 5.
    test::expect_ink(window, { column.right(), row.y, row.right() - column.right(), row.h }, WINDOW, TEXT,
        { d }, "the duration");
    EXPECT_FALSE(test::has_marks(window, { row.x, row.y, column.x - row.x, row.h }, WINDOW))
        << "the left margin";
}

std::vector<Track> drawing_tracks()
{
    auto tracks = numbered(10);
    tracks[0] = { "Short", "/m/0.mp3", 187.4, "", "" };
    tracks[1] = { LONG_TITLE, "/m/1.mp3", 6000, "", "" };
    tracks[2] = { "Third", "/m/2.mp3", 59.9, "", "" };
    return tracks;
}

TEST_F(SongTest, OutlineForTheSelectionFillForTheHover)
{
    const test::TrackStore store(drawing_tracks());
    SongSelector songs(store.list(), fonts, palette, window);
    test::ManualClock clock(0);
    songs.handle_event(key(Key::Up)); // row 0 selected
    for (const int hovered_row : { 2, 0 }) {
        SCOPED_TRACE(::testing::Message() << "pointer over row " << hovered_row);
        test::ScopedPointer pointer(300, 16 + hovered_row * 40 + 20);
        songs.update();
        fill(window, WINDOW);
        songs.draw();
        const int r0 = 16, r2 = 16 + 80;
        const Color row2_inside = hovered_row == 2 ? SEL : WINDOW;
        test::expect_pixels(window,
            { { 16, r0 + 20, SEL }, { 17, r0 + 20, SEL }, { 18, r0 + 20, WINDOW }, { 300, r0, SEL },
                { 300, r0 + 2, WINDOW }, { 300, r0 + 20, WINDOW }, { 463, r0 + 20, SEL }, // outline only
                { 16, r0, WINDOW }, // round corner
                { 300, r2 + 20, row2_inside }, { 16, r2 + 20, row2_inside }, { 463, r2 + 39, WINDOW },
                { 300, 16 + 3 * 40 + 20, WINDOW } },
            "song_marks");
    }
    songs.list.set_enabled(false);
    fill(window, WINDOW);
    songs.draw();
    EXPECT_EQ(window.get_pixel(300, 16 + 20), WINDOW) << "no hover fill while the list is disabled";
}

TEST_F(SongTest, DurationAtTheRightTitleCutAtItsColumn)
{
    const auto tracks = drawing_tracks();
    const test::TrackStore store(drawing_tracks());
    SongSelector songs(store.list(), fonts, palette, window);
    test::ManualClock clock(0);
    fill(window, WINDOW);
    songs.draw();
    // Durations of 187.4 s, 100 minutes, 59.9 s, then whole minutes; row 7 is cut at the area's bottom edge.
    const char* durations[] = { "03:07", "100:00", "00:59", "03:00", "04:00", "05:00", "06:00", "07:00" };
    for (std::size_t i = 0; i < 8; ++i)
        expect_row(window, fonts.item, AREA, 16 + 40 * static_cast<int>(i), std::string(tracks[i].title()),
            durations[i]);

    // Row 1: "100:00" ends 5 pixels before the area's edge, the title stops 5 pixels before it.
    const int dw = fonts.item.text_width("100:00");
    const Rect row1 { 16, 56, 448, 40 };
    EXPECT_TRUE(test::has_marks(window, { row1.right() - 5 - dw, row1.y, dw, 40 }, WINDOW));
    EXPECT_FALSE(test::has_marks(window, { row1.right() - 5, row1.y, 5, 40 }, WINDOW));
    EXPECT_FALSE(test::has_marks(window, { row1.right() - 10 - dw, row1.y, 5, 40 }, WINDOW));
    EXPECT_TRUE(test::has_marks(window, { row1.right() - 20 - dw, row1.y, 10, 40 }, WINDOW));
    EXPECT_FALSE(test::has_marks(window, { 0, 0, 480, 16 }, WINDOW));
    EXPECT_FALSE(test::has_marks(window, { 0, 304, 480, 16 }, WINDOW));
    EXPECT_FALSE(test::has_marks(window, { 0, 0, 16, 320 }, WINDOW));
    EXPECT_FALSE(test::has_marks(window, { 464, 0, 16, 320 }, WINDOW));
}

TEST_F(SongTest, PartlyShownRowIsCutAtTheAreaEdge)
{
    auto tracks = drawing_tracks();
    tracks[0] = retitled(tracks[0], "Gyjpq ascenders and descenders");
    const test::TrackStore store(tracks);
    SongSelector songs(store.list(), fonts, palette, window);
    test::ManualClock clock(0);
    for (int i = 0; i < 7; ++i)
        songs.handle_event(key(Key::Down));
    songs.update();
    ASSERT_EQ(songs.list.offset_y, 32);
    fill(window, WINDOW);
    songs.draw();
    // Row 0 stands from y -16: its lowest 8 pixels (the descenders) show at the top of the area.
    const char* durations[] = { "03:07", "100:00", "00:59", "03:00", "04:00", "05:00", "06:00", "07:00" };
    for (std::size_t i = 0; i < 8; ++i)
        expect_row(window, fonts.item, AREA, 16 + 40 * static_cast<int>(i) - 32,
            std::string(tracks[i].title()), durations[i], 0, i == 7);
    EXPECT_TRUE(test::has_marks(window, { 21, 16, 200, 8 }, WINDOW)) << "the descenders of row 0";
    // Row 7, selected, is outlined 2 px wide in the selection colour, its corners rounded.
    const int y7 = 16 + 7 * 40 - 32;
    test::expect_pixels(window,
        { { 16, y7 + 20, SEL }, { 17, y7 + 20, SEL }, { 18, y7 + 20, WINDOW }, { 463, y7 + 20, SEL },
            { 461, y7 + 20, WINDOW }, { 300, y7, SEL }, { 300, y7 + 1, SEL }, { 300, y7 + 2, WINDOW },
            { 300, y7 + 39, SEL }, { 300, y7 + 37, WINDOW }, { 16, y7, WINDOW }, { 463, y7 + 39, WINDOW } },
        "song_scrolled_outline");
    EXPECT_FALSE(test::has_marks(window, { 0, 0, 480, 16 }, WINDOW)) << "nothing above the area";
}

TEST_F(SongTest, OverflowingTitleCrawlsOffTheTickCount)
{
    const test::TrackStore store(drawing_tracks());
    SongSelector songs(store.list(), fonts, palette, window);
    const int width = fonts.item.text_width(LONG_TITLE);
    const int column = 448 - fonts.item.text_width("100:00") - 15;
    ASSERT_GT(width, column);
    const std::uint64_t cycle = static_cast<std::uint64_t>(width + 20) * 150;
    struct Case {
        std::uint64_t ticks;
        int shift;
    } cases[] = { { 0, 0 }, { 149, 0 }, { 150, 1 }, { 1500, 10 }, { 1649, 10 }, { cycle - 150, width + 19 },
        { cycle, 0 }, { cycle + 450, 3 }, { 150 * static_cast<std::uint64_t>(width + 5), width + 5 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ticks " << c.ticks);
        test::ManualClock clock(c.ticks);
        fill(window, WINDOW);
        songs.draw();
        expect_row(window, fonts.item, AREA, 16, "Short", "03:07");
        expect_row(window, fonts.item, AREA, 56, LONG_TITLE, "100:00", c.shift);
        expect_row(window, fonts.item, AREA, 96, "Third", "00:59");
        if (c.shift >= width) {
            EXPECT_FALSE(test::has_marks(window, { 21, 56, column, 40 }, WINDOW))
                << "the column stands empty";
        }
    }
}

// As titles crawl, a frame drawn in parts (each crawling title's column, the whole frame drawn again within
// it) is the whole frame at the next step, and nothing outside the columns changes: plain, under the hover,
// under the selection's outline, and on a page scrolled part of a row. The crawl's step leaves the look
// without the parts as it is.
TEST_F(SongTest, CrawlingTitlesDrawnAloneMakeTheWholeFrame)
{
    std::vector<Track> tracks = drawing_tracks();
    tracks[5] = retitled(tracks[5], LONG_TITLE + " and then some");
    const test::TrackStore store(tracks);
    const struct {
        const char* what;
        Point pointer;
        std::vector<InputEvent> events;
    } cases[] = {
        { "plain", { 470, 310 }, {} },
        { "hovered", { 300, 16 + 40 + 20 }, {} },
        { "selected", { 470, 310 }, { key(Key::Down) } },
        { "scrolled", { 470, 310 }, { wheel(-1) } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ManualClock clock(1000);
        test::ScopedPointer pointer(c.pointer.x, c.pointer.y);
        SongSelector songs(store.list(), fonts, palette, window);
        for (const InputEvent& e : c.events)
            songs.handle_event(e);
        songs.update();
        songs.draw();
        const DrawSurface before = window.copy();
        const std::optional<std::uint64_t> look = songs.look(), apart = songs.look_apart();
        orro::clock().advance(SongSelector::CRAWL_STEP_MS);
        songs.update();
        EXPECT_EQ(songs.look_apart(), apart);
        EXPECT_NE(songs.look(), look);
        const std::vector<Rect> parts = songs.draw_part();
        EXPECT_EQ(parts.size(), 2U);
        const DrawSurface drawn_in_parts = window.copy();
        songs.draw();
        test::expect_same_region(drawn_in_parts, window, window.bounds(), c.what);
        const test::Changes changes = test::changed_pixels(before, window, parts);
        EXPECT_GT(changes.inside, 0);
        EXPECT_EQ(changes.outside, 0);
    }
}

TEST_F(SongTest, TitleExactlyAsWideAsItsColumnStandsStill)
{
    const std::vector<Track> tracks { { "Exactly wide", "/m/0.mp3", 187.4, "", "" } };
    const test::TrackStore store(tracks);
    const int area_w = fonts.item.text_width("Exactly wide") + fonts.item.text_width("03:07") + 15;
    const Rect area { 16, 16, area_w, 288 };
    SongSelector songs(store.list(), fonts, palette, window, area);
    test::ManualClock clock(1500);
    fill(window, WINDOW);
    songs.draw();
    expect_row(window, fonts.item, area, 16, "Exactly wide", "03:07");
    EXPECT_TRUE(test::has_marks(window, { 21, 16, 10, 40 }, WINDOW)) << "the title stands at its home";
    EXPECT_FALSE(test::has_marks(window, { area.right(), 0, 480 - area.right(), 320 }, WINDOW));
}

// ---- With touch on ---------------------------------------------------------------------------------------

using test::describe;
using test::motion;
using test::release_at;
using test::touch_row_y;
using test::TouchScreenTest;

TEST_F(TouchScreenTest, SongListAnswersATapOnReleaseAndNeverADrag)
{
    struct Case {
        const char* what;
        std::vector<InputEvent> events;
        std::vector<std::string> answers; // one per event
    };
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
            screen.update();
        }
        EXPECT_EQ(answers, c.answers);
    }
}

TEST_F(TouchScreenTest, WithTheQueueALongPressQueuesTheRowAndATapStillPlays)
{
    struct Case {
        const char* what;
        std::uint64_t held_ms;
        bool drag;
        std::string answer; // at the release
    };
    const std::vector<Case> cases = {
        { "a tap", 100, false, "PLAY_SONG 3" },
        { "a press held just short of the long press", SongSelector::LONG_PRESS_MS - 1, false,
            "PLAY_SONG 3" },
        { "a long press", SongSelector::LONG_PRESS_MS, false, "ENQUEUE 3" },
        { "a long drag", 2000, true, "nothing" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = songs();
        screen.queueing = true;
        screen.list.long_press_ms = SongSelector::LONG_PRESS_MS;
        EXPECT_EQ(describe(screen.handle_event(press_at(100, touch_row_y(3)))), "nothing");
        clock().advance(c.held_ms);
        screen.update();
        if (c.drag) {
            EXPECT_EQ(describe(screen.handle_event(motion(100, touch_row_y(1)))), "nothing");
        }
        EXPECT_EQ(describe(screen.handle_event(release_at(100, c.drag ? touch_row_y(1) : touch_row_y(3)))),
            c.answer);
        if (c.answer == "ENQUEUE 3") {
            EXPECT_EQ(screen.selected_index, 3u);
        }
    }
    // Without the queue a long press is a tap.
    auto plain = songs();
    plain.handle_event(press_at(100, touch_row_y(2)));
    clock().advance(2000);
    EXPECT_EQ(describe(plain.handle_event(release_at(100, touch_row_y(2)))), "PLAY_SONG 2");
}

TEST_F(TouchScreenTest, ADragScrollsAwayFromTheSelectionAndStaysThere)
{
    auto screen = songs();
    (void)screen.handle_event(key(Key::Down)); // a selection exists: without touch the view would follow it
    (void)screen.handle_event(press_at(100, 280));
    (void)screen.handle_event(motion(100, 100));
    (void)screen.handle_event(release_at(100, 100));
    screen.update();
    EXPECT_EQ(screen.list.offset_y, 180);
}

TEST_F(TouchScreenTest, TheListsDrawTheBackControlThePressedRowAndTheStrip)
{
    auto screen = songs();
    (void)screen.handle_event(press_at(100, touch_row_y(2)));
    fill(window, palette.background);
    screen.draw();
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

} // namespace
} // namespace orro
