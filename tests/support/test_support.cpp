#include "support/test_support.hpp"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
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
    static std::atomic<int> counter { 0 };
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path()
        / ("orro-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-"
            + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir()
{
    std::error_code ec;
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

} // namespace orro::test
