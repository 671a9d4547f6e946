// Touch reports made into pointer events (gfx/pointer_stream.hpp): each touch taken once from its finger and
// mouse reports, and finger positions on window pixels.
#include "gfx/platform.hpp"
#include "gfx/pointer_stream.hpp"
#include "support/test_support.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace orro {
namespace {

using test::describe;

using Source = PointerStream::Source;
using Phase = PointerStream::Phase;
using Report = PointerStream::Report;

// The button stays 0 because a finger has none, yet the cases expect its press and release as
// button 1. The id defaults to 1 so that cases with a single finger can leave it out; those with
// several fingers must pass it.
Report finger(Phase phase, int x, int y, std::int64_t id = 1)
{
    return { Source::Finger, phase, { x, y }, 0, id };
}
// The id is 0, as a mouse has no finger to name. A move carries button 1 as well by default, which
// leaves no trace in the expected text: a motion is written with its position alone.
Report mouse(Phase phase, int x, int y, int button = 1)
{
    return { Source::Mouse, phase, { x, y }, button, 0 };
}
// The mouse event SDL makes from a touch. It has a source of its own, so the stream can tell it
// from a window system's echo, which arrives looking like a real mouse.
Report touch_mouse(Phase phase, int x, int y)
{
    return { Source::TouchMouse, phase, { x, y }, 1, 0 };
}

// A report and the millisecond at which it is handed over. The stream gets its time as an
// argument, so the cases can test waits of a second without waiting.
struct Timed {
    std::uint64_t at;
    Report report;
};

// Feeds the reports to a fresh stream, so no finger or button left down in one case reaches the
// next. A dropped report adds nothing to the list, which is how the cases see that it was dropped.
std::vector<std::string> run(const std::vector<Timed>& reports)
{
    PointerStream stream;
    std::vector<std::string> out;
    for (const Timed& t : reports)
        if (auto e = stream.take(t.report, t.at))
            out.push_back(describe(*e));
    return out;
}

// Each case compares the whole list of events, so a touch taken twice fails just as one that is
// lost, and so does a wrong order.
TEST(PointerStreamTest, EachTouchGivesOnePressAndOneRelease)
{
    struct Case {
        const char* name;
        std::vector<Timed> reports;
        std::vector<std::string> expected;
    };
    // Two cases sit on the limits. The finger's last report is at 1010: a mouse release at 1309,
    // 299 ms later, is dropped, and a press at 1310, 300 ms later, is taken. With the lost
    // release, the second finger's press at 1500 is ignored, the third's at 2500 comes after 1000
    // ms without a report and starts anew, and the first finger's late release at 2700 gives
    // nothing.
    const std::vector<Case> cases = {
        { "SDL's order: each finger report, then the mouse event made from it",
            { { 1000, finger(Phase::Down, 10, 20) }, { 1000, touch_mouse(Phase::Down, 10, 20) },
                { 1010, finger(Phase::Move, 12, 40) }, { 1010, touch_mouse(Phase::Move, 12, 40) },
                { 1020, finger(Phase::Up, 12, 40) }, { 1020, touch_mouse(Phase::Up, 12, 40) } },
            { "press 1 10,20", "motion 12,40", "release 1 12,40" } },
        { "the window system's pointer echo before the finger",
            { { 1000, mouse(Phase::Down, 10, 20) }, { 1001, finger(Phase::Down, 10, 20) },
                { 1010, mouse(Phase::Move, 12, 40) }, { 1011, finger(Phase::Move, 12, 40) },
                { 1020, finger(Phase::Up, 12, 40) }, { 1021, mouse(Phase::Up, 12, 40) } },
            { "press 1 10,20", "motion 12,40", "release 1 12,40" } },
        { "the pointer echo after the finger, also once the finger is up",
            { { 1000, finger(Phase::Down, 10, 20) }, { 1001, mouse(Phase::Down, 10, 20) },
                { 1020, finger(Phase::Up, 10, 20) }, { 1021, mouse(Phase::Up, 10, 20) },
                { 1030, mouse(Phase::Down, 10, 20) }, { 1040, mouse(Phase::Up, 10, 20) } },
            { "press 1 10,20", "release 1 10,20" } },
        { "a late echo is dropped up to QUIET_MS after the finger's last report, a mouse taken from then on",
            { { 1000, finger(Phase::Down, 10, 20) }, { 1010, finger(Phase::Up, 10, 20) },
                { 1250, mouse(Phase::Down, 10, 20) }, { 1309, mouse(Phase::Up, 10, 20) },
                { 1310, mouse(Phase::Down, 70, 80) }, { 1320, mouse(Phase::Up, 70, 80) } },
            { "press 1 10,20", "release 1 10,20", "press 1 70,80", "release 1 70,80" } },
        { "a second finger while the first is down",
            { { 1000, finger(Phase::Down, 10, 20, 1) }, { 1005, finger(Phase::Down, 300, 200, 2) },
                { 1010, finger(Phase::Move, 300, 210, 2) }, { 1015, finger(Phase::Up, 300, 210, 2) },
                { 1020, finger(Phase::Move, 10, 30, 1) }, { 1030, finger(Phase::Up, 10, 30, 1) } },
            { "press 1 10,20", "motion 10,30", "release 1 10,30" } },
        { "releases and motions of fingers that were never pressed",
            { { 1000, finger(Phase::Up, 10, 20, 4) }, { 1001, finger(Phase::Move, 10, 20, 4) },
                { 1002, touch_mouse(Phase::Up, 10, 20) } },
            {} },
        { "a real mouse, far from any touch, works as before",
            { { 1000, finger(Phase::Down, 1, 1) }, { 1010, finger(Phase::Up, 1, 1) },
                { 2000, mouse(Phase::Move, 50, 60) }, { 2001, mouse(Phase::Down, 50, 60, 3) },
                { 2002, mouse(Phase::Up, 50, 60, 1) }, { 2003, mouse(Phase::Up, 50, 60, 3) } },
            { "press 1 1,1", "release 1 1,1", "motion 50,60", "press 3 50,60", "release 3 50,60" } },
        { "a mouse release with no press", { { 1000, mouse(Phase::Up, 5, 5) } }, {} },
        { "a finger whose release was lost: a press after a second of silence starts anew",
            { { 1000, finger(Phase::Down, 10, 20, 1) }, { 1500, finger(Phase::Down, 30, 40, 2) },
                { 2500, finger(Phase::Down, 50, 60, 3) }, { 2600, finger(Phase::Up, 50, 60, 3) },
                { 2700, finger(Phase::Up, 10, 20, 1) } },
            { "press 1 10,20", "press 1 50,60", "release 1 50,60" } },
        { "a mouse whose release was lost",
            { { 1000, mouse(Phase::Down, 1, 2) }, { 1200, mouse(Phase::Down, 3, 4) },
                { 2300, mouse(Phase::Down, 5, 6) }, { 2400, mouse(Phase::Up, 5, 6) } },
            { "press 1 1,2", "press 1 5,6", "release 1 5,6" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.reports), c.expected);
    }
}

// Positions run from 0 to 1 across a window of 480 by 320: 0.5 gives 240 and 0.25 gives 80. A
// plain product would turn 1.0 into 480, one past the last column, so the far edge is held at 479
// and 319. Positions outside the range go to the nearest edge.
TEST(PointerStreamTest, FingerPositionsCoverTheWholeWindow)
{
    // NaN compares false with everything, so it can slip through a clamp made of comparisons, and
    // converting it to an integer is undefined. The expected answer is 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, y;
        Point expected;
    } cases[] = { { 0.0F, 0.0F, { 0, 0 } }, { 0.5F, 0.25F, { 240, 80 } }, { 1.0F, 1.0F, { 479, 319 } },
        { 0.999F, 0.001F, { 479, 0 } }, { -0.3F, 1.7F, { 0, 319 } }, { nan, nan, { 0, 0 } } };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(finger_to_window(c.x, c.y, 480, 320), c.expected);
    }
}

} // namespace
} // namespace orro
