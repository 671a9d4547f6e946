// The text entry box (ui_elements/search_box.hpp): focus from presses, the editing keys on code points,
// Return, the blink on a settable clock, and where text, placeholder and cursor are drawn.
#include "support/test_support.hpp"
#include "support/widget_config.hpp"
#include "ui_elements/search_box.hpp"
#include "ui_elements/widget_styles.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orro {
namespace {

// Drives the search box with made-up input events and checks its state, its callback and the
// pixels it draws. Editing cases go through the fixture's typed(), which focuses a box with a
// press, feeds it the events in order and returns it; the tests then read text, cursor_pos or
// cursor_x(). The blink tests move the clock first and call update() afterwards. The drawing tests
// paint a surface BG, draw the box and probe pixels, so the colours here must stay different from
// one another. The same colours are what the style test expects from the test configuration.
constexpr Color BG { 7, 8, 9, 255 };
constexpr Color FILL { 255, 255, 255, 255 };
// This colour, BORDER and PLACEHOLDER differ from the grey defaults in a channel or two (100, 101,
// 102 against 100, 100, 100), so the style test can tell a configured colour from a fallback.
constexpr Color BORDER_FOCUSED { 100, 101, 102, 255 };
constexpr Color BORDER { 50, 51, 52, 255 };
constexpr Color INK { 0, 0, 0, 255 };
constexpr Color PLACEHOLDER { 150, 151, 152, 255 };

// Covers columns 20 to 319 and rows 10 to 49; x = 320 is already outside. The probes and presses
// below are computed from these numbers.
constexpr Rect BOX { 20, 10, 300, 40 };

// Square corners, so that the outline's corners can be probed.
const SearchBoxStyle STYLE { .font = {},
    .fill = FILL,
    .border_active = BORDER_FOCUSED,
    .border_inactive = BORDER,
    .text = INK,
    .placeholder = PLACEHOLDER,
    .radius = 0 };

// GoogleTest builds a new fixture for each test, so the time moved in one test does not carry over
// to the next.
class SearchBoxTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensure_platform(); }

    // A focused box with these keys typed.
    SearchBox typed(const std::vector<InputEvent>& events, SearchBox::Callback cb = {})
    {
        SearchBox b(BOX, STYLE, "Search", std::move(cb));
        // The box's top-left pixel is enough to give it the focus. Without this press the events
        // that follow would be ignored.
        b.handle_event(test::press_at(BOX.x, BOX.y));
        for (const InputEvent& e : events)
            b.handle_event(e);
        return b;
    }
    // With Key::None the event carries nothing but its text, which may be several characters,
    // empty or invalid UTF-8.
    static InputEvent type(const std::string& s) { return test::key(Key::None, s); }

    // The blink tests depend on this clock although they do not name it: they move the time
    // through clock().
    test::ManualClock clock_ { 0, 1000.0 };
};

TEST_F(SearchBoxTest, FocusFromPressesOfAnyButton)
{
    SearchBox b(BOX, STYLE);
    EXPECT_FALSE(b.active);
    // The steps run on one box, so active is the focus after this step and all those before it.
    // The wheel step proves something only because the press before it gave the focus.
    struct Step {
        InputEvent event;
        bool active;
    } steps[] = {
        { test::press_at(20, 10, 3), true }, // a right press inside
        { test::press_at(320, 10, 1), false }, // the right edge is outside
        { test::press_at(319, 49, 4), true },
        { test::wheel(-1), true }, // a wheel event is no press: focus stays
        { test::press_at(0, 0, 5), false },
        { test::wheel(1), false },
        { test::release_at(30, 30), false }, // releases do not count
        { test::motion(30, 30), false },
    };
    for (const Step& s : steps) {
        b.handle_event(s.event);
        EXPECT_EQ(b.active, s.active);
    }
}

TEST_F(SearchBoxTest, KeysWithoutFocusChangeNothing)
{
    SearchBox b(BOX, STYLE);
    b.handle_event(type("a"));
    // The first key met a box that never had the focus; this press outside covers one that was
    // explicitly denied it.
    b.handle_event(test::press_at(0, 0));
    b.handle_event(type("b"));
    b.handle_event(test::key(Key::Backspace));
    EXPECT_TRUE(b.text.empty());
    EXPECT_EQ(b.cursor_pos, 0u);
}

TEST_F(SearchBoxTest, EditingKeys)
{
    struct Case {
        const char* name;
        std::vector<InputEvent> events;
        std::u32string text;
        // Counted in code points even where a key moves by a whole grapheme: Left over a flag goes
        // from 2 to 0, and the x typed there leaves the cursor at 1.
        std::size_t cursor;
    } cases[] = {
        { "a b Left x", { type("a"), type("b"), test::key(Key::Left), type("x") }, U"axb", 2 },
        { "space key", { type("a"), test::key(Key::Space, " "), type("b") }, U"a b", 3 },
        { "Backspace at 0", { test::key(Key::Backspace) }, U"", 0 },
        { "Backspace", { type("a"), type("b"), test::key(Key::Backspace) }, U"a", 1 },
        { "Backspace in the middle",
            { type("a"), type("b"), test::key(Key::Left), test::key(Key::Backspace) }, U"b", 0 },
        { "Delete at the end", { type("a"), test::key(Key::Delete) }, U"a", 1 },
        { "Delete",
            { type("a"), type("b"), test::key(Key::Left), test::key(Key::Left), test::key(Key::Delete) },
            U"b", 0 },
        { "Left at 0", { test::key(Key::Left), type("a") }, U"a", 1 },
        { "Right at the end", { type("a"), test::key(Key::Right), type("b") }, U"ab", 2 },
        { "Right",
            { type("a"), type("b"), test::key(Key::Left), test::key(Key::Left), test::key(Key::Right),
                type("x") },
            U"axb", 2 },
        { "code points, not bytes", { type("\xC3\xA9"), type("\xF0\x9F\x98\x80"), test::key(Key::Backspace) },
            U"\u00E9", 1 },
        // Graphemes: a letter and the mark typed after it, a flag, an emoji with its skin tone.
        { "Backspace takes a letter with its mark",
            { type("a"), type("e"), type("\xCC\x81"), test::key(Key::Backspace) }, U"a", 1 },
        { "Left passes over a flag",
            { type("\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5"), test::key(Key::Left), type("x") },
            U"x\U0001F1EF\U0001F1F5", 1 },
        { "Right passes over a letter with its mark",
            { type("e\xCC\x81"), type("b"), test::key(Key::Left), test::key(Key::Left), test::key(Key::Right),
                type("x") },
            U"e\u0301xb", 3 },
        { "Delete takes an emoji with its skin tone",
            { type("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), type("z"), test::key(Key::Left), test::key(Key::Left),
                test::key(Key::Delete) },
            U"z", 0 },
        { "not printable", { type("\t"), type("\r"), type("\x1B"), type("\xC2\xA0"), type("") }, U"", 0 },
        { "keypad Enter types nothing", { test::key(Key::KeypadEnter, "\r") }, U"", 0 },
        { "invalid UTF-8 refused", { type("\xC3"), type("\xFF"), type("a") }, U"a", 1 },
        { "several characters at once", { type("a"), test::key(Key::Left), type("xy") }, U"xya", 2 },
        { "Up, Down and Escape type nothing",
            { test::key(Key::Up), test::key(Key::Down), test::key(Key::Escape) }, U"", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own box, so the order of the table does not matter.
        const SearchBox b = typed(c.events);
        // Compared with == and printed as UTF-8, so that a failure shows readable text.
        EXPECT_TRUE(b.text == c.text) << b.text_utf8();
        EXPECT_EQ(b.cursor_pos, c.cursor);
    }
}

TEST_F(SearchBoxTest, TheCursorOfRightToLeftTextStandsAfterTheCharacterBeforeIt)
{
    // Two Arabic words: the first typed stands on the right. The cursor at the logical end is on the text's
    // left edge, at the start on its right edge, and after the first word at the space's left.
    const std::string first = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"; // 5 letters
    const std::string second = "\xD8\xA8\xD9\x83"; // 2 letters
    SearchBox b = typed({ type(first), type(" "), type(second) });
    // 5 letters, a space and 2 letters make 8 code points, though the UTF-8 text has 15 bytes.
    ASSERT_EQ(b.cursor_pos, 8u);
    const int left = b.rect.x + 8;
    const int width = b.font.text_width(b.text_utf8());
    EXPECT_EQ(b.cursor_x(), left);
    // Setting the field directly is enough, because cursor_x() works out the position when it is
    // called.
    b.cursor_pos = 0;
    EXPECT_EQ(b.cursor_x(), left + width);
    b.cursor_pos = 5;
    // The first word fills the rightmost part of the text, so its left edge lies its own width in
    // from the right end.
    EXPECT_EQ(b.cursor_x(), left + width - b.font.text_width(first));
    b.cursor_pos = 6;
    EXPECT_EQ(b.cursor_x(), left + width - b.font.text_width(first + " "));
    // Latin is measured as before: the width of the text before the cursor.
    SearchBox latin = typed({ type("ab"), test::key(Key::Left) });
    EXPECT_EQ(latin.cursor_x(), latin.rect.x + 8 + latin.font.text_width("a"));
}

TEST_F(SearchBoxTest, TextAndCursorSurviveLosingTheFocus)
{
    SearchBox b = typed({ type("a"), type("b"), test::key(Key::Left) });
    b.handle_event(test::press_at(0, 0));
    // The press lands near the start of the text but only brings the focus back: x still goes
    // between a and b, so a press does not move the cursor.
    b.handle_event(test::press_at(30, 20));
    b.handle_event(type("x"));
    EXPECT_EQ(b.text_utf8(), "axb");
}

TEST_F(SearchBoxTest, ReturnHandsOverTheTextAndKeepsIt)
{
    std::vector<std::string> got;
    // This Return is sent inside typed(), while the text is still empty, and accounts for the
    // first "" in the result. The callback holds got by reference, so got has to outlive the box.
    SearchBox b = typed({ test::key(Key::Enter) }, [&](const std::string& s) { got.push_back(s); });
    b.handle_event(type("\xC3\xBC"));
    b.handle_event(type("b"));
    b.handle_event(test::key(Key::Enter, "\r"));
    b.handle_event(test::key(Key::KeypadEnter, "\r"));
    // Two calls for three keys: the keypad's Enter neither submits nor types its "\r". The literal
    // is split before b because a hex escape takes in every hex digit after it, and b is one.
    EXPECT_EQ(got,
        (std::vector<std::string> { "",
            "\xC3\xBC"
            "b" }));
    EXPECT_EQ(b.text_utf8(),
        "\xC3\xBC"
        "b");
    EXPECT_TRUE(b.active);

    SearchBox quiet = typed({ type("a"), test::key(Key::Enter) }); // no callback: nothing happens
    EXPECT_EQ(quiet.text_utf8(), "a");
}

TEST_F(SearchBoxTest, CursorFlipsEvery550MillisecondsWhenUpdatedEvery50)
{
    SearchBox b(BOX, STYLE);
    std::vector<int> flips; // in milliseconds since construction
    bool last = b.cursor_visible;
    // Sixty updates reach 3000 ms. A sixth flip would come at 3300, so five are expected.
    for (int ms = 50; ms <= 3000; ms += 50) {
        clock().advance(50);
        b.update();
        if (b.cursor_visible != last)
            flips.push_back(ms);
        last = b.cursor_visible;
    }
    // A gap of 500 ms is not yet enough and 550 is. The next gap counts from the update that
    // flipped, hence 1100 and not 1050.
    EXPECT_EQ(flips, (std::vector<int> { 550, 1100, 1650, 2200, 2750 }));
    EXPECT_FALSE(b.active) << "blinking runs without the focus too";
}

TEST_F(SearchBoxTest, OneFlipPerUpdateWhateverTheGap)
{
    SearchBox b(BOX, STYLE);
    clock().set_wall_time(1010.0);
    b.update();
    EXPECT_FALSE(b.cursor_visible);
    // The time of the update itself is stored, not the end of a missed blink period. The second
    // update therefore sees no gap and does not flip back to catch up.
    EXPECT_DOUBLE_EQ(b.last_toggle, 1010.0);
    b.update();
    EXPECT_FALSE(b.cursor_visible);
}

TEST_F(SearchBoxTest, DrawsPlaceholderOutlineAndCursor)
{
    SearchBox b(BOX, STYLE, "Search");
    DrawSurface s(400, 80);
    fill(s, BG);
    b.draw(s);
    // The outline is 2 pixels wide and lies inside the box: columns 20 and 21 have the border
    // colour, 22 the fill.
    test::expect_pixels(s,
        { { 20, 10, BORDER }, { 21, 11, BORDER }, { 22, 12, FILL }, { 319, 49, BORDER }, { 320, 10, BG },
            { 170, 11, BORDER }, { 170, 12, FILL } },
        "search_unfocused");
    // The placeholder, in its colour, at x + 8, centred vertically by its rendered height.
    const DrawSurface ph = b.font.render("Search", PLACEHOLDER);
    const Rect ph_rect { 28, 10 + (40 - ph.height()) / 2, ph.width(), ph.height() };
    EXPECT_TRUE(test::has_marks(s, ph_rect, FILL));
    // Rows 12 to 47 leave out the outline above and below, which would otherwise count as marks.
    EXPECT_FALSE(test::has_marks(s, { ph_rect.right() + 1, 12, 100, 36 }, FILL));

    // Focused and empty: the cursor stands at x + 8 (a line 2 wide there covers columns 28 and 29), across
    // the font's height.
    b.handle_event(test::press_at(25, 20));
    // Painting over the first drawing keeps the unfocused outline and placeholder from being
    // probed by mistake.
    fill(s, BG);
    b.draw(s);
    const int top = 10 + (40 - b.font.height()) / 2;
    // The cursor shows here because a new box starts with it visible and nothing has called
    // update().
    test::expect_pixels(s,
        { { 20, 10, BORDER_FOCUSED }, { 28, top, INK }, { 29, top + 5, INK }, { 27, top + 5, FILL } },
        "search_focused_empty");
    EXPECT_EQ(b.cursor_x(), 28);
}

TEST_F(SearchBoxTest, CursorStandsAtTheWidthOfTheTextBeforeIt)
{
    SearchBox b = typed({ type("W"), type("i"), type("d"), type("e"), test::key(Key::Left) });
    EXPECT_EQ(b.cursor_x(), 28 + b.font.render("Wid", INK).width());

    // Compare the drawing with the cursor shown and hidden: the difference is the cursor's two columns.
    DrawSurface on(400, 80), off(400, 80);
    // Neither surface is filled first. The comparison needs only that both start alike and that
    // the box changes in nothing but cursor_visible.
    b.draw(on);
    b.cursor_visible = false;
    b.draw(off);
    // Starting values outside the surface make both checks fail if no pixel differs at all.
    int first = 1000, last = -1;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 400; ++x)
            if (on.get_pixel(x, y) != off.get_pixel(x, y)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    EXPECT_EQ(first, b.cursor_x());
    EXPECT_EQ(last, b.cursor_x() + 1);

    // Text wider than the box runs past its right edge.
    SearchBox wide = typed({ type(std::string(60, 'W')) });
    DrawSurface s(800, 80);
    fill(s, BG);
    wide.draw(s);
    // The probed area starts 10 pixels right of the box's edge at 320, so only the text can leave
    // marks there.
    EXPECT_TRUE(test::has_marks(s, { 330, 10, 400, 40 }, BG));
}

TEST(SearchBoxStyleTest, EachPartFromItsKeyOrItsDefault)
{
    // The expected values are the constants at the top, so a change to these keys in the test
    // configuration has to be made there too.
    const SearchBoxStyle built = search_box_style(test::parse_test_config());
    EXPECT_EQ(built.fill, FILL);
    EXPECT_EQ(built.border_active, BORDER_FOCUSED);
    EXPECT_EQ(built.border_inactive, BORDER) << "colors.tab_bg";
    EXPECT_EQ(built.text, INK);
    EXPECT_EQ(built.placeholder, PLACEHOLDER);
    // The default is 6, so a configured 0 is kept as a value and not taken for a missing key.
    EXPECT_EQ(built.radius, 0);
    // With no keys at all the style is still built, each part from its default.
    const SearchBoxStyle defaults = search_box_style(ConfigDict {});
    EXPECT_EQ(defaults.fill, (Color { 255, 255, 255 }));
    EXPECT_EQ(defaults.border_active, (Color { 100, 100, 100 }));
    EXPECT_EQ(defaults.border_inactive, (Color { 50, 50, 50 }));
    EXPECT_EQ(defaults.text, (Color { 0, 0, 0 }));
    EXPECT_EQ(defaults.placeholder, (Color { 150, 150, 150 }));
    EXPECT_EQ(defaults.radius, 6);
    EXPECT_EQ(defaults.font.family, "Arial");
    EXPECT_EQ(defaults.font.size, 20);
}

} // namespace
} // namespace orro
