/*
 * Starts the platform for drawing tests and compares drawings by single pixels, by regions or by
 * the outline of their ink. The checks report through GoogleTest's non-fatal failures, so a test
 * goes on after one fails. Those that compare pixels directly also save pictures, while the ink
 * check prints its profiles as text instead. The platform and the list font live in statics shared
 * by the whole program, and the manual clock changes the one clock that clock() returns.
 */
#include "support/test_support.hpp"

#include "gfx/drawing.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace orro::test {

void ensure_platform()
{
    static bool started = false;
    if (started)
        return;
    // The drivers must be named before the guard is constructed; the last argument 0 keeps a value
    // the environment already has.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Never ended: what tests keep in statics (fonts, surfaces) goes with the process.
    static const PlatformGuard* const platform = new PlatformGuard;
    (void)platform;
    started = true;
}

void expect_pixels(const DrawSurface& s, std::initializer_list<Probe> probes, const std::string& name)
{
    // Failures are only noted inside the loop, so every probe is checked and the picture is saved
    // once at the end.
    bool failed = false;
    for (const Probe& p : probes) {
        SCOPED_TRACE(::testing::Message() << name << " at (" << p.x << ", " << p.y << ")");
        const Color got = s.get_pixel(p.x, p.y);
        EXPECT_EQ(got, p.expected);
        failed = failed || got != p.expected;
    }
    if (failed) {
        const char* dir = std::getenv("ORRO_TEST_OUTPUT");
        std::filesystem::path out = dir ? dir : "/tmp";
        std::filesystem::create_directories(out);
        out /= name + ".png";
        s.save_png(out.string());
        ADD_FAILURE() << "picture saved to " << out;
    }
}

bool has_marks(const DrawSurface& s, Rect area, Color background)
{
    // Clipping keeps the reads on the surface; an area wholly outside it has no marks.
    const Rect r = area.intersection(s.bounds());
    for (int y = r.y; y < r.bottom(); ++y)
        for (int x = r.x; x < r.right(); ++x)
            if (s.get_pixel(x, y) != background)
                return true;
    return false;
}

// The size of `after` sets the loop, so `before` must be as large. A pixel lying in two
// overlapping areas still counts once as inside.
Changes changed_pixels(const DrawSurface& before, const DrawSurface& after, const std::vector<Rect>& areas)
{
    Changes changes;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            if (before.get_pixel(x, y) == after.get_pixel(x, y))
                continue;
            const bool inside
                = std::any_of(areas.begin(), areas.end(), [&](const Rect& r) { return r.contains(x, y); });
            ++(inside ? changes.inside : changes.outside);
        }
    return changes;
}

void expect_same_region(
    const DrawSurface& actual, const DrawSurface& expected, Rect area, const std::string& name)
{
    // The area is cut to what both drawings cover, so parts beyond either one are not compared.
    const Rect r = area.intersection(actual.bounds()).intersection(expected.bounds());
    for (int y = r.y; y < r.bottom(); ++y)
        for (int x = r.x; x < r.right(); ++x) {
            const Color got = actual.get_pixel(x, y);
            const Color want = expected.get_pixel(x, y);
            if (got == want)
                continue;
            const char* dir = std::getenv("ORRO_TEST_OUTPUT");
            std::filesystem::path out = dir ? dir : "/tmp";
            std::filesystem::create_directories(out);
            actual.save_png((out / (name + ".png")).string());
            expected.save_png((out / (name + "-expected.png")).string());
            ADD_FAILURE() << name << ": first difference at (" << x << ", " << y << "): " << got
                          << " instead of " << want << " within " << area << "; pictures saved to " << out;
            // Stopping here keeps it to one message and one pair of pictures, for the topmost
            // differing row and its leftmost differing pixel.
            return;
        }
}

// Unlike expect_same_region, this takes the area as given, without clipping. The counter rises
// only on a difference, because it stands behind the &&: five wrong pixels give three messages of
// their own and one summary that says 5.
void expect_region(const DrawSurface& actual, const DrawSurface& expected, Rect area, const std::string& name)
{
    int wrong = 0;
    for (int y = area.y; y < area.bottom(); ++y)
        for (int x = area.x; x < area.right(); ++x)
            if (actual.get_pixel(x, y) != expected.get_pixel(x, y) && ++wrong <= 3)
                ADD_FAILURE() << name << " at (" << x << ", " << y << "): " << actual.get_pixel(x, y)
                              << " instead of " << expected.get_pixel(x, y);
    if (wrong == 0)
        return;
    const char* env = std::getenv("ORRO_TEST_OUTPUT");
    std::filesystem::path out = env ? env : "/tmp";
    std::filesystem::create_directories(out);
    actual.save_png((out / (name + ".png")).string());
    expected.save_png((out / (name + "-expected.png")).string());
    ADD_FAILURE() << name << ": " << wrong << " pixels differ in " << area << "; pictures saved to " << out;
}

// Laying the text on the background lets expect_ink tell ink from ground in this picture by the
// same test it uses on the drawing.
PlacedText place_text(const Font& font, const std::string& text, Color color, Color background, Point at)
{
    const DrawSurface rendered = font.render(text, color);
    PlacedText placed { DrawSurface(rendered.width(), rendered.height()), at };
    fill(placed.picture, background);
    blit(placed.picture, rendered, { 0, 0 });
    return placed;
}

namespace {

// The ink of `area` across (columns) or down (rows), `inked(x, y)` telling whether a pixel holds ink.
template <class Inked> std::string ink_profile(Rect area, bool columns, const Inked& inked)
{
    // The outer loop runs along the profile and the inner one across it, ending at the first ink.
    // In an area 3 wide and 2 high with ink only in its middle column, the columns read ".#.";
    // with that ink only in the lower row, the rows read ".#".
    std::string out;
    const int n = columns ? area.w : area.h, m = columns ? area.h : area.w;
    for (int i = 0; i < n; ++i) {
        bool any = false;
        for (int j = 0; j < m && !any; ++j)
            any = columns ? inked(area.x + i, area.y + j) : inked(area.x + j, area.y + i);
        out += any ? '#' : '.';
    }
    return out;
}

} // namespace

void expect_ink(const DrawSurface& drawing, Rect area, Color background, Color color,
    std::initializer_list<std::reference_wrapper<const PlacedText>> texts, const std::string& what)
{
    SCOPED_TRACE(what);
    const auto in_drawing = [&](int x, int y) { return drawing.get_pixel(x, y) != background; };
    // The colour of text `t` at a point of the drawing, if the point is on its picture.
    const auto text_pixel = [&](const PlacedText& t, int x, int y) -> std::optional<Color> {
        // Drawing coordinates become picture coordinates: for a text placed at 10,20 the point
        // 12,23 is its pixel 2,3. Points off the picture give no colour, which later equals
        // neither ink nor `color`.
        const int tx = x - t.at.x, ty = y - t.at.y;
        if (tx < 0 || ty < 0 || tx >= t.picture.width() || ty >= t.picture.height())
            return std::nullopt;
        return t.picture.get_pixel(tx, ty);
    };
    // The texts count together, so one profile covers them all, and ink in the drawing that
    // belongs to none of them shows up as a difference.
    const auto in_texts = [&](int x, int y) {
        for (const PlacedText& t : texts)
            if (const auto c = text_pixel(t, x, y); c && *c != background)
                return true;
        return false;
    };
    EXPECT_EQ(ink_profile(area, true, in_drawing), ink_profile(area, true, in_texts))
        << "columns of " << area;
    EXPECT_EQ(ink_profile(area, false, in_drawing), ink_profile(area, false, in_texts)) << "rows of " << area;
    // Profiles ignore colour, so each text is also probed at its first pixel of full strength
    // inside the area. A text with no such pixel there, for instance one cut off entirely, is not
    // probed.
    for (const PlacedText& t : texts) {
        bool probed = false;
        for (int y = area.y; y < area.bottom() && !probed; ++y)
            for (int x = area.x; x < area.right() && !probed; ++x)
                if (text_pixel(t, x, y) == color) {
                    EXPECT_EQ(drawing.get_pixel(x, y), color) << "at (" << x << ", " << y << ")";
                    probed = true;
                }
    }
}

const Font& item_font()
{
    // Runs ahead of the static below, since loading the font needs the platform.
    ensure_platform();
    static const Font font = Font::from_file("assets/fonts/Inter/Inter_24pt-Regular.ttf", 22);
    return font;
}

ManualClock::ManualClock(std::uint64_t ticks, double wall)
{
    clock().set_ticks(ticks);
    clock().set_wall_time(wall);
}

ManualClock::~ManualClock()
{
    // This returns to real time, not to an earlier manual setting, so the end of an inner
    // ManualClock also ends manual time for an outer one.
    clock().use_real_time();
}

std::string describe(const InputEvent& e)
{
    const std::string at = std::to_string(e.pos.x) + "," + std::to_string(e.pos.y);
    switch (e.kind) {
    case InputEvent::Kind::ButtonPress:
        return "press " + std::to_string(e.button) + " " + at;
    case InputEvent::Kind::ButtonRelease:
        return "release " + std::to_string(e.button) + " " + at;
    case InputEvent::Kind::Motion:
        return "motion " + at;
    // Any other kind of event reads the same, without its position.
    default:
        return "other";
    }
}

} // namespace orro::test
