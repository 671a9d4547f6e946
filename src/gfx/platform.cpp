/*
 * Turns SDL's event queue, window and timers into the engine's own input events, frame buffer and
 * clocks. A PlatformGuard starts SDL and SDL_ttf and publishes its state through one global
 * pointer, which the free functions read and which makes them do nothing while no guard runs.
 * Events flow from SDL's queue through translation, and in touch mode through the PointerStream,
 * into a vector for the caller. On the way they bump an exposure counter that the window compares
 * with the one it saved at its last successful present. For each frame, a loop takes the events,
 * fetches the surface, draws and then presents.
 */
#include "gfx/platform.hpp"

#include "base/stop_signals.hpp"
#include "gfx/pointer_stream.hpp"
#include "gfx/text.hpp"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cassert>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>

namespace orro {

// Lives exactly as long as its guard. The event loop writes the exposure counter, the window
// writes its size here and the setters write the rest, so the window and the event code share data
// without knowing each other.
struct PlatformGuard::State {
    std::optional<Point> pointer_override;
    bool arrow_key_repeat = false;
    bool touch = false;
    std::uint64_t window_exposures = 0; // exposures, shows and resizes the system reported
    PointerStream stream;
    Point window_size { 0, 0 }; // of the open window: finger positions are mapped onto it
};

namespace {

// The running guard's state, while one runs: how the functions of this header, which SDL's single event
// queue and window make process-wide, reach their owner.
PlatformGuard::State* g_running = nullptr;

// The keys that may repeat while held; pending_events drops the repeats of the others even when
// arrow repeat is on.
bool is_arrow(Key k)
{
    return k == Key::Up || k == Key::Down || k == Key::Left || k == Key::Right;
}

// Works on the keycode, which follows the keyboard layout, not on the physical scancode. A key
// missing here still reaches the caller as Key::None with its typed text, so letters need no
// entry.
Key translate_key(SDL_Keycode sym)
{
    switch (sym) {
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_RETURN:
        return Key::Enter;
    case SDLK_KP_ENTER:
        return Key::KeypadEnter;
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_DELETE:
        return Key::Delete;
    case SDLK_PAGEUP:
        return Key::PageUp;
    case SDLK_PAGEDOWN:
        return Key::PageDown;
    case SDLK_HOME:
        return Key::Home;
    case SDLK_END:
        return Key::End;
    case SDLK_VOLUMEUP:
        return Key::VolumeUp;
    case SDLK_VOLUMEDOWN:
        return Key::VolumeDown;
    case SDLK_AUDIOPLAY:
        return Key::MediaPlay;
    case SDLK_AUDIONEXT:
        return Key::MediaNext;
    case SDLK_AUDIOPREV:
        return Key::MediaPrevious;
    default:
        return Key::None;
    }
}

// The function-local static is set by the first call, so whoever calls first fixes the zero of the
// tick count. platform_start calls it before anything else for that reason.
std::chrono::steady_clock::time_point start_time()
{
    static const auto start = std::chrono::steady_clock::now();
    return start;
}

// Built on the steady clock, so a change of the system's date never moves it backwards or makes it
// jump.
std::uint64_t real_ticks()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_time())
            .count());
}

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// casts to unsigned char are needed because std::tolower is undefined for negative values.
bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

bool is_invisible_driver(std::string_view name)
{
    // "evdev" is the dummy driver that reads input devices.
    return same_name(name, "offscreen") || same_name(name, "dummy") || same_name(name, "evdev");
}

// The counter only grows while a guard runs, so a reader detects an exposure by inequality with a
// saved value and nobody has to reset a flag.
std::uint64_t window_exposures()
{
    return g_running != nullptr ? g_running->window_exposures : 0;
}

} // namespace

void release_thread_state()
{
    SDL_TLSCleanup();
}

bool display_is_visible()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && !is_invisible_driver(driver);
}

bool is_unrequested_invisible_driver(std::string_view current, std::string_view requested)
{
    if (!is_invisible_driver(current))
        return false;
    // SDL_VIDEODRIVER may name several drivers, tried in turn, separated by commas.
    std::size_t start = 0;
    // Example: with "x11,dummy" and the current driver "dummy", the first pass compares "x11" and
    // moves start to 4. The second finds no comma, so min() turns npos into the size 9, and
    // "dummy" matches. Without a match start would become 10, past the size, which ends the loop.
    while (start <= requested.size()) {
        const std::size_t comma = std::min(requested.find(',', start), requested.size());
        if (same_name(requested.substr(start, comma - start), current))
            return false;
        start = comma + 1;
    }
    return true;
}

namespace {

void platform_start()
{
    (void)start_time();
    // Software frames: under X11 an OpenGL-backed window surface costs far more memory and CPU for nothing.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0)
        throw GfxError(std::string("cannot start the display: ") + SDL_GetError());
    // When no display answers, SDL quietly falls back to a driver that shows nothing: the program would run
    // invisibly. That is a start-up failure unless such a driver was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (driver != nullptr && is_unrequested_invisible_driver(driver, requested != nullptr ? requested : "")) {
        // Copied before SDL_Quit, since the driver's name belongs to SDL. SDL is ended here
        // because a throw from the guard's constructor means its destructor never runs.
        const std::string name = driver;
        SDL_Quit();
        throw GfxError("cannot start the display: no display could be reached (SDL fell back to its '" + name
            + "' driver, which shows nothing; set SDL_VIDEODRIVER=" + name + " to run so on purpose)");
    }
    if (!TTF_WasInit() && TTF_Init() != 0)
        throw GfxError(std::string("cannot start the font library: ") + TTF_GetError());
}

// Undoes the start in reverse: fonts have to be closed while SDL_ttf is still up, and SDL_ttf ends
// before SDL.
void platform_shutdown()
{
    close_fallback_fonts();
    if (TTF_WasInit())
        TTF_Quit();
    SDL_Quit();
}

} // namespace

PlatformGuard::PlatformGuard()
{
    assert(g_running == nullptr && "one platform at a time");
    platform_start();
    // Made and published only after the start succeeded, so a start that throws leaves g_running
    // null.
    state_ = std::make_unique<State>();
    g_running = state_.get();
}

PlatformGuard::~PlatformGuard()
{
    // Cleared first, so that anything called during the shutdown finds no running guard. The state
    // itself is freed after this body, when the member goes.
    g_running = nullptr;
    platform_shutdown();
}

namespace {

using Source = PointerStream::Source;
using Phase = PointerStream::Phase;

// The stream may answer a report with nothing, so a report adds at most one event. The time passed
// is the real one, so setting the manual Clock does not disturb the stream's timing.
void take_touch_report(
    PlatformGuard::State& state, std::vector<InputEvent>& out, const PointerStream::Report& report)
{
    if (auto event = state.stream.take(report, real_ticks()))
        out.push_back(std::move(*event));
}

} // namespace

std::vector<InputEvent> pending_events()
{
    if (g_running == nullptr)
        return {};
    PlatformGuard::State& state = *g_running;
    std::vector<SDL_Event> raw;
    SDL_Event e;
    // The whole queue is drained before anything is translated, because a key press has to look at
    // the event after it to find its text.
    while (SDL_PollEvent(&e))
        raw.push_back(e);

    std::vector<InputEvent> out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const SDL_Event& ev = raw[i];
        switch (ev.type) {
        // SDL can report both a window close and a quit when the last window closes, so one batch
        // may hold more than one Quit.
        case SDL_QUIT:
            out.push_back(InputEvent::quit());
            break;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_CLOSE)
                out.push_back(InputEvent::quit());
            else if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SHOWN
                || ev.window.event == SDL_WINDOWEVENT_RESTORED
                || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                ++state.window_exposures;
            break;
        case SDL_KEYDOWN: {
            // SDL sends what a key typed as a separate event right after the key; pair them.
            std::string typed;
            // The text is taken and skipped before the repeat check below. Were it left in the
            // queue, the text of a dropped repeat would come out as a key press of its own.
            if (i + 1 < raw.size() && raw[i + 1].type == SDL_TEXTINPUT) {
                typed = raw[i + 1].text.text;
                ++i;
            }
            const bool ctrl = (ev.key.keysym.mod & KMOD_CTRL) != 0;
            const Key key
                = ctrl && ev.key.keysym.sym == SDLK_f ? Key::Find : translate_key(ev.key.keysym.sym);
            if (key == Key::Find)
                typed.clear(); // a shortcut types nothing
            // Holding Down with arrow repeat on passes each repeat; holding a letter gives its
            // first press and drops the rest together with their text.
            if (ev.key.repeat && !(state.arrow_key_repeat && is_arrow(key)))
                break;
            InputEvent press = InputEvent::key_press(key, std::move(typed));
            press.shift = (ev.key.keysym.mod & KMOD_SHIFT) != 0;
            out.push_back(std::move(press));
            break;
        }
        case SDL_TEXTINPUT:
            // Text without a key of its own (an input method): a key press the system gives no name.
            out.push_back(InputEvent::key_press(Key::None, ev.text.text));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // In touch mode SDL may report one touch both as a finger and as a mouse made from it.
            // The SDL_TOUCH_MOUSEID mark tells that mouse from a real one, and the stream needs
            // the distinction to count a touch once.
            if (state.touch) {
                take_touch_report(state, out,
                    { ev.button.which == SDL_TOUCH_MOUSEID ? Source::TouchMouse : Source::Mouse,
                        ev.type == SDL_MOUSEBUTTONDOWN ? Phase::Down : Phase::Up,
                        { ev.button.x, ev.button.y }, ev.button.button, 0 });
            } else if (ev.type == SDL_MOUSEBUTTONDOWN) {
                out.push_back(InputEvent::button_press(ev.button.button, ev.button.x, ev.button.y));
            } else {
                out.push_back(InputEvent::button_release(ev.button.button, ev.button.x, ev.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            if (state.touch)
                take_touch_report(state, out,
                    { ev.motion.which == SDL_TOUCH_MOUSEID ? Source::TouchMouse : Source::Mouse, Phase::Move,
                        { ev.motion.x, ev.motion.y }, 0, 0 });
            else
                out.push_back(InputEvent::motion(ev.motion.x, ev.motion.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            if (state.touch) {
                const Phase phase = ev.type == SDL_FINGERDOWN ? Phase::Down
                    : ev.type == SDL_FINGERUP                 ? Phase::Up
                                                              : Phase::Move;
                // SDL gives finger positions as fractions of the window, so they are scaled by the
                // size the open window recorded. The finger's id lets the stream tell several
                // fingers apart.
                take_touch_report(state, out,
                    { Source::Finger, phase,
                        finger_to_window(
                            ev.tfinger.x, ev.tfinger.y, state.window_size.x, state.window_size.y),
                        0, static_cast<std::int64_t>(ev.tfinger.fingerId) });
            }
            break;
        case SDL_MOUSEWHEEL: {
            // Flipped ("natural") scrolling reverses SDL's sign, so it is turned back to keep
            // positive steps meaning away from the user. A purely sideways scroll has y = 0 and
            // gives no event.
            int steps = ev.wheel.y;
            if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                steps = -steps;
            if (steps != 0)
                out.push_back(InputEvent::wheel_steps(steps));
            break;
        }
        default:
            break;
        }
    }
    // A stop signal caught (StopSignals) ends the program as a window close does, in every loop that reads
    // the events.
    if (stop_signal() != 0)
        out.push_back(InputEvent::quit());
    return out;
}

void set_arrow_key_repeat(bool on)
{
    if (g_running != nullptr)
        g_running->arrow_key_repeat = on;
}

void set_touch_input(bool on)
{
    if (g_running == nullptr)
        return;
    // Each call starts a fresh stream, even when the setting does not change, so a touch in
    // progress and the stream's last position are forgotten.
    g_running->touch = on;
    g_running->stream = PointerStream {};
}

bool touch_input()
{
    return g_running != nullptr && g_running->touch;
}

Point pointer_position()
{
    if (g_running == nullptr)
        return {};
    // The override wins over both sources. In touch mode the stream's position is used, so the
    // pointer agrees with the events that pending_events returned.
    if (g_running->pointer_override)
        return *g_running->pointer_override;
    if (g_running->touch)
        return g_running->stream.position();
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    return { x, y };
}

void set_pointer_override(std::optional<Point> pos)
{
    if (g_running != nullptr)
        g_running->pointer_override = pos;
}

struct Window::Impl {
    SDL_Window* window = nullptr;
};

Window::Window(int width, int height, const std::string& caption)
    : impl_(std::make_unique<Impl>())
{
    if (width <= 0 || height <= 0)
        throw GfxError(
            "cannot open a window of " + std::to_string(width) + "x" + std::to_string(height) + " pixels");
    impl_->window = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
        height, SDL_WINDOW_FULLSCREEN);
    if (!impl_->window)
        throw GfxError(std::string("cannot open the window: ") + SDL_GetError());
    width_ = width;
    height_ = height;
    // Recorded for mapping finger positions; the destructor sets it back to zero.
    if (g_running != nullptr)
        g_running->window_size = { width, height };
    // Prepares frame_ now, so that it is valid even before the loop first asks for the surface.
    surface();
}

namespace {

// Whether the frame can be drawn straight into the window's buffer: 32-bit pixels with the alpha byte on top
// (ignored by the display) and the window's size.
bool window_pixels_are_ours(const SDL_Surface* target, int width, int height)
{
    // The two formats differ only in whether the top byte is padding or alpha, so the same packed
    // pixels fit both. A surface that must be locked is refused, because drawing writes to the
    // pixels at any time between calls.
    const Uint32 format = target->format->format;
    return (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) && target->w == width
        && target->h == height && !SDL_MUSTLOCK(target) && target->pixels != nullptr;
}

} // namespace

// Chooses between a view over the window's own pixels and a separate image. drawn_in_place_ is
// non-null exactly in the first case, and present relies on that. frame_ is assigned anew, not
// replaced, so the reference stays good, but whatever was drawn is not carried over when the
// target changes.
DrawSurface& Window::surface()
{
    SDL_Surface* target = SDL_GetWindowSurface(impl_->window);
    if (target && window_pixels_are_ours(target, width_, height_)) {
        // The view is rebuilt only when the buffer's address or row pitch changed; in an ordinary
        // frame this costs only the comparisons.
        if (drawn_in_place_ != target->pixels || !frame_.valid() || frame_.sdl()->pitch != target->pitch) {
            frame_ = DrawSurface::view(target->pixels, width_, height_, target->pitch);
            drawn_in_place_ = target->pixels;
        }
    } else if (drawn_in_place_ || !frame_.valid()) {
        frame_ = DrawSurface(width_, height_);
        drawn_in_place_ = nullptr;
    }
    return frame_;
}

Window::~Window()
{
    if (g_running != nullptr)
        g_running->window_size = { 0, 0 };
    if (impl_->window)
        SDL_DestroyWindow(impl_->window);
}

void Window::set_caption(const std::string& caption)
{
    SDL_SetWindowTitle(impl_->window, caption.c_str());
}

std::string Window::caption() const
{
    return SDL_GetWindowTitle(impl_->window);
}

void Window::present()
{
    // Taken out at once, so a restriction to some areas applies to this call alone, even if it
    // returns early without showing anything.
    const std::optional<std::vector<Rect>> areas = std::exchange(present_areas_, std::nullopt);
    SDL_Surface* target = SDL_GetWindowSurface(impl_->window);
    if (!target)
        return;
    if (drawn_in_place_ && drawn_in_place_ != target->pixels) {
        // The window's buffer was replaced after the frame was drawn into the old one: that frame is gone.
        // Skip it; the next frame is drawn into the new buffer.
        surface();
        return;
    }
    // Only the parts of the frame that changed, when that is all: the window shows the rest already.
    const Rect window { 0, 0, width_, height_ };
    std::vector<SDL_Rect> rects;
    // No areas set means the whole window, while an empty list means nothing is shown. In an
    // 800x600 window an area at x 780 of width 50 is clipped to width 20.
    for (const Rect& area : areas ? *areas : std::vector<Rect> { window }) {
        const Rect shown = area.intersection(window);
        if (!shown.empty())
            rects.push_back({ shown.x, shown.y, shown.w, shown.h });
    }
    if (rects.empty())
        return;
    if (!drawn_in_place_) {
        SDL_Surface* frame = frame_.sdl();
        // With blending off the pixels are copied as they are; blended, translucent ones would mix
        // with the older frame in the window's buffer. Blending is restored afterwards for the
        // frame's other uses.
        SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
        for (const SDL_Rect& rect : rects) {
            // SDL_BlitSurface writes the clipped rectangle back into its destination argument, so
            // it gets a copy and the list stays intact for the update below.
            SDL_Rect to = rect;
            SDL_BlitSurface(frame, &rect, target, &to);
        }
        SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_BLEND);
    }
    // The two records change only on success, so after a failed update shows_last_frame still
    // answers for the last present that worked.
    if (SDL_UpdateWindowSurfaceRects(impl_->window, rects.data(), static_cast<int>(rects.size())) == 0) {
        presented_into_ = target->pixels;
        exposures_seen_ = window_exposures();
    }
}

bool Window::shows_last_frame() const
{
    const SDL_Surface* target = SDL_GetWindowSurface(impl_->window);
    return target != nullptr && presented_into_ == target->pixels && exposures_seen_ == window_exposures();
}

std::uint64_t Clock::ticks() const
{
    return manual_ ? ticks_ : real_ticks();
}

double Clock::wall_time() const
{
    if (manual_)
        return wall_;
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void Clock::set_ticks(std::uint64_t ms)
{
    // The wall time is read before manual_ is set; afterwards wall_time() would return the stale
    // wall_. This freezes the other reading at the moment manual mode begins, and set_wall_time
    // does the same for the ticks.
    if (!manual_)
        wall_ = wall_time();
    manual_ = true;
    ticks_ = ms;
}

void Clock::set_wall_time(double seconds)
{
    if (!manual_)
        ticks_ = real_ticks();
    manual_ = true;
    wall_ = seconds;
}

void Clock::advance(std::uint64_t ms)
{
    if (!manual_) {
        ticks_ = real_ticks();
        wall_ = wall_time();
        manual_ = true;
    }
    // Example: advancing by 1500 adds 1500 to the ticks and 1.5 seconds to the wall time.
    ticks_ += ms;
    wall_ += static_cast<double>(ms) / 1000.0;
}

void Clock::use_real_time()
{
    manual_ = false;
}

Clock& clock()
{
    static Clock c;
    return c;
}

FrameClock::FrameClock()
    : FrameClock(
        real_ticks, [](std::uint64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
}

FrameClock::FrameClock(Now now, Sleep sleep)
    : now_(now)
    , sleep_(sleep)
{
}

// Example: at 60 fps a frame is 1000 / 60 = 16 ms, rounded down. If the last return was at 100,
// the next is due at 116, and a call at 105 sleeps 11 ms. A rate of zero or less, or above 1000,
// gives 0 ms and no wait.
void FrameClock::wait(int fps)
{
    const std::uint64_t frame_ms = fps > 0 ? static_cast<std::uint64_t>(1000 / fps) : 0;
    const std::uint64_t due = last_ + frame_ms;
    std::uint64_t now = now_();
    if (last_ != 0 && now < due) {
        sleep_(due - now);
        now = now_();
        // A sleep can end a hair early on some systems; never return before the frame is due.
        while (now < due) {
            sleep_(1);
            now = now_();
        }
    }
    // Counts from the actual return, not from the due time, so a late frame is not made up for by
    // shorter ones after it.
    last_ = now;
}

} // namespace orro
