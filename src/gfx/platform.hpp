// gfx/: the drawing and input layer, with audio/ the only folders that include SDL and its satellites; the
// only one with fontconfig, libjpeg-turbo and libpng: the surface (surface.hpp), drawing (drawing.hpp),
// picture loading and decoding (picture_load.hpp, picture_decode.hpp), fonts and text (text.hpp), the window,
// input and clock (this header) and the touch stream (pointer_stream.hpp). Of ours it includes only base/.
//
// The platform behind the screens: start and shut down, the full-screen window, input events, the pointer,
// and the clock. Screens and widgets see only these types, never SDL's.
#pragma once

#include "base/geometry.hpp"
#include "gfx/surface.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orro {

enum class Key {
    None, // a key the system gives no name (its typed text may still matter)
    Escape,
    Enter, // the main Enter (Return) key
    KeypadEnter,
    Space,
    Left,
    Right,
    Up,
    Down,
    Backspace,
    Delete,
    PageUp,
    PageDown,
    Home,
    End,
    // The media keys of a keyboard or remote (XF86AudioRaiseVolume, XF86AudioPlay, ...).
    VolumeUp,
    VolumeDown,
    MediaPlay,
    MediaNext,
    MediaPrevious,
    Find, // Ctrl+F
};

// One input event. A key press carries the text that the key typed (maybe empty). Wheel steps are positive
// away from the user. A wheel notch is a wheel event, never a button press. A default-made event is `None`,
// which nothing acts on.
struct InputEvent {
    enum class Kind { None, Quit, KeyPress, ButtonPress, ButtonRelease, Motion, Wheel };

    Kind kind = Kind::None;
    Key key = Key::None;
    std::string text;
    int button = 0; // 1 is the left button
    Point pos;
    int wheel = 0;
    bool shift = false; // a key pressed with Shift held

    static InputEvent quit() { return { Kind::Quit, Key::None, {}, 0, {}, 0 }; }
    static InputEvent key_press(Key k, std::string typed = {})
    {
        return { Kind::KeyPress, k, std::move(typed), 0, {}, 0 };
    }
    static InputEvent button_press(int b, int x, int y)
    {
        return { Kind::ButtonPress, Key::None, {}, b, { x, y }, 0 };
    }
    static InputEvent button_release(int b, int x, int y)
    {
        return { Kind::ButtonRelease, Key::None, {}, b, { x, y }, 0 };
    }
    static InputEvent motion(int x, int y) { return { Kind::Motion, Key::None, {}, 0, { x, y }, 0 }; }
    static InputEvent wheel_steps(int steps) { return { Kind::Wheel, Key::None, {}, 0, {}, steps }; }

    bool is_key(Key k) const { return kind == Kind::KeyPress && key == k; }
    bool is_press(int b) const { return kind == Kind::ButtonPress && button == b; }
};

// Whether the video driver SDL chose (`current`) shows nothing and is not among the `requested` ones (the
// value of SDL_VIDEODRIVER, a comma-separated list, empty when unset).
bool is_unrequested_invisible_driver(std::string_view current, std::string_view requested);
// Whether the video driver in use shows the window to someone (false for offscreen, dummy and evdev).
bool display_is_visible();
// At the end of a thread that the platform did not start (work on a thread of its own): frees what the
// platform keeps for the thread, such as its last error text, which it would otherwise keep for ever.
void release_thread_state();

// The platform for as long as the guard lives. Made, it starts SDL's video, timer and events and the font
// library, raising GfxError with SDL's text, and also when SDL, reaching no display, fell back to a driver
// that shows nothing (offscreen, dummy) that SDL_VIDEODRIVER did not name. Gone, it closes the fonts'
// library and SDL, on every way out of its scope. A program's SDL users that outlive a frame (the window,
// the playback engine) are made after it, so that they go before SDL ends; the engine is shut down by its
// owner.
//
// It owns the platform's state: the input asked for (arrow key repeat, touch and its pointer stream, a
// pointer placed by a test) and what the window reported (its size, its exposures). The functions below act
// on the running guard's; one guard runs at a time, and without one they change nothing.
class PlatformGuard {
public:
    PlatformGuard();
    ~PlatformGuard();
    PlatformGuard(const PlatformGuard&) = delete;
    PlatformGuard& operator=(const PlatformGuard&) = delete;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// All queued input events, in arrival order. A key press is paired with the text it typed. A key held down
// gives one press; with arrow key repeat on, a held arrow key (Up, Down, Left, Right) also gives a press at
// each of the system's repeats. Every other key never repeats. Once a stop signal is caught (StopSignals),
// every call ends with a Quit.
std::vector<InputEvent> pending_events();
// Arrow key repeat, off until set.
void set_arrow_key_repeat(bool on);
// Touch input, off until set. On: the pointer events come from one stream that takes each touch once
// (PointerStream): a finger's press, motions and release, with its position in window pixels, stand for the
// touch, and the mouse events made from it are dropped; a real mouse still works. Off: finger events are
// ignored and mouse events pass as they come.
void set_touch_input(bool on);
bool touch_input();

// The pointer's current position on the window. Tests may place the pointer themselves.
Point pointer_position();
void set_pointer_override(std::optional<Point> pos);

// The full-screen window. Drawing goes to `surface()`; `present()` shows the frame.
//
// When the window's own pixel buffer has our layout (32-bit, the window's size) the frame is drawn straight
// into it, so presenting copies nothing; otherwise the frame is an off-screen image converted at `present()`.
// `surface()` checks which each time it is called (the window's buffer may be replaced after a window event),
// so a loop calls it once a frame, after taking the events and before drawing; the object it returns stays
// the same for the window's life.
class Window {
public:
    // Raises GfxError with SDL's text when the window cannot open.
    Window(int width, int height, const std::string& caption);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    DrawSurface& surface();
    void set_caption(const std::string& caption);
    std::string caption() const;
    void present();
    // The next present shows only `areas` of the frame (clipped to the window; none at all when they are
    // all empty): the rest of the window keeps what it shows, which must be the frame presented last.
    void present_only(std::vector<Rect> areas) { present_areas_ = std::move(areas); }
    // Whether the window shows the frame presented last: false before the first one, once the window's
    // buffer has been replaced, and after the system reported the window exposed, shown or resized (its
    // pixels may then be gone).
    bool shows_last_frame() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    DrawSurface frame_;
    int width_ = 0, height_ = 0;
    void* drawn_in_place_ = nullptr; // the window's pixels that frame_ stands over, if any
    void* presented_into_ = nullptr; // the window's pixels that the last frame was presented into
    std::uint64_t exposures_seen_ = 0; // the window exposures reported by the last present
    std::optional<std::vector<Rect>> present_areas_; // the next present's areas; none: the whole window
};

// Milliseconds since the platform started, and the wall clock in seconds. Tests set both by hand.
class Clock {
public:
    std::uint64_t ticks() const;
    double wall_time() const;

    // Manual mode: the clock answers the values set here until `use_real_time()`.
    void set_ticks(std::uint64_t ms);
    void set_wall_time(double seconds);
    void advance(std::uint64_t ms); // moves both by the same amount
    void use_real_time();
    bool manual() const { return manual_; }

private:
    bool manual_ = false;
    std::uint64_t ticks_ = 0;
    double wall_ = 0.0;
};

// The one clock of the process.
Clock& clock();

// Caps the frame rate: `wait(fps)` returns at least 1000 / fps milliseconds after its last return, sleeping.
// The first call returns at once. It keeps real time (milliseconds since the platform started), or the time
// and sleep that a test gives it.
class FrameClock {
public:
    using Now = std::uint64_t (*)();
    using Sleep = void (*)(std::uint64_t ms);

    FrameClock();
    FrameClock(Now now, Sleep sleep);
    void wait(int fps);

private:
    Now now_;
    Sleep sleep_;
    std::uint64_t last_ = 0;
};

} // namespace orro
