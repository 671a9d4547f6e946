#include "support/test_support.hpp"

#include <cstdlib>
#include <filesystem>

namespace orro::test {

void ensure_platform()
{
    static bool started = false;
    if (started)
        return;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    platform_start();
    started = true;
}

void expect_pixels(const DrawSurface& s, std::initializer_list<Probe> probes, const std::string& name)
{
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
    const Rect r = area.intersection(s.bounds());
    for (int y = r.y; y < r.bottom(); ++y)
        for (int x = r.x; x < r.right(); ++x)
            if (s.get_pixel(x, y) != background)
                return true;
    return false;
}

void expect_same_region(
    const DrawSurface& actual, const DrawSurface& expected, Rect area, const std::string& name)
{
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
            return;
        }
}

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

const Font& item_font()
{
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
    default:
        return "other";
    }
}

} // namespace orro::test
