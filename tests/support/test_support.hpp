// Helpers for the tests of what draws (gfx and above): the platform started once, fake input, pixel probes
// and region comparisons, the manual clock. The file-level helpers (support/files.hpp) come with them.
#pragma once

#include "gfx/platform.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"
#include "support/files.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace orro::test {

// Starts the platform once for the whole test program (offscreen video, dummy audio).
void ensure_platform();

// Fake input.
inline InputEvent key(Key k, std::string typed = {})
{
    return InputEvent::key_press(k, std::move(typed));
}
inline InputEvent press_at(int x, int y, int button = 1)
{
    return InputEvent::button_press(button, x, y);
}
inline InputEvent release_at(int x, int y, int button = 1)
{
    return InputEvent::button_release(button, x, y);
}
inline InputEvent motion(int x, int y)
{
    return InputEvent::motion(x, y);
}
inline InputEvent wheel(int steps)
{
    return InputEvent::wheel_steps(steps);
}

// One pixel probe: a point and the colour expected there.
struct Probe {
    int x;
    int y;
    Color expected;
};

// Checks every probe; on a failure saves the surface as a PNG under $ORRO_TEST_OUTPUT (or /tmp) and names it.
void expect_pixels(const DrawSurface& s, std::initializer_list<Probe> probes, const std::string& name);

// Whether any pixel inside the rectangle differs from `background` (text and shapes leave marks).
bool has_marks(const DrawSurface& s, Rect area, Color background);

// How many pixels differ between two drawings of one size, inside any of `areas` and outside all of them.
struct Changes {
    int inside = 0;
    int outside = 0;
};
Changes changed_pixels(const DrawSurface& before, const DrawSurface& after, const std::vector<Rect>& areas);

// Checks that every pixel of `area` is the same in both drawings. On a difference it reports the first
// differing pixel and saves both pictures as PNGs under $ORRO_TEST_OUTPUT (or /tmp).
void expect_same_region(
    const DrawSurface& actual, const DrawSurface& expected, Rect area, const std::string& name);

// Every pixel (all differences counted, the first three named) of `area` in `actual` equals the one in
// `expected`; on a failure both are saved as PNGs.
void expect_region(
    const DrawSurface& actual, const DrawSurface& expected, Rect area, const std::string& name);

// A text as the font renders it in a colour, laid on a background colour, and where its top-left corner
// stands in a drawing.
struct PlacedText {
    DrawSurface picture;
    Point at;
};
PlacedText place_text(const Font& font, const std::string& text, Color color, Color background, Point at);

// The ink of `area` in `drawing` (its pixels other than `background`) is the ink that `texts` show there:
// compared as columns and as rows of ink, each a line of '#' and '.', so that a failure shows where the text
// stands; and where a text is at full strength in `color`, the drawing has that colour. For the rules of a
// layout (where a text starts, where it is cut) without a second drawing made by the same rules.
void expect_ink(const DrawSurface& drawing, Rect area, Color background, Color color,
    std::initializer_list<std::reference_wrapper<const PlacedText>> texts, const std::string& what);

// The font the lists of the default configuration draw their rows with, loaded once (the platform is started
// first).
const Font& item_font();

// Sets the clock to manual time for a scope and gives the real clock back afterwards.
class ManualClock {
public:
    ManualClock(std::uint64_t ticks = 0, double wall = 1000.0);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
};

// Places the pointer for a scope.
class ScopedPointer {
public:
    // The pointer belongs to the running platform, which this starts when no test has yet.
    ScopedPointer(int x, int y)
    {
        ensure_platform();
        set_pointer_override(Point { x, y });
    }
    ~ScopedPointer() { set_pointer_override(std::nullopt); }
    ScopedPointer(const ScopedPointer&) = delete;
    ScopedPointer& operator=(const ScopedPointer&) = delete;
};

// The events as short words: "press 1 10,20", "motion 5,6", "release 1 5,6".
std::string describe(const InputEvent& e);

} // namespace orro::test
