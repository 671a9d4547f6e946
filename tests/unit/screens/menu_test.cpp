// The main menu (screens/menu.hpp): its answers to keys, presses and taps, its list's place, hover and
// drawing on white.
#include "config/config.hpp"
#include "screens/album_selector.hpp"
#include "screens/menu.hpp"
#include "support/screen_support.hpp"
#include "support/test_support.hpp"
#include "support/touch_screens.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace orro {
namespace {

using test::key;
using test::press_at;

// Feeds events to the main menu through handle_event(), lets update() read the pointer, and checks
// draw() by reading pixels back from the window. With touch off a press only moves the selection
// and Enter gives the answer; with touch on the release of a tap answers. Rows are 40 pixels high
// and start at y = 5, so the row expected for a point is (y - 5) / 40. The contrast and probe
// helpers serve the test of text colours, which draws the album screen as well.
constexpr Color WHITE { 255, 255, 255 };
constexpr Color ACCENT { 100, 150, 255 };
constexpr Color TEXT { 210, 210, 210 };

// The menu is built from the palette and the window, and members are initialised in the order of
// their declaration, so menu has to stay last.
class MenuTest : public ::testing::Test {
protected:
    DrawSurface window { 480, 320 };
    Palette palette = test::default_palette();
    MainMenu menu { test::default_fonts(), palette, window };
};

ScreenResult entry(MainMenu::Option option)
{
    return result::MenuEntry { option };
}

TEST_F(MenuTest, ListSitsAtTheTopAcrossTheWindow)
{
    EXPECT_EQ(menu.list.rect, (Rect { 5, 5, 470, 160 }));
    EXPECT_EQ(menu.list.line_h, 40);
    EXPECT_EQ(menu.list.items, (std::vector<std::string> { "Songs", "Albums", "Artists", "Now Playing" }));
    // Four rows of 40 pixels fill the height of 160 exactly, which leaves nothing to scroll.
    EXPECT_EQ(menu.list.max_offset, 0);
    DrawSurface wide(800, 480);
    const MainMenu wide_menu(test::default_fonts(), palette, wide);
    EXPECT_EQ(wide_menu.list.rect, (Rect { 5, 5, 790, 160 }));
}

TEST(MenuAnswers, KeysAndPressesAnswerOnlyOnEnter)
{
    // To see where a press or an arrow key moved the selection, a case puts it in before and ends
    // with Enter. A press at y = 65 falls in row (65 - 5) / 40 = 1, Albums; y = 165 is the first
    // line below the list, so the selection made by Down stays.
    struct Case {
        const char* what;
        std::vector<InputEvent> before; // answered nothing
        InputEvent last;
        ScreenResult answer;
    } cases[] = {
        { "Enter at start", {}, key(Key::Enter), entry(MainMenu::SONGS) },
        { "Down three times", { key(Key::Down), key(Key::Down), key(Key::Down) }, key(Key::Enter),
            entry(MainMenu::NOW_PLAYING) },
        { "a fourth Down stays", { key(Key::Down), key(Key::Down), key(Key::Down), key(Key::Down) },
            key(Key::Enter), entry(MainMenu::NOW_PLAYING) },
        { "Up on Songs stays", { key(Key::Up) }, key(Key::Enter), entry(MainMenu::SONGS) },
        { "press on Albums", {}, press_at(200, 5 + 40 + 20), ScreenResult {} },
        { "press then Enter", { press_at(200, 5 + 40 + 20) }, key(Key::Enter), entry(MainMenu::ALBUMS) },
        { "right press on Artists", { press_at(400, 5 + 80 + 1, 3) }, key(Key::Enter),
            entry(MainMenu::ARTISTS) },
        { "press below the entries", { key(Key::Down), press_at(200, 165) }, key(Key::Enter),
            entry(MainMenu::ALBUMS) },
        { "keypad Enter", { key(Key::Down) }, key(Key::KeypadEnter), ScreenResult {} },
        { "Escape", {}, key(Key::Escape), ScreenResult {} },
        { "wheel", {}, test::wheel(-1), ScreenResult {} },
    };
    DrawSurface window(480, 320);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new menu for each case starts again at Songs, so no case depends on the one before it.
        MainMenu menu(test::default_fonts(), test::default_palette(), window);
        for (const InputEvent& e : c.before)
            EXPECT_EQ(menu.handle_event(e), ScreenResult {});
        EXPECT_EQ(menu.handle_event(c.last), c.answer);
    }
}

TEST(MenuAnswers, WithPlaylistsTheirEntryStandsAfterArtists)
{
    DrawSurface window(480, 320);
    MainMenu menu(test::default_fonts(), test::default_palette(), window, Touch::Off, true);
    EXPECT_EQ(menu.list.items,
        (std::vector<std::string> { "Songs", "Albums", "Artists", "Playlists", "Now Playing" }));
    EXPECT_EQ(menu.list.rect, (Rect { 5, 5, 470, 200 }));
    EXPECT_EQ(menu.list.max_offset, 0);
    // Rows and options do not match by number: row 3 answers NOW_PLAYING in the menu of four
    // entries but PLAYLISTS here. Six answers stand for five rows because the Down after the fifth
    // Enter has nowhere to go, so the sixth Enter gives NOW_PLAYING again.
    const std::vector<ScreenResult> answers { entry(MainMenu::SONGS), entry(MainMenu::ALBUMS),
        entry(MainMenu::ARTISTS), entry(MainMenu::PLAYLISTS), entry(MainMenu::NOW_PLAYING),
        entry(MainMenu::NOW_PLAYING) };
    for (std::size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(menu.handle_event(key(Key::Enter)), answers[i]);
        menu.handle_event(key(Key::Down));
    }
}

TEST(MenuAnswers, WithSearchItsEntryStandsAfterNowPlaying)
{
    DrawSurface window(480, 320);
    MainMenu menu(test::default_fonts(), test::default_palette(), window, Touch::Off, false, true);
    EXPECT_EQ(menu.list.items,
        (std::vector<std::string> { "Songs", "Albums", "Artists", "Now Playing", "Search" }));
    EXPECT_EQ(menu.list.rect, (Rect { 5, 5, 470, 200 }));
    // Four Downs reach Search from Songs; the fifth checks that the selection stops there and does
    // not wrap round to the top.
    for (int i = 0; i < 5; ++i)
        menu.handle_event(key(Key::Down));
    EXPECT_EQ(menu.handle_event(key(Key::Enter)), entry(MainMenu::SEARCH))
        << "the last entry, and no further";
    EXPECT_EQ(menu.handle_event(press_at(200, 5 + 4 * 40 + 20)), ScreenResult {});
    MainMenu plain(test::default_fonts(), test::default_palette(), window);
    EXPECT_EQ(plain.list.items.size(), 4u) << "without the key, the four entries";
    MainMenu both(test::default_fonts(), test::default_palette(), window, Touch::Off, true, true);
    EXPECT_EQ(both.list.items,
        (std::vector<std::string> { "Songs", "Albums", "Artists", "Playlists", "Now Playing", "Search" }));
}

TEST_F(MenuTest, UpdateSetsTheHoverFromThePointer)
{
    {
        test::ScopedPointer pointer(300, 5 + 3 * 40 + 5);
        menu.update();
        EXPECT_EQ(menu.list.hover_index, 3u);
    }
    // The list ends at y = 165, so 170 is below it, and update() has to clear the hover of row 3
    // rather than leave it standing.
    test::ScopedPointer pointer(300, 170);
    menu.update();
    EXPECT_FALSE(menu.list.hover_index);
}

TEST_F(MenuTest, DrawsEntriesOnWhiteWithTheMarks)
{
    // A dark fill first: the white pixels expected below can then come only from draw() painting
    // its own background.
    fill(window, { 28, 32, 40 });
    menu.handle_event(key(Key::Down)); // "Albums" selected
    {
        test::ScopedPointer pointer(300, 5 + 2 * 40 + 20); // "Artists" hovered
        menu.update();
    }
    // The scoped pointer is gone by now, so the hover mark comes from the row that update() stored
    // in the list.
    menu.draw();
    const int albums = 5 + 40, artists = 5 + 80;
    // The selected row has an outline 2 pixels wide, at x = 5 and 6 with white from 7 on; its
    // right edge is x = 5 + 470 - 1 = 474. The hovered row is filled instead, and x = 475 is the
    // first pixel past it.
    test::expect_pixels(window,
        {
            { 0, 0, WHITE },
            { 479, 319, WHITE },
            { 240, 200, WHITE },
            { 5, 5, WHITE }, // white, corner rounded
            { 5, albums + 20, ACCENT },
            { 6, albums + 20, ACCENT },
            { 7, albums + 20, WHITE }, // outline
            { 474, albums + 20, ACCENT },
            { 300, albums + 20, WHITE },
            { 300, artists + 20, ACCENT },
            { 5, artists + 20, ACCENT },
            { 475, artists + 20, WHITE }, // hover
            { 300, 5 + 20, WHITE },
            { 300, 5 + 120 + 20, WHITE },
        },
        "menu");
    // Every entry's text is there, 5 pixels in, in the text colour.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(MainMenu::OPTIONS[static_cast<std::size_t>(i)]);
        const Rect row { 10, 5 + i * 40, 100, 40 };
        bool text_colour = false;
        for (int y = row.y; y < row.bottom(); ++y)
            for (int x = row.x; x < row.right(); ++x)
                text_colour = text_colour || window.get_pixel(x, y) == TEXT;
        EXPECT_TRUE(text_colour);
        // Nothing left of the text but the marks: the text starts 5 pixels in.
        const Color behind = i == 2 ? ACCENT : WHITE;
        // The strip covers x = 7 to 9, between the outline and the text, and leaves out 3 pixels
        // at the top and bottom of the row so that the outline does not count as a mark.
        EXPECT_FALSE(test::has_marks(window, { 7, 5 + i * 40 + 3, 3, 34 }, behind));
    }
}

// The contrast of a colour with white, as the web's accessibility guidelines reckon it (1 to 21).
double contrast_with_white(Color c)
{
    // Turns a channel from 0 to 255 into linear light; the stored values follow a curve, with a
    // straight piece near black, and cannot be weighted and summed as they are.
    const auto linear = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
    // The weights above add up to 1, so white on white gives 1.05 / 1.05 = 1 and black on white
    // 1.05 / 0.05 = 21.
    return 1.05 / (luminance + 0.05);
}

// The pixels of a region drawn exactly in one colour, and the darkest pixel there (by channel sum).
struct TextProbe {
    int exact = 0;
    // Starts at white, so a region with nothing darker reports white and fails a comparison with
    // the text colour.
    Color darkest { 255, 255, 255 };
};

TextProbe probe(const DrawSurface& s, Rect r, Color text)
{
    TextProbe p;
    for (int y = r.y; y < r.bottom(); ++y)
        for (int x = r.x; x < r.right(); ++x) {
            const Color c = s.get_pixel(x, y);
            p.exact += c == text;
            if (c.r + c.g + c.b < p.darkest.r + p.darkest.g + p.darkest.b)
                p.darkest = c;
        }
    return p;
}

// The shipped configuration gives the white screens dark text; without `colors.text_dark` they keep the
// palette's text colour, light grey. The dark screens keep light grey text either way.
TEST(WhiteScreenText, ShippedFileDarkWithoutTheKeyLightGrey)
{
    const ConfigDict shipped = load_config("orro.yaml");
    ConfigMapping without_key = shipped.mapping();
    // Only text_dark is erased from the nested colors mapping; with the rest left as shipped, a
    // difference between the two palettes comes from that key alone.
    for (auto& [key, value] : without_key)
        if (key == "colors")
            std::erase_if(value.as_mapping(), [](const auto& entry) { return entry.first == "text_dark"; });
    const ConfigDict without(std::move(without_key));

    const test::TrackStore store({ { "Song", "a.mp3", 60.0, "Album", "Artist" } });
    struct Case {
        const char* what;
        const ConfigDict& cfg;
        bool dark;
    } cases[] = { { "shipped file", shipped, true }, { "without text_dark", without, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Palette palette = make_palette(c.cfg);
        EXPECT_EQ(palette.text, TEXT);
        EXPECT_EQ(palette.accent, ACCENT);
        if (c.dark) {
            // A ratio of 7 allows a luminance of at most 1.05 / 7 - 0.05 = 0.1.
            EXPECT_GE(contrast_with_white(palette.text_dark), 7.0) << palette.text_dark;
        } else {
            EXPECT_EQ(palette.text_dark, TEXT);
        }

        DrawSurface window(480, 320);
        MainMenu menu(test::default_fonts(), palette, window);
        menu.draw();
        // "Songs", selected: its outline (left out of the probe) stays in the accent colour.
        const TextProbe songs = probe(window, { 10, 8, 100, 34 }, palette.text_dark);
        EXPECT_GT(songs.exact, 20);
        // No pixel may be darker than the text colour. The accent's channel sum is 505 and light
        // grey's 630, so in the second case an outline inside the probe would be the darkest pixel
        // and fail this check.
        EXPECT_EQ(songs.darkest, palette.text_dark);
        EXPECT_EQ(window.get_pixel(5, 25), ACCENT);

        AlbumSelector albums(store.list(), test::default_fonts(), palette, window);
        albums.draw();
        const TextProbe row = probe(window, { 16, 16, 448, 40 }, palette.text_dark);
        EXPECT_GT(row.exact, 20);
        EXPECT_EQ(row.darkest, palette.text_dark);
    }
}

// ---- With touch on ---------------------------------------------------------------------------------------

using test::describe;
using test::motion;
using test::release_at;
using test::TouchScreenTest;

// With touch on, a press alone gives nothing and the release on the same entry names it. The top
// left corner belongs to the first row like any other place on it.
TEST_F(TouchScreenTest, MenuAnswersATappedEntryAndHasNoBackControl)
{
    MainMenu menu(fonts, palette, window, Touch::On);
    EXPECT_EQ(describe(menu.handle_event(press_at(100, 5 + 40 + 10))), "nothing");
    EXPECT_EQ(describe(menu.handle_event(release_at(100, 5 + 40 + 10))), "\"Albums\"");
    EXPECT_EQ(describe(menu.handle_event(press_at(10, 10))), "nothing");
    EXPECT_EQ(describe(menu.handle_event(release_at(10, 10))), "\"Songs\"")
        << "(10, 10) is on the first entry";
    (void)menu.handle_event(press_at(100, 60));
    (void)menu.handle_event(motion(100, 130));
    // The press was in row 1 and the release is 70 pixels lower, in row 3; neither entry is
    // chosen.
    EXPECT_EQ(describe(menu.handle_event(release_at(100, 130))), "nothing") << "a drag chooses nothing";
    fill(window, WHITE);
    menu.draw();
    test::expect_pixels(window, { { 470, 300, MainMenu::BACKGROUND } }, "touch_menu");
}

} // namespace
} // namespace orro
