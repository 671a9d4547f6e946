// The list driven by a finger: tap against drag decided when the finger lifts, the press's mark, dragging
// within the list's bounds, the glide and its decay, and the strip's mapping from a press to a place.
#include "support/screen_support.hpp"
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
using test::motion;
using test::press_at;
using test::release_at;
using test::wheel;

// Drives a ScrollableList with synthetic press, motion, release, wheel and key events and checks
// its offset, its marked row and what it chooses. The fixture builds a list of generated rows with
// a touch strip beside it, and a callback collects the chosen texts in a vector that the tests
// compare. Time comes from a manual clock, so glide speeds follow from the pixels moved and the
// milliseconds advanced, not from how fast the test runs. Events go in either one by one, to look
// at the state between them, or through a helper that spaces them as frames.
constexpr Color TEXT { 210, 210, 210 };
constexpr Color BG { 200, 200, 200 };
constexpr Color SEL { 100, 150, 255 };
// The right and bottom edges are exclusive: rows take x 16 to 439 and y 52 to 303. With rows of 40
// px, the row under y is (y - 52 + offset) / 40.
constexpr Rect AREA { 16, 52, 424, 252 };
// As tall as AREA and 8 px to the right of it, so a press at x 460 is on the strip and one at x
// 100 or 200 is on the rows.
constexpr Rect STRIP { 448, 52, 32, 252 };

// Even rows begin with a capital "A" and odd ones with a small "b": A0, b1, A2, b3. A chosen text
// thus tells its row, and a letter label tells whether the top row is even or odd.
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

// Each test gets its own clock and its own empty list of choices, so neither time nor choices
// carry over from one test to the next.
class TouchListTest : public ::testing::Test {
protected:
    const Font& font = test::default_fonts().item;
    std::vector<std::string> chosen;
    // Time moves only when a test advances it; two events with no advance between them happen at
    // the same millisecond.
    test::ManualClock manual { 10000 };

    // The callback captures the fixture to write into chosen, so the list must not outlive the
    // fixture. Tests hold the list in a local variable, which is destroyed first.
    std::unique_ptr<ScrollableList> make(
        int n, ScrollableList::StripLabel label = ScrollableList::StripLabel::RowNumber)
    {
        auto list = std::make_unique<ScrollableList>(rows(n), AREA, font, 40, TEXT, BG, SEL,
            [this](const std::string& text) { chosen.push_back(text); });
        list->set_touch(STRIP, label);
        return list;
    }
    // Sends the events one frame (50 ms) apart, updating the list after each frame as the loop does.
    static void frames(ScrollableList& list, const std::vector<InputEvent>& events)
    {
        // The advance comes last, so the first event happens at the current time and the clock
        // ends 50 ms past the last update. Tests that go on from here must count those 50 ms.
        for (const InputEvent& e : events) {
            list.handle_event(e);
            list.update();
            clock().advance(50);
        }
    }
};

// Each case runs a sequence of events on a fresh list and compares the tap, the offset and the
// chosen text. The limit is 10 px on each axis taken alone: the finger that strays by (10, 10) is
// about 14 px away in a straight line and still taps. Going past the limit once settles the
// gesture as a drag, even if the finger returns to where it began.
TEST_F(TouchListTest, ARowIsChosenWhenTheFingerLiftsWithoutHavingMoved)
{
    struct Case {
        const char* name;
        std::vector<InputEvent> events;
        // Empty when the sequence must not choose a row.
        std::optional<std::size_t> tapped;
        // The offset after the last event. For the lost release it is 100 - 60 = 40, and the
        // second press at y 100 then falls on (100 - 52 + 40) / 40 = row 2. For the extreme finger
        // position it is the largest offset, 100 * 40 - 252 = 3748, which also needs the distance
        // to survive a difference wider than an int.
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
        // A new list for each case, since offset, selection and a press still held would otherwise
        // leak into the next one.
        const auto list_owner = make(100);
        auto& list = *list_owner;
        std::optional<std::size_t> tapped;
        for (const InputEvent& e : c.events) {
            list.handle_event(e);
            // Asked after every event, so a tap is caught at whichever event reports it; an empty
            // answer leaves the earlier one in place.
            if (auto t = list.take_tap())
                tapped = t;
            if (e.kind == InputEvent::Kind::ButtonPress) {
                EXPECT_TRUE(chosen.empty()) << "a press chooses nothing";
            }
        }
        EXPECT_EQ(tapped, c.tapped);
        EXPECT_EQ(list.offset_y, c.offset);
        if (c.tapped) {
            // A tap shows in three places that must agree: the index from take_tap, the selection
            // and the text given to the callback.
            EXPECT_EQ(list.selected_index, *c.tapped);
            EXPECT_EQ(chosen, (std::vector<std::string> { "A2" }));
        } else {
            EXPECT_TRUE(chosen.empty());
        }
    }
}

// The pointer is parked over row 4, (220 - 52) / 40, while the finger presses row 2. A mark on row
// 4 at any step would mean that the list had read the pointer instead of the touch events.
TEST_F(TouchListTest, ThePressMarksItsRowAtOnceAndNoMarkOutlivesTheFinger)
{
    test::ScopedPointer pointer(100, 220); // where a mouse would hover: the finger decides, not the pointer
    const auto list_owner = make(100);
    auto& list = *list_owner;
    list.update();
    EXPECT_FALSE(list.hover_index);
    list.handle_event(press_at(100, 140));
    EXPECT_EQ(list.hover_index, 2u) << "marked by the press itself, before any update";
    list.update();
    EXPECT_EQ(list.hover_index, 2u);
    // 40 px up from the press, well past the 10 px limit, so the press has become a drag.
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

// The offset is measured from where the press began and then held within 0 and max_offset. It is
// not summed from step to step: after the finger passes the top at y 290, y 60 gives 280 - 60 =
// 220, where summing from the clamped 0 would give 230.
TEST_F(TouchListTest, DraggingMovesTheRowsWithTheFingerWithinTheirBounds)
{
    const auto list_owner = make(100); // 4000 px of rows in 252: max_offset 3748
    auto& list = *list_owner;
    ASSERT_EQ(list.max_offset, 3748);
    list.handle_event(press_at(200, 280));
    // Pairs of finger y and expected offset. The third would be 280 - 290 = -10 and is held at 0.
    const int path[][2] = { { 250, 30 }, { 100, 180 }, { 290, 0 }, { 60, 220 } };
    for (const auto& step : path) {
        list.handle_event(motion(200, step[0]));
        EXPECT_EQ(list.offset_y, step[1]) << "finger at " << step[0];
    }
    list.handle_event(motion(200, 290));
    list.handle_event(release_at(200, 290));
    // From the end: a drag upward cannot pass max_offset.
    list.offset_y = 3700;
    // 180 px upward from 3700 would be 3880, so the bound of 3748 applies.
    frames(list, { press_at(200, 280), motion(200, 100) });
    EXPECT_EQ(list.offset_y, 3748);
}

// The release itself moves the list too: the finger goes from 280 to 130, which gives the offset
// of 150, and the last 50 px in 50 ms give the speed of 1000 px a second. The glide is then
// stepped frame by frame to check that the speed falls, that no step goes backwards, and how far
// and how long it runs.
TEST_F(TouchListTest, AFlingGlidesOnSlowingDownAndStopsWithinASecond)
{
    const auto list_owner = make(1000);
    auto& list = *list_owner;
    // The finger moves up 50 px a frame (1000 px a second) and lifts while moving.
    frames(list, { press_at(200, 280), motion(200, 230), motion(200, 180), release_at(200, 130) });
    const int after_drag = list.offset_y;
    EXPECT_EQ(after_drag, 150);
    ASSERT_TRUE(list.gliding());
    EXPECT_NEAR(list.fling_speed(), 1000.0, 1.0);

    std::vector<int> steps;
    double speed = list.fling_speed();
    int last = list.offset_y;
    int elapsed = 0;
    // The limit on elapsed ends the loop if the glide never stops, so the test fails on its
    // expectations instead of hanging.
    while (list.gliding() && elapsed < 3000) {
        // The clock already stands 50 ms past the last update when the loop starts, so the first
        // step covers 100 ms and the later ones 50 ms each.
        clock().advance(50);
        elapsed += 50;
        list.update();
        steps.push_back(list.offset_y - last);
        last = list.offset_y;
        // The speed is compared only while the glide lasts; the update that ends it is left out.
        if (list.gliding()) {
            EXPECT_LT(list.fling_speed(), speed) << "the speed only falls";
            speed = list.fling_speed();
        }
    }
    EXPECT_LE(elapsed, 1000) << "the glide stops within about a second";
    ASSERT_GE(steps.size(), 3u);
    EXPECT_GT(steps.front(), steps.back()) << "each frame moves less than the one before";
    for (const int step : steps)
        EXPECT_GE(step, 0);
    // The whole glide is the speed times the decay time, less the tail cut off when it stops.
    EXPECT_NEAR(list.offset_y - after_drag, 1000.0 * ScrollableList::FLING_DECAY_MS / 1000.0, 30.0);
}

// The press that catches a moving list is spent on stopping it: it marks no row, and lifting in
// the same place is not a tap. The later 200 ms show that the glide does not resume after the
// release.
TEST_F(TouchListTest, APressStopsAGlideAndChoosesNothing)
{
    const auto list_owner = make(1000);
    auto& list = *list_owner;
    frames(list, { press_at(200, 280), motion(200, 230), motion(200, 180), release_at(200, 130) });
    ASSERT_TRUE(list.gliding());
    clock().advance(50);
    list.update();
    list.handle_event(press_at(200, 150));
    EXPECT_FALSE(list.gliding());
    EXPECT_FALSE(list.hover_index);
    const int stopped = list.offset_y;
    list.handle_event(release_at(200, 150));
    EXPECT_FALSE(list.take_tap());
    EXPECT_TRUE(chosen.empty());
    clock().advance(200);
    list.update();
    EXPECT_EQ(list.offset_y, stopped);
}

// The last motion is at 100 ms and the release at 450 ms, so the finger has rested for 350 ms. The
// speed it had before must not count, and the list stays at 280 - 180 = 100.
TEST_F(TouchListTest, AFingerThatRestsBeforeLiftingDoesNotFling)
{
    const auto list_owner = make(1000);
    auto& list = *list_owner;
    frames(list, { press_at(200, 280), motion(200, 230), motion(200, 180) });
    clock().advance(300);
    list.handle_event(release_at(200, 180));
    EXPECT_FALSE(list.gliding());
    EXPECT_EQ(list.offset_y, 100);
}

// The finger holds the middle of the thumb, so the top half thumb of the strip maps to offset 0
// and the bottom half thumb to max_offset. The positions at y 0 and 319 lie outside the strip and
// must be held to its ends.
TEST_F(TouchListTest, TheStripPutsTheListAtTheProportionOfThePress)
{
    const auto list_owner = make(10000);
    auto& list = *list_owner;
    ASSERT_TRUE(list.strip_shown());
    const Rect thumb = list.strip_thumb();
    // 10000 rows are 400000 px, so a thumb in proportion would be 252 * 252 / 400000, less than
    // one pixel; the minimum height applies.
    EXPECT_EQ(thumb.h, ScrollableList::STRIP_MIN_THUMB);
    EXPECT_GE(STRIP.w, 28);
    struct Case {
        int y;
        int offset;
    } cases[] = { { STRIP.y, 0 }, { STRIP.y + thumb.h / 2, 0 }, { STRIP.bottom() - 1, list.max_offset },
        { STRIP.y + STRIP.h / 2, list.max_offset / 2 }, { 0, 0 }, { 319, list.max_offset } };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "finger at y " << c.y);
        list.offset_y = 1234;
        // The press is clamped to y 52 to 303 because a gesture has to begin on the strip to
        // belong to it; the motion that follows may leave it.
        list.handle_event(press_at(460, std::clamp(c.y, STRIP.y, STRIP.bottom() - 1)));
        list.handle_event(motion(470, c.y));
        // The tolerance is half a percent of the range, about 1999 px or 50 rows: one pixel of
        // finger travel covers well over a thousand pixels of rows.
        EXPECT_NEAR(list.offset_y, c.offset, list.max_offset / 200.0);
        list.handle_event(release_at(470, c.y));
    }
    EXPECT_TRUE(chosen.empty()) << "the strip chooses no row";
    // The last of the rows is one gesture away: a press at the strip's foot shows it.
    list.handle_event(press_at(470, STRIP.bottom() - 1));
    EXPECT_EQ(list.offset_y, list.max_offset);
    // At the end the lowest visible pixel is (303 - 52 + 399748) / 40, which is row 9999, the last
    // one.
    EXPECT_EQ(list.row_at({ 100, AREA.bottom() - 1 }), 9999u);
    const Rect at_end = list.strip_thumb();
    EXPECT_EQ(at_end.bottom(), STRIP.bottom());
}

// The label describes the row at the top of the view, offset / 40, not the row level with the
// finger. It is there only while the strip is held.
TEST_F(TouchListTest, WhileTheStripIsDraggedItShowsWhereTheViewIs)
{
    const auto numbers_owner = make(10000);
    auto& numbers = *numbers_owner;
    EXPECT_FALSE(numbers.strip_label()) << "no label before the strip is touched";
    numbers.handle_event(press_at(460, STRIP.y + STRIP.h / 2));
    const std::size_t top = static_cast<std::size_t>(numbers.offset_y / 40);
    // Row numbers are shown counting from 1, while top counts from 0.
    EXPECT_EQ(numbers.strip_label(), std::to_string(top + 1));
    numbers.handle_event(release_at(460, STRIP.y + STRIP.h / 2));
    EXPECT_FALSE(numbers.strip_label()) << "gone once the finger lifts";

    const auto letters_owner = make(10000, ScrollableList::StripLabel::Letter);

    auto& letters = *letters_owner;
    letters.handle_event(press_at(460, STRIP.y));
    EXPECT_EQ(letters.strip_label(), "A");
    letters.handle_event(motion(460, STRIP.y + 100));
    const std::size_t row = static_cast<std::size_t>(letters.offset_y / 40);
    // The letter keeps the case it has in the text: a top row such as "b1" gives "b", not "B".
    EXPECT_EQ(letters.strip_label(), row % 2 ? "b" : "A");

    // Drawn: the thumb in the accent colour and the label's bubble beside it.
    DrawSurface target(480, 320);
    fill(target, { 0, 0, 0 });
    letters.draw_touch(target, { 80, 80, 80 }, SEL, { 255, 255, 255 });
    const Rect thumb = letters.strip_thumb();
    EXPECT_EQ(target.get_pixel(thumb.x + thumb.w / 2, thumb.y + thumb.h / 2), SEL);
    EXPECT_EQ(target.get_pixel(STRIP.x - 12, thumb.y + thumb.h / 2), SEL) << "the bubble";
    // 5 px below the strip's top, the thumb has moved away after the drag of 100 px, so the track
    // colour shows.
    EXPECT_EQ(target.get_pixel(thumb.x + thumb.w / 2, STRIP.y + 5), (Color { 80, 80, 80 }));
}

// Five rows are 200 px, less than the 252 px of the area, so there is nothing to scroll. Nothing
// is drawn for touch, and a press where the strip would be does nothing.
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

// A strip being set must not change the other inputs: each wheel step still moves one row, so -2
// gives 2 * 40 = 80, and Enter still chooses the selected row through the callback.
TEST_F(TouchListTest, KeysAndTheWheelWorkAsWithoutTouch)
{
    const auto list_owner = make(100);
    auto& list = *list_owner;
    list.handle_event(wheel(-2));
    EXPECT_EQ(list.offset_y, 80);
    list.handle_event(key(Key::Down));
    EXPECT_EQ(list.selected_index, 1u);
    list.handle_event(key(Key::Enter));
    EXPECT_EQ(chosen, (std::vector<std::string> { "b1" }));
}

} // namespace
} // namespace orro
