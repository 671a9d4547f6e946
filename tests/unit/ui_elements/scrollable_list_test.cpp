// The scrollable list (ui_elements/scrollable_list.hpp): scrolling, events, hover and drawing, and the list
// driven by a finger: tap or drag, the glide, the strip.
#include "support/test_support.hpp"
#include "ui_elements/scrollable_list.hpp"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orro {
namespace {

using test::key;
using test::press_at;
using test::wheel;

// The four colours differ from one another, so the colour of a single pixel tells whether the
// text, the background, the accent or the bare window is on top there.
constexpr Color TEXT { 210, 210, 210 };
constexpr Color BG { 200, 200, 200 };
constexpr Color SEL { 100, 150, 255 };
constexpr Color WINDOW { 28, 32, 40 };
// Covers x 16 to 463 and y 16 to 303. With rows of 40 px the height holds seven whole rows and 8
// px of an eighth, and the offsets expected below follow from that.
constexpr Rect AREA { 16, 16, 448, 288 };

// Each text carries its own index, so a text handed to the callback tells which row was chosen.
// With n of 0 the result is empty.
std::vector<std::string> rows(int n)
{
    std::vector<std::string> items;
    for (int i = 0; i < n; ++i)
        items.push_back("Row " + std::to_string(i));
    return items;
}

// GoogleTest builds a new fixture for each test, so chosen starts empty every time. A test that
// loops over several lists has to clear it itself, because their callbacks all append to this one
// vector.
class ListTest : public ::testing::Test {
protected:
    const Font& font = test::item_font();
    std::vector<std::string> chosen;

    // The callback captures this fixture, so a list must not outlive the test that made it.
    // Without a callback the list gets an empty std::function, which is how the tests check that
    // it can do without one.
    ScrollableList make(int n, Rect area = AREA, bool with_callback = true)
    {
        ScrollableList::Callback cb;
        if (with_callback)
            cb = [this](const std::string& text) { chosen.push_back(text); };
        return ScrollableList(rows(n), area, font, 40, TEXT, BG, SEL, cb);
    }
};

// The largest offset is the height of the rows less that of the area, and at least 0: 10 * 40 -
// 288 = 112, while 3 * 40 - 288 is negative and gives 0. Four rows in 160 px fit exactly, so there
// is nothing to scroll.
TEST_F(ListTest, LargestOffsetComesFromRowsAndHeight)
{
    struct Case {
        int rows;
        int height;
        int max_offset;
    } cases[] = { { 10, 288, 112 }, { 4, 160, 0 }, { 3, 288, 0 }, { 0, 288, 0 }, { 8, 288, 32 },
        { 10000, 288, 399712 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rows << " rows in " << c.height);
        const auto list = make(c.rows, { 16, 16, 448, c.height });
        EXPECT_EQ(list.max_offset, c.max_offset);
        EXPECT_EQ(list.offset_y, 0);
        EXPECT_EQ(list.selected_index, 0u);
        EXPECT_FALSE(list.hover_index);
        EXPECT_TRUE(list.enabled);
        // No icons were passed in, yet the list holds one slot per row, so an index valid for the
        // rows is valid here too.
        EXPECT_EQ(list.icons.size(), static_cast<std::size_t>(c.rows));
    }
}

// The view moves by the least that shows the whole selected row. Going down, the row's lower edge
// decides: row 7 ends at 8 * 40 = 320, and 320 - 288 = 32. Going up, its upper edge decides: row 3
// starts at 120, below offset 112, so nothing moves, but row 2 starts at 80 and pulls the offset
// to 80.
TEST_F(ListTest, ArrowKeysMoveTheSelectionAndScrollOnlyWhenItLeavesTheView)
{
    auto list = make(10);
    // Down from row 0 to row 9, then Up back to row 0: (selected row, offset) after each key.
    const std::pair<std::size_t, int> down[] = { { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 }, { 5, 0 }, { 6, 0 },
        { 7, 32 }, { 8, 72 }, { 9, 112 }, { 9, 112 } };
    for (const auto& [row, offset] : down) {
        list.handle_event(key(Key::Down));
        EXPECT_EQ(list.selected_index, row);
        EXPECT_EQ(list.offset_y, offset) << "at row " << row;
    }
    const std::pair<std::size_t, int> up[] = { { 8, 112 }, { 3, 112 }, { 2, 80 }, { 0, 0 }, { 0, 0 } };
    // Follows the selection, so that the table may skip rows: the inner loop sends as many Up keys
    // as lie between two entries. The second entry for row 0 sends only the extra Up.
    std::size_t at = 9;
    for (const auto& [row, offset] : up) {
        while (at > row) {
            list.handle_event(key(Key::Up));
            --at;
        }
        if (row == 0)
            list.handle_event(key(Key::Up)); // Up on the first row changes nothing
        EXPECT_EQ(list.selected_index, row);
        EXPECT_EQ(list.offset_y, offset) << "at row " << row;
    }
    EXPECT_TRUE(chosen.empty()) << "arrow keys never call the callback";
}

// One step is one row of 40 px, and a negative step scrolls towards the end. The result is
// clamped, so 80 + 40 becomes 112, and the way back starts from there: 112 - 40 = 72, not 80.
TEST_F(ListTest, WheelStepsScrollByRowsWithinTheLimits)
{
    auto list = make(10);
    const std::pair<int, int> steps[] = { { -1, 40 }, { -1, 80 }, { -1, 112 }, { -1, 112 }, { 1, 72 },
        { 1, 32 }, { 1, 0 }, { 1, 0 }, { -5, 112 }, { 3, 0 }, { -2, 80 } };
    for (const auto& [step, offset] : steps) {
        list.handle_event(wheel(step));
        EXPECT_EQ(list.offset_y, offset) << "after a step of " << step;
    }
    EXPECT_EQ(list.selected_index, 0u) << "the wheel never moves the selection";
    EXPECT_TRUE(chosen.empty());

    // Four rows fill 160 px exactly, so max_offset is 0 and neither the wheel nor bringing the
    // selection into view may shift the rows.
    auto short_list = make(4, { 5, 5, 470, 160 });
    short_list.handle_event(wheel(-1));
    short_list._ensure_visible();
    EXPECT_EQ(short_list.offset_y, 0);
}

TEST_F(ListTest, WheelIsNeverTakenForAPressOnARow)
{
    auto list = make(10);
    // The position is set by hand, because wheel() takes only the step. If the list treated the
    // event as a press, row 3 would become selected and its text would land in chosen.
    InputEvent notch = wheel(-1);
    notch.pos = { 100, 16 + 3 * 40 + 10 }; // over row 3, and far outside the area: the wheel does not look
    list.handle_event(notch);
    EXPECT_EQ(list.selected_index, 0u);
    EXPECT_EQ(list.offset_y, 40);
    notch.pos = { 470, 310 };
    list.handle_event(notch);
    EXPECT_EQ(list.offset_y, 80);
    EXPECT_TRUE(chosen.empty());
}

// The row is (y - area.y + offset) / 40: a press at y 20 with offset 40 gives 44 / 40, row 1. The
// area includes its left and top edges but not its right and bottom ones, so x 463 hits and x 464
// misses. A press on row 7 at y 300 also scrolls it fully into view, to offset 32.
TEST_F(ListTest, PressesOfAnyButtonSelectTheRowUnderThePointer)
{
    struct Case {
        const char* what;
        int wheel_first; // wheel steps before the press
        int x, y, button;
        std::size_t selected;
        int offset;
        std::vector<std::string> chosen;
    } cases[] = {
        { "left on row 2", 0, 100, 16 + 2 * 40 + 1, 1, 2, 0, { "Row 2" } },
        { "right on row 0 top edge", 0, 16, 16, 3, 0, 0, { "Row 0" } },
        { "middle on row 6 last pixel", 0, 463, 16 + 6 * 40 + 39, 2, 6, 0, { "Row 6" } },
        { "partly shown row 7 scrolls in", 0, 100, 300, 1, 7, 32, { "Row 7" } },
        { "scrolled by one row", -1, 100, 20, 1, 1, 40, { "Row 1" } },
        { "left of the area", 0, 15, 100, 1, 0, 0, {} },
        { "below the area", 0, 100, 304, 1, 0, 0, {} },
        { "right edge is outside", 0, 464, 100, 1, 0, 0, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        chosen.clear();
        auto list = make(10);
        // Cases that need no scrolling send a step of 0, which has to leave the offset alone.
        list.handle_event(wheel(c.wheel_first));
        list.handle_event(press_at(c.x, c.y, c.button));
        EXPECT_EQ(list.selected_index, c.selected);
        EXPECT_EQ(list.offset_y, c.offset);
        EXPECT_EQ(chosen, c.chosen);
    }
}

TEST_F(ListTest, PressBelowTheLastRowAndOnTheSelectedRow)
{
    auto list = make(3);
    list.handle_event(press_at(100, 16 + 3 * 40 + 5)); // inside the area, under no row
    EXPECT_EQ(list.selected_index, 0u);
    EXPECT_TRUE(chosen.empty());
    list.handle_event(press_at(100, 30));
    list.handle_event(press_at(100, 30));
    EXPECT_EQ(chosen, (std::vector<std::string> { "Row 0", "Row 0" })) << "the selected row is chosen again";
    // Both events lie over row 1, since (60 - 16) / 40 is 1, so a list that reacted to them would
    // move the selection away from row 0.
    list.handle_event(test::release_at(100, 60));
    list.handle_event(test::motion(100, 60));
    EXPECT_EQ(list.selected_index, 0u) << "only presses select";
}

// Both Enter keys choose the selected row, while Space and Escape add nothing to chosen.
TEST_F(ListTest, EnterCallsBackWithTheSelectedText)
{
    auto list = make(5);
    list.handle_event(key(Key::Enter));
    list.handle_event(key(Key::Down));
    list.handle_event(key(Key::KeypadEnter));
    list.handle_event(key(Key::Space));
    list.handle_event(key(Key::Escape));
    EXPECT_EQ(chosen, (std::vector<std::string> { "Row 0", "Row 1" }));

    // Calling an empty std::function throws, so the list has to test for a callback first. The
    // press must still select: y 60 is over row 1.
    auto silent = make(5, AREA, false);
    silent.handle_event(key(Key::Enter));
    silent.handle_event(press_at(100, 60));
    EXPECT_EQ(silent.selected_index, 1u);
}

// selected_index stays 0 even though there is no row 0, so code that reads the selected row has to
// check for an empty list first.
TEST_F(ListTest, EmptyListIgnoresEverything)
{
    auto list = make(0);
    for (const InputEvent& e : { key(Key::Down), key(Key::Up), key(Key::Enter), key(Key::KeypadEnter),
             press_at(100, 30), wheel(-1), wheel(1) }) {
        list.handle_event(e);
        EXPECT_EQ(list.selected_index, 0u);
        EXPECT_EQ(list.offset_y, 0);
    }
    EXPECT_TRUE(chosen.empty());
    // The pointer rests where row 0 would be if the list had one, so only the number of rows can
    // rule out a hover.
    test::ScopedPointer pointer(100, 30);
    list.update();
    EXPECT_FALSE(list.hover_index);
}

// ---- Jumps (opt-in) ----

TEST_F(ListTest, PagesAndEndsMoveTheSelectionWithinTheRowsAndKeepItInView)
{
    // Twenty rows give a max_offset of 20 * 40 - 288 = 512, the offset expected whenever the last
    // row is selected.
    auto list = make(20);
    list.jumps = true;
    ASSERT_EQ(list.page_rows(), 7); // 288 / 40
    // (key, selected row, offset) after each key, from row 0.
    struct Step {
        Key key;
        std::size_t row;
        int offset;
    } steps[] = { { Key::PageUp, 0, 0 }, { Key::PageDown, 7, 32 }, { Key::PageDown, 14, 312 },
        { Key::PageDown, 19, 512 }, { Key::PageDown, 19, 512 }, { Key::PageUp, 12, 480 }, { Key::Home, 0, 0 },
        { Key::End, 19, 512 }, { Key::End, 19, 512 }, { Key::PageUp, 12, 480 }, { Key::PageUp, 5, 200 },
        { Key::PageUp, 0, 0 } };
    for (const Step& step : steps) {
        list.handle_event(key(step.key));
        // take_jump() reports the jump and clears it in one call, hence the two calls. A key that
        // finds the selection already at the end counts as well, as the repeated PageDown and End
        // show.
        EXPECT_TRUE(list.take_jump()) << "a jump, also at an end";
        EXPECT_FALSE(list.take_jump()) << "told once";
        EXPECT_EQ(list.selected_index, step.row);
        EXPECT_EQ(list.offset_y, step.offset) << "at row " << step.row;
    }
    EXPECT_TRUE(chosen.empty()) << "a jump chooses nothing";
}

// The search starts at the row after the selected one and wraps round, coming to the selected row
// last. From row 1, "b" finds row 3, then 6, then 1 again. The second "c" goes through the whole
// list, returns to row 7 and still counts as a jump.
TEST_F(ListTest, ALetterGoesToTheNextRowStartingWithItFoldedAndRound)
{
    ScrollableList list(
        ListItems { "apple", "Banana", "\u00E9clair", "berry", "Eel", "42", "bean", "Cherry" }, AREA, font,
        40, TEXT, BG, SEL);
    list.jumps = true;
    struct Step {
        const char* typed;
        std::optional<std::size_t> row; // none: no jump, the selection stays
    } steps[] = {
        { "b", 1 }, { "b", 3 }, { "B", 6 }, { "b", 1 }, // the same letter again, either case, round the end
        { "e", 2 }, { "e", 4 }, { "\u00C9", 2 }, // accents folded both ways
        { "4", 5 }, { "z", std::nullopt }, { "-", std::nullopt }, { " ", std::nullopt },
        { "ab", std::nullopt }, // a text of two characters (an input method's) is no letter
        { "c", 7 }, { "c", 7 }, // the only row: the selection stays on it
    };
    // Holds the row expected so far, so a step without a jump is checked against the row the step
    // before it left selected.
    std::size_t at = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        list.handle_event(key(Key::None, step.typed));
        EXPECT_EQ(list.take_jump(), step.row.has_value());
        at = step.row.value_or(at);
        EXPECT_EQ(list.selected_index, at);
    }
    // Without jumps, the same keys do nothing.
    ScrollableList plain(ListItems { "a", "b", "c" }, AREA, font, 40, TEXT, BG, SEL);
    for (const InputEvent& e : { key(Key::None, "c"), key(Key::End), key(Key::PageDown) }) {
        plain.handle_event(e);
        EXPECT_FALSE(plain.take_jump());
        EXPECT_EQ(plain.selected_index, 0u);
    }
}

// Without rows even Home and End report no jump, unlike in a filled list, where a jump that leaves
// the selection in place is still reported.
TEST_F(ListTest, AnEmptyListTakesNoJump)
{
    auto list = make(0);
    list.jumps = true;
    for (const InputEvent& e :
        { key(Key::PageDown), key(Key::PageUp), key(Key::Home), key(Key::End), key(Key::None, "a") }) {
        list.handle_event(e);
        EXPECT_FALSE(list.take_jump());
        EXPECT_EQ(list.selected_index, 0u);
        EXPECT_EQ(list.offset_y, 0);
    }
}

// The hover is worked out in update() from the pointer's position, not from events. Three rows end
// at y 136, so y 135 is still row 2 and y 136 is over none, though it lies inside the area. The
// empty results also show that update() drops an earlier hover.
TEST_F(ListTest, HoverFollowsThePointerAndDisablingStopsEverything)
{
    auto list = make(3);
    struct Case {
        int x, y;
        std::optional<std::size_t> hover;
    } cases[] = { { 100, 17, 0 }, { 100, 16 + 2 * 40 + 39, 2 }, { 100, 16 + 3 * 40, std::nullopt },
        { 10, 30, std::nullopt }, { 464, 30, std::nullopt } };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pointer at (" << c.x << ", " << c.y << ")");
        test::ScopedPointer pointer(c.x, c.y);
        list.update();
        EXPECT_EQ(list.hover_index, c.hover);
    }

    {
        test::ScopedPointer pointer(100, 60);
        list.update();
        ASSERT_EQ(list.hover_index, 1u);
        // Disabling clears the hover at once, without waiting for an update. Otherwise a row would
        // stay marked in a list that no longer reacts.
        list.set_enabled(false);
        EXPECT_FALSE(list.hover_index);
        list.update();
        EXPECT_FALSE(list.hover_index) << "no hover while disabled";
    }
    // With the list enabled, Down would select row 1, Enter would call back and the press would
    // choose the row under it.
    for (const InputEvent& e : { key(Key::Down), key(Key::Enter), press_at(100, 60), wheel(-1) })
        list.handle_event(e);
    EXPECT_EQ(list.selected_index, 0u);
    EXPECT_EQ(list.offset_y, 0);
    EXPECT_TRUE(chosen.empty());
    list.set_enabled(true);
    list.handle_event(key(Key::Down));
    EXPECT_EQ(list.selected_index, 1u);
}

// A reference drawing of one text row as the list must draw it, on a surface of the same size.
DrawSurface reference_rows(const Font& font, const ListItems& items, Rect area, int offset, Color fill_bg)
{
    // Every row is drawn, including those out of view, and the clip cuts them at the area. The
    // reference therefore doesn't depend on how the list decides which rows to draw.
    DrawSurface s(480, 320);
    fill(s, WINDOW);
    draw_rect(s, fill_bg, area, 0, 4);
    s.set_clip(area);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int y = area.y + static_cast<int>(i) * 40 - offset;
        const DrawSurface text = font.render(std::string(items[i]), TEXT);
        // The text starts 5 px in from the left and is centred in the row's 40 px. floor_div
        // rounds down even when the text is taller than the row and the difference is negative.
        blit(s, text, { area.x + 5, y + floor_div(40 - text.height(), 2) });
    }
    // Lifted so that a caller can go on drawing anywhere on the returned surface.
    s.set_clip(std::nullopt);
    return s;
}

TEST_F(ListTest, DrawsBackgroundTextHoverAndOutline)
{
    auto list = make(10);
    DrawSurface s(480, 320);
    fill(s, WINDOW);
    list.handle_event(key(Key::Down)); // row 1 selected
    {
        // The pointer is held only for the update. The drawing that follows has to use the row
        // stored in hover_index and not look at the pointer again.
        test::ScopedPointer pointer(300, 16 + 2 * 40 + 10);
        list.update(); // row 2 hovered
    }
    list.draw(s);
    const int row1 = 16 + 40, row2 = 16 + 80;
    // The corner pixels (16, 16) and (463, 303) show the window because the background has rounded
    // corners. In the same way the hovered row's corner at (16, row2) shows the list's background.
    test::expect_pixels(s,
        {
            { 15, 100, WINDOW }, { 16, 16, WINDOW }, { 20, 20, BG }, { 463, 303, WINDOW }, { 460, 300, BG },
            { 16, row1 + 20, SEL }, { 17, row1 + 20, SEL }, { 18, row1 + 20, BG }, // outline 2 wide, no fill
            { 300, row1, SEL }, { 300, row1 + 1, SEL }, { 300, row1 + 2, BG }, { 463, row1 + 20, SEL },
            { 300, row2 + 10, SEL }, { 16, row2 + 20, SEL }, { 16, row2, BG }, // hover fill, round corner
            { 300, 16 + 3 * 40 + 20, BG }, { 240, 310, WINDOW }, // nothing below the area
        },
        "list_marks");
    // Text: exactly where a direct rendering puts it (the cache changes no pixel), in rows 0 and 3 to 6.
    const DrawSurface ref = reference_rows(font, list.items, AREA, 0, BG);
    // Rows 1 and 2 are left out of the comparison because they carry the outline and the hover
    // fill, which the reference doesn't draw.
    test::expect_same_region(s, ref, { 16, 16, 448, 40 }, "list_text_row0");
    test::expect_same_region(s, ref, { 16, 16 + 3 * 40, 448, 288 - 3 * 40 }, "list_text_rows3to7");
    // Two surfaces that both lack text would also compare as equal, so this makes sure that row 3
    // really has some.
    EXPECT_TRUE(test::has_marks(s, { 21, 16 + 3 * 40, 80, 40 }, BG));
    // Drawing again gives the same picture.
    DrawSurface again(480, 320);
    fill(again, WINDOW);
    list.draw(again);
    test::expect_same_region(again, s, again.bounds(), "list_redraw");
}

TEST_F(ListTest, ScrolledRowsAreCutAtTheAreaAndTheClipIsRestored)
{
    auto list = make(10);
    for (int i = 0; i < 7; ++i)
        list.handle_event(key(Key::Down)); // offset 32: row 0 shows its lowest 8 pixels
    ASSERT_EQ(list.offset_y, 32);
    DrawSurface s(480, 320);
    fill(s, WINDOW);
    // A clip is set beforehand so that the check after drawing can tell whether the caller's clip
    // came back or the list's own area was left in place.
    s.set_clip(Rect { 0, 0, 480, 320 });
    list.draw(s);
    EXPECT_EQ(s.clip(), (Rect { 0, 0, 480, 320 }));
    auto ref = reference_rows(font, list.items, AREA, 32, BG);
    // Row 7 is the selected one. Its outline starts at 16 + 280 - 32 = 264 and ends at 304,
    // exactly the lower edge of the area.
    draw_rect(ref, SEL, { 16, 16 + 7 * 40 - 32, 448, 40 }, 2, 4);
    test::expect_same_region(s, ref, s.bounds(), "list_scrolled");
    EXPECT_FALSE(test::has_marks(s, { 0, 0, 480, 16 }, WINDOW)) << "nothing above the area";
}

TEST_F(ListTest, RowPicturesAreScaledToTheRightEdge)
{
    // The picture is smaller than the 24 x 24 asked for, so the pixels checked at its far corner
    // are red only if it has been scaled up.
    DrawSurface red(8, 8);
    fill(red, { 255, 0, 0 });
    ScrollableList::Icons icons;
    icons.emplace_back(std::move(red));
    icons.emplace_back(std::nullopt);
    ScrollableList list(
        rows(2), { 10, 10, 200, 80 }, font, 40, TEXT, BG, SEL, {}, std::move(icons), { 24, 24 }, 5);
    DrawSurface s(240, 100);
    fill(s, WINDOW);
    list.draw(s);
    // Picture at (10 + 200 - 24 - 5, 10 + 8) = (181, 18), 24 x 24; row 1 has none.
    constexpr Color RED { 255, 0, 0 };
    // The picture covers x 181 to 204 and y 18 to 41: two opposite corners must be red and the
    // pixels just outside each side must not. The last point, (192, 65), lies where row 1 would
    // have its picture.
    test::expect_pixels(s,
        { { 181, 18, RED }, { 204, 41, RED }, { 180, 18, BG }, { 205, 30, BG }, { 181, 17, BG },
            { 181, 42, BG }, { 192, 65, BG } },
        "list_icons");

    // A new picture in the old one's place (made once the old one is freed) is scaled anew.
    list.icons[0].reset();
    // The new surface may get the memory address of the freed one, so a scaled copy remembered by
    // address alone would still show red here.
    list.icons[0].emplace(8, 8);
    constexpr Color GREEN { 0, 255, 0 };
    fill(*list.icons[0], GREEN);
    list.draw(s);
    test::expect_pixels(s, { { 181, 18, GREEN }, { 204, 41, GREEN } }, "list_icon_replaced");
}

// ---- Driven by a finger: rows of their own, and the list beside its strip ---------------------------------
namespace by_finger {

using test::motion;
using test::release_at;

// Hides the outer AREA inside this namespace. It shows 252 px of rows, six whole ones and 12 px of
// a seventh, from y 52 to 303.
constexpr Rect AREA { 16, 52, 424, 252 };
// Lies to the right of the rows with a gap of 8 px, and spans the same height, so a finger on it
// is outside the rows' area.
constexpr Rect STRIP { 448, 52, 32, 252 };

// Even rows start with "A" and odd ones with "b", so a one-letter label tells whether the top row
// is even or odd.
std::vector<std::string> rows(int n)
{
    std::vector<std::string> items;
    for (int i = 0; i < n; ++i) {
        // Built with += (GCC 12 at -O3 warns falsely of overlapping copies in "b" + std::to_string(i)).
        std::string row = i % 2 ? "b" : "A";
        row += std::to_string(i);
        items.push_back(std::move(row));
    }
    return items;
}

// Fixture for lists switched to finger control. Glides depend on the time that passes between
// events, so the tests move the clock by hand and get the same speeds on every run.
class TouchListTest : public ::testing::Test {
protected:
    const Font& font = test::item_font();
    std::vector<std::string> chosen;
    test::ManualClock manual { 10000 };

    std::unique_ptr<ScrollableList> make(
        int n, ScrollableList::StripLabel label = ScrollableList::StripLabel::RowNumber)
    {
        auto list = std::make_unique<ScrollableList>(rows(n), AREA, font, 40, TEXT, BG, SEL,
            [this](const std::string& text) { chosen.push_back(text); });
        // This call is what switches the list to finger control. Without it a press chooses its
        // row at once, as in the tests above; with it the choice waits until the finger lifts.
        list->set_touch(STRIP, label);
        return list;
    }
    // Sends the events one frame (50 ms) apart, updating the list after each frame as the loop does.
    static void frames(ScrollableList& list, const std::vector<InputEvent>& events)
    {
        for (const InputEvent& e : events) {
            list.handle_event(e);
            list.update();
            clock().advance(50);
        }
    }
};

TEST_F(TouchListTest, ARowIsChosenWhenTheFingerLiftsWithoutHavingMoved)
{
    struct Case {
        const char* name;
        std::vector<InputEvent> events;
        std::optional<std::size_t> tapped;
        int offset;
    };
    // Row 2 spans y 132 to 171 on the window.
    const std::vector<Case> cases = {
        { "press and release in place", { press_at(100, 140), release_at(100, 140) }, 2, 0 },
        { "a finger that strays 10 px still taps",
            { press_at(100, 140), motion(106, 148), motion(110, 150), release_at(110, 150) }, 2, 0 },
        { "11 px is a drag", { press_at(100, 140), motion(100, 129), release_at(100, 129) }, std::nullopt,
            11 },
        { "sideways too", { press_at(100, 140), motion(111, 140), release_at(111, 140) }, std::nullopt, 0 },
        { "a drag that comes back where it began",
            { press_at(100, 140), motion(100, 100), motion(100, 140), release_at(100, 140) }, std::nullopt,
            0 },
        { "a press outside the area", { press_at(5, 140), release_at(5, 140) }, std::nullopt, 0 },
        { "a release with no press", { release_at(100, 140) }, std::nullopt, 0 },
        { "a motion storm without a press", std::vector<InputEvent>(500, motion(100, 140)), std::nullopt, 0 },
        { "a finger reported at the ends of the number range",
            { press_at(100, 140), motion(INT_MAX, INT_MIN), release_at(INT_MAX, INT_MIN) }, std::nullopt,
            3748 },
        { "a release of another button", { press_at(100, 140), release_at(100, 140, 3) }, std::nullopt, 0 },
        { "a press whose release was lost, then a tap",
            { press_at(100, 100), motion(100, 60), press_at(100, 100), release_at(100, 100) }, 2, 40 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chosen.clear();
        const auto list_owner = make(100);
        auto& list = *list_owner;
        std::optional<std::size_t> tapped;
        for (const InputEvent& e : c.events) {
            list.handle_event(e);
            // take_tap() is asked after every event, and no update runs in this loop, so a tap has
            // to come from the events alone.
            if (auto t = list.take_tap())
                tapped = t;
            if (e.kind == InputEvent::Kind::ButtonPress) {
                EXPECT_TRUE(chosen.empty()) << "a press chooses nothing";
            }
        }
        EXPECT_EQ(tapped, c.tapped);
        EXPECT_EQ(list.offset_y, c.offset);
        if (c.tapped) {
            EXPECT_EQ(list.selected_index, *c.tapped);
            EXPECT_EQ(chosen, (std::vector<std::string> { "A2" }));
        } else {
            EXPECT_TRUE(chosen.empty());
        }
    }
}

TEST_F(TouchListTest, ThePressMarksItsRowAtOnceAndNoMarkOutlivesTheFinger)
{
    test::ScopedPointer pointer(100, 220); // where a mouse would hover: the finger decides, not the pointer
    const auto list_owner = make(100);
    auto& list = *list_owner;
    // The pointer is over row 4, since (220 - 52) / 40 is 4, and a list without finger control
    // would mark that row here.
    list.update();
    EXPECT_FALSE(list.hover_index);
    list.handle_event(press_at(100, 140));
    EXPECT_EQ(list.hover_index, 2u) << "marked by the press itself, before any update";
    list.update();
    EXPECT_EQ(list.hover_index, 2u);
    // Moves 40 px from the press, well past the allowance for a tap, so the gesture is now a drag
    // and the mark on row 2 has to go.
    list.handle_event(motion(100, 100));
    list.update();
    EXPECT_FALSE(list.hover_index) << "a drag marks no row";
    list.handle_event(release_at(100, 100));
    list.update();
    EXPECT_FALSE(list.hover_index);

    list.handle_event(press_at(100, 140));
    list.handle_event(release_at(100, 140));
    list.update();
    EXPECT_FALSE(list.hover_index) << "no mark left after a tap";
}

TEST_F(TouchListTest, DraggingMovesTheRowsWithTheFingerWithinTheirBounds)
{
    const auto list_owner = make(100); // 4000 px of rows in 252: max_offset 3748
    auto& list = *list_owner;
    ASSERT_EQ(list.max_offset, 3748);
    list.handle_event(press_at(200, 280));
    // The offset is measured from the press, not added up from one motion to the next: 280 - 250 =
    // 30 and 280 - 100 = 180. At y 290 it would be -10 and is held at 0. The finger at 60 then
    // gives 280 - 60 = 220, where adding up from the clamped position would give 230.
    const int path[][2] = { { 250, 30 }, { 100, 180 }, { 290, 0 }, { 60, 220 } };
    for (const auto& step : path) {
        list.handle_event(motion(200, step[0]));
        EXPECT_EQ(list.offset_y, step[1]) << "finger at " << step[0];
    }
    list.handle_event(motion(200, 290));
    list.handle_event(release_at(200, 290));
    // From the end: a drag upward cannot pass max_offset.
    list.offset_y = 3700;
    frames(list, { press_at(200, 280), motion(200, 100) });
    EXPECT_EQ(list.offset_y, 3748);
}

TEST_F(TouchListTest, AFlingGlidesOnSlowingDownAndStopsWithinASecond)
{
    const auto list_owner = make(1000);
    auto& list = *list_owner;
    // The finger moves up 50 px a frame (1000 px a second) and lifts while moving.
    frames(list, { press_at(200, 280), motion(200, 230), motion(200, 180), release_at(200, 130) });
    const int after_drag = list.offset_y;
    // The two motions scroll 100 px and the release itself, 50 px further up, adds the rest. The
    // position at which the finger lifts counts as part of the drag.
    EXPECT_EQ(after_drag, 150);
    ASSERT_TRUE(list.gliding());
    EXPECT_NEAR(list.fling_speed(), 1000.0, 1.0);

    std::vector<int> steps;
    double speed = list.fling_speed();
    int last = list.offset_y;
    int elapsed = 0;
    // The limit on elapsed ends the loop even if the glide doesn't, so the test fails at the check
    // below and cannot hang.
    while (list.gliding() && elapsed < 3000) {
        clock().advance(50);
        elapsed += 50;
        list.update();
        steps.push_back(list.offset_y - last);
        last = list.offset_y;
        if (list.gliding()) {
            EXPECT_LT(list.fling_speed(), speed) << "the speed only falls";
            speed = list.fling_speed();
        }
    }
    EXPECT_LE(elapsed, 1000) << "the glide stops within about a second";
    // An assertion, because front() and back() must not be called on an empty vector, and because
    // comparing them says little with fewer than three steps.
    ASSERT_GE(steps.size(), 3u);
    EXPECT_GT(steps.front(), steps.back()) << "each frame moves less than the one before";
    for (const int step : steps)
        EXPECT_GE(step, 0);
    // The whole glide is the speed times the decay time, less the tail cut off when it stops.
    EXPECT_NEAR(list.offset_y - after_drag, 1000.0 * ScrollableList::FLING_DECAY_MS / 1000.0, 30.0);
}

TEST_F(TouchListTest, APressStopsAGlideAndChoosesNothing)
{
    const auto list_owner = make(1000);
    auto& list = *list_owner;
    frames(list, { press_at(200, 280), motion(200, 230), motion(200, 180), release_at(200, 130) });
    ASSERT_TRUE(list.gliding());
    clock().advance(50);
    list.update();
    // This press only catches the moving rows. It marks none, and the release in the same place is
    // no tap, although the same pair of events on a list at rest would choose a row.
    list.handle_event(press_at(200, 150));
    EXPECT_FALSE(list.gliding());
    EXPECT_FALSE(list.hover_index);
    const int stopped = list.offset_y;
    list.handle_event(release_at(200, 150));
    EXPECT_FALSE(list.take_tap());
    EXPECT_TRUE(chosen.empty());
    // Time passes after the finger has lifted, to show that the glide has ended for good and does
    // not go on from where it was stopped.
    clock().advance(200);
    list.update();
    EXPECT_EQ(list.offset_y, stopped);
}

TEST_F(TouchListTest, AFingerThatRestsBeforeLiftingDoesNotFling)
{
    const auto list_owner = make(1000);
    auto& list = *list_owner;
    frames(list, { press_at(200, 280), motion(200, 230), motion(200, 180) });
    // The clock already stands 50 ms past the last motion, so the finger has rested for 350 ms
    // when it lifts. The earlier movement must no longer count towards a fling.
    clock().advance(300);
    list.handle_event(release_at(200, 180));
    EXPECT_FALSE(list.gliding());
    EXPECT_EQ(list.offset_y, 100);
}

TEST_F(TouchListTest, TheStripPutsTheListAtTheProportionOfThePress)
{
    const auto list_owner = make(10000);
    auto& list = *list_owner;
    ASSERT_TRUE(list.strip_shown());
    const Rect thumb = list.strip_thumb();
    // In proportion to the view, the thumb would be 252 * 252 / 400000, less than one pixel, so
    // its smallest height applies.
    EXPECT_EQ(thumb.h, ScrollableList::STRIP_MIN_THUMB);
    EXPECT_GE(STRIP.w, 28);
    // The middle of the thumb goes to the finger, so a press anywhere in the first half thumb
    // gives offset 0 and one halfway down the strip gives half of max_offset. The last two cases
    // move the finger above and below the strip, where the offset stays at the nearer end.
    struct Case {
        int y;
        int offset;
    } cases[] = { { STRIP.y, 0 }, { STRIP.y + thumb.h / 2, 0 }, { STRIP.bottom() - 1, list.max_offset },
        { STRIP.y + STRIP.h / 2, list.max_offset / 2 }, { 0, 0 }, { 319, list.max_offset } };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "finger at y " << c.y);
        // An offset that none of the cases expects, so a strip that ignored the finger could not
        // pass.
        list.offset_y = 1234;
        // The press is kept on the strip, because only a press that starts there takes hold of it.
        // The motion then uses the case's own y, which may lie outside.
        list.handle_event(press_at(460, std::clamp(c.y, STRIP.y, STRIP.bottom() - 1)));
        list.handle_event(motion(470, c.y));
        // One pixel along the strip stands for more than 1500 px of rows, so the offset can only
        // be near the ideal value. The tolerance is half a percent of the range.
        EXPECT_NEAR(list.offset_y, c.offset, list.max_offset / 200.0);
        list.handle_event(release_at(470, c.y));
    }
    EXPECT_TRUE(chosen.empty()) << "the strip chooses no row";
    // The last of the rows is one gesture away: a press at the strip's foot shows it.
    list.handle_event(press_at(470, STRIP.bottom() - 1));
    EXPECT_EQ(list.offset_y, list.max_offset);
    // The last visible pixel is (303 - 52 + 399748) / 40 = 9999.9 rows down, which is the last
    // row, index 9999.
    EXPECT_EQ(list.row_at({ 100, AREA.bottom() - 1 }), 9999u);
    const Rect at_end = list.strip_thumb();
    EXPECT_EQ(at_end.bottom(), STRIP.bottom());
}

TEST_F(TouchListTest, WhileTheStripIsDraggedItShowsWhereTheViewIs)
{
    const auto numbers_owner = make(10000);
    auto& numbers = *numbers_owner;
    EXPECT_FALSE(numbers.strip_label()) << "no label before the strip is touched";
    numbers.handle_event(press_at(460, STRIP.y + STRIP.h / 2));
    // The row at the top of the view, taken from the offset the list really reached, so the check
    // doesn't depend on the thumb's size. The label counts from 1, hence the + 1 below.
    const std::size_t top = static_cast<std::size_t>(numbers.offset_y / 40);
    EXPECT_EQ(numbers.strip_label(), std::to_string(top + 1));
    numbers.handle_event(release_at(460, STRIP.y + STRIP.h / 2));
    EXPECT_FALSE(numbers.strip_label()) << "gone once the finger lifts";

    const auto letters_owner = make(10000, ScrollableList::StripLabel::Letter);

    auto& letters = *letters_owner;
    letters.handle_event(press_at(460, STRIP.y));
    EXPECT_EQ(letters.strip_label(), "A");
    letters.handle_event(motion(460, STRIP.y + 100));
    const std::size_t row = static_cast<std::size_t>(letters.offset_y / 40);
    EXPECT_EQ(letters.strip_label(), row % 2 ? "b" : "A");

    // Drawn: the thumb in the accent colour and the label's bubble beside it.
    DrawSurface target(480, 320);
    fill(target, { 0, 0, 0 });
    // The finger is still on the strip here. After a release there would be no label, and so no
    // bubble to find.
    letters.draw_touch(target, { 80, 80, 80 }, SEL, { 255, 255, 255 });
    const Rect thumb = letters.strip_thumb();
    EXPECT_EQ(target.get_pixel(thumb.x + thumb.w / 2, thumb.y + thumb.h / 2), SEL);
    EXPECT_EQ(target.get_pixel(STRIP.x - 12, thumb.y + thumb.h / 2), SEL) << "the bubble";
    // Near the top of the strip the thumb is out of the way, since the finger is 100 px down, and
    // the strip's own colour shows.
    EXPECT_EQ(target.get_pixel(thumb.x + thumb.w / 2, STRIP.y + 5), (Color { 80, 80, 80 }));
}

TEST_F(TouchListTest, TheStripsLetterIsAWholeGrapheme)
{
    struct Case {
        std::string row;
        std::string letter;
    };
    // Some texts are split into two literals because a hex escape takes in every hex digit that
    // follows: the "c" of "cole" would otherwise become part of the escape before it. The byte in
    // the last case cannot occur in UTF-8, and the label shows a question mark for it.
    const Case cases[] = {
        { "e\xCC\x81"
          "cole",
            "e\xCC\x81" }, // a letter with its mark
        { "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5 Japan", "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5" }, // a flag
        { "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD yes", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" }, // skin tone
        { "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8"
          "x",
            "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8" }, // jamo
        { "\xFF", "?" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Thirty rows make 1200 px, more than the 252 px in view, so the list has a strip to
        // press.
        std::vector<std::string> items(30, c.row);
        ScrollableList list(items, AREA, font, 40, TEXT, BG, SEL, [](const std::string&) {});
        list.set_touch(STRIP, ScrollableList::StripLabel::Letter);
        list.handle_event(press_at(460, STRIP.y));
        EXPECT_EQ(list.strip_label(), c.letter);
    }
}

// Five rows take 200 px of the 252. Drawing must leave the target untouched, and a press where the
// strip would be lands outside the rows and chooses nothing.
TEST_F(TouchListTest, AListThatFitsHasNoStrip)
{
    const auto list_owner = make(5);
    auto& list = *list_owner;
    EXPECT_FALSE(list.strip_shown());
    DrawSurface target(480, 320);
    fill(target, { 0, 0, 0 });
    list.draw_touch(target, { 80, 80, 80 }, SEL, { 255, 255, 255 });
    EXPECT_FALSE(test::has_marks(target, { 0, 0, 480, 320 }, { 0, 0, 0 }));
    list.handle_event(press_at(460, 100));
    list.handle_event(release_at(460, 100));
    EXPECT_EQ(list.offset_y, 0);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(TouchListTest, KeysAndTheWheelWorkAsWithoutTouch)
{
    const auto list_owner = make(100);
    auto& list = *list_owner;
    list.handle_event(wheel(-2));
    EXPECT_EQ(list.offset_y, 80);
    // The selection moves on from row 0 even though the wheel has scrolled that row out of view,
    // so Down gives row 1 and not the row after the topmost visible one.
    list.handle_event(key(Key::Down));
    EXPECT_EQ(list.selected_index, 1u);
    // Enter calls back at once. Only a finger's press has to wait for its release.
    list.handle_event(key(Key::Enter));
    EXPECT_EQ(chosen, (std::vector<std::string> { "b1" }));
}

} // namespace by_finger

} // namespace
} // namespace orro
