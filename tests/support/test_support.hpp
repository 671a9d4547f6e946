// Shared helpers for the unit tests: the SDL guard, fake input, pixel probes, temporary folders.
#pragma once

#include "gfx/platform.hpp"
#include "gfx/surface.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <string>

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

// A fresh empty folder under the test output folder (or the system's temporary folder), removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets (or unsets, with nullopt) an environment variable for a scope and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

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
    ScopedPointer(int x, int y) { set_pointer_override(Point { x, y }); }
    ~ScopedPointer() { set_pointer_override(std::nullopt); }
    ScopedPointer(const ScopedPointer&) = delete;
    ScopedPointer& operator=(const ScopedPointer&) = delete;
};

// Writes text to a file (creating or replacing it).
void write_file(const std::filesystem::path& path, const std::string& content);

// The events as short words: "press 1 10,20", "motion 5,6", "release 1 5,6".
std::string describe(const InputEvent& e);

} // namespace orro::test
