#include "support/test_support.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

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

TempDir::TempDir()
{
    const char* base = std::getenv("ORRO_TEST_OUTPUT");
    const std::filesystem::path root
        = base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(root);
    std::string tmpl = (root / "orro-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot make a temporary folder in " + root.string());
    path_ = tmpl;
}

TempDir::~TempDir()
{
    // A test may have taken permissions away to make something unreadable: give them back to clean up.
    std::error_code ec;
    std::filesystem::permissions(
        path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value)
    : name_(std::move(name))
{
    if (const char* v = std::getenv(name_.c_str()))
        old_ = v;
    if (value)
        setenv(name_.c_str(), value->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv()
{
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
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

void write_file(const std::filesystem::path& path, const std::string& content)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << content;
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
