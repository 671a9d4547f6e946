// The platform layer (gfx/platform.hpp): the window and its frames, SDL's events as InputEvents (keys,
// pointer, touch), the clock, the pointer override and the refusal of a display that shows nothing.
#include "base/stop_signals.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"
#include "support/test_support.hpp"

#include <SDL.h>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orro {
namespace {

using test::describe;

// RED and BLUE are each other with the red and blue channels swapped, so a mix-up of channel order
// in the window's buffer would show as the other colour.
constexpr Color RED { 255, 0, 0, 255 };
constexpr Color BLUE { 0, 0, 255, 255 };
constexpr Color WHITE { 255, 255, 255, 255 };

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensure_platform(); }

    // Tries SDL's window ids from 1 to 63 in turn and compares captions, so a test needs a caption
    // no other open window has. A window with a higher id is not found and gives null, which
    // callers must check before using the result.
    static SDL_Window* find_window(const char* caption)
    {
        for (Uint32 id = 1; id < 64; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::string(SDL_GetWindowTitle(w)) == caption)
                return w;
        return nullptr;
    }
    // Reads from the surface SDL shows, not from the frame object, so a test sees what really
    // reached the window. The caller keeps x and y inside that surface; nothing here checks them.
    static Color shown_pixel(SDL_Window* w, int x, int y)
    {
        SDL_Surface* s = SDL_GetWindowSurface(w);
        // Rows are stepped by the pitch in bytes, since a row may be padded beyond width times
        // pixel size.
        const auto* row
            = static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        Uint32 px = 0;
        // Four bytes are copied whatever the format's pixel size, so this relies on a 32-bit
        // window format. memcpy avoids reading the buffer through a pointer of another type.
        std::memcpy(&px, row + static_cast<std::ptrdiff_t>(x) * s->format->BytesPerPixel, sizeof px);
        // SDL_GetRGB fills three channels only; alpha stays at 255 so that the result can equal
        // the opaque constants above.
        Color c { 0, 0, 0, 255 };
        SDL_GetRGB(px, s->format, &c.r, &c.g, &c.b);
        return c;
    }
};

TEST_F(WindowTest, EachFrameIsDrawnIntoTheWindowsOwnPixelsAndShown)
{
    Window window(64, 48, "Window test");
    SDL_Window* sdl = find_window("Window test");
    ASSERT_NE(sdl, nullptr);
    DrawSurface& frame = window.surface();
    EXPECT_EQ(&frame, &window.surface()) << "the frame object stays the same";
    ASSERT_EQ(frame.size(), (Point { 64, 48 }));
    // The window's buffer has our layout here, so drawing goes straight into it: presenting copies nothing.
    EXPECT_EQ(frame.sdl()->pixels, SDL_GetWindowSurface(sdl)->pixels);
    // The second colour shows that a later frame replaces the one already presented, and that
    // surface() can be drawn on again after present().
    for (const Color c : { RED, BLUE }) {
        fill(window.surface(), c);
        draw_rect(window.surface(), WHITE, { 10, 10, 4, 4 });
        window.present();
        EXPECT_EQ(shown_pixel(sdl, 0, 0), c);
        // (63, 47) is the last pixel of a 64 x 48 frame, so the two corners together catch a fill
        // that stops short.
        EXPECT_EQ(shown_pixel(sdl, 63, 47), c);
        EXPECT_EQ(shown_pixel(sdl, 11, 11), WHITE);
    }
}

TEST_F(WindowTest, AWindowBufferOfAnotherSizeGetsAnOffScreenFrameCopiedAtPresent)
{
    Window window(64, 48, "Window test resized");
    SDL_Window* sdl = find_window("Window test resized");
    ASSERT_NE(sdl, nullptr);
    DrawSurface& frame = window.surface();
    // The window's buffer is replaced by one of another size (as after a mode change): the frame moves to
    // an off-screen image of the configured size, drawn as before and copied into the buffer at present.
    ASSERT_EQ(SDL_SetWindowFullscreen(sdl, 0), 0) << SDL_GetError();
    // The window left fullscreen just before, because SDL sizes a fullscreen window by its display
    // mode and not by this call.
    SDL_SetWindowSize(sdl, 80, 60);
    SDL_PumpEvents();
    // The frame object keeps its address although its pixels move, so a reference taken before the
    // resize stays good. A pixel pointer taken then would not.
    ASSERT_EQ(&window.surface(), &frame);
    ASSERT_EQ(SDL_GetWindowSurface(sdl)->w, 80);
    EXPECT_NE(frame.sdl()->pixels, SDL_GetWindowSurface(sdl)->pixels);
    EXPECT_EQ(frame.size(), (Point { 64, 48 }));
    // Blanks the window's buffer directly, so that red found there later can only have come from
    // present(), and black outside the frame is known to be untouched.
    SDL_FillRect(SDL_GetWindowSurface(sdl), nullptr, 0);
    fill(window.surface(), RED);
    window.present();
    EXPECT_EQ(shown_pixel(sdl, 0, 0), RED);
    EXPECT_EQ(shown_pixel(sdl, 63, 47), RED);
    // (70, 55) lies inside the 80 x 60 buffer but outside the 64 x 48 frame: the copy is neither
    // stretched nor spread past the frame's edges.
    EXPECT_EQ(shown_pixel(sdl, 70, 55), (Color { 0, 0, 0, 255 }));
}

class EventTest : public ::testing::Test {
protected:
    // SDL's event queue is shared by the whole process, so whatever earlier tests left in it is
    // drained first; otherwise the exact counts below would be off.
    void SetUp() override
    {
        test::ensure_platform();
        (void)pending_events();
    }
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // value on error. A failed ASSERT here leaves only this helper, and the test goes on.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static SDL_Event key_down(SDL_Keycode sym, Uint8 repeat = 0)
    {
        SDL_Event e {};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        return e;
    }
    static SDL_Event text(const char* t)
    {
        SDL_Event e {};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, t, sizeof(e.text.text));
        return e;
    }
};

TEST_F(EventTest, KeyPressCarriesTheTextItTyped)
{
    push(text("é")); // from an input method, with no key of its own
    push(key_down(SDLK_a));
    push(text("a"));
    push(key_down(SDLK_RETURN));
    push(key_down(SDLK_KP_ENTER));
    push(key_down(SDLK_ESCAPE));
    push(key_down(SDLK_DOWN, 1)); // auto-repeat is not a new press
    const auto events = pending_events();
    // Seven events go in and five come out: the key-down of A and its text "a" merge into one
    // press, and the repeated Down is dropped.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_TRUE(
        events[0].kind == InputEvent::Kind::KeyPress && events[0].key == Key::None && events[0].text == "é");
    EXPECT_TRUE(
        events[1].kind == InputEvent::Kind::KeyPress && events[1].key == Key::None && events[1].text == "a");
    EXPECT_TRUE(events[2].is_key(Key::Enter) && events[2].text.empty());
    EXPECT_TRUE(events[3].is_key(Key::KeypadEnter));
    EXPECT_TRUE(events[4].is_key(Key::Escape));
}

TEST_F(EventTest, ACaughtStopSignalEndsWithAQuitAfterTheEventsBeforeIt)
{
    // The guard must exist before the signal is raised, since SIGTERM's default action would end
    // the test process.
    StopSignals guard;
    push(key_down(SDLK_DOWN));
    EXPECT_EQ(pending_events().size(), 1u) << "no signal, no quit";
    push(key_down(SDLK_DOWN));
    ASSERT_EQ(std::raise(SIGTERM), 0);
    // The first call still has the Down press to deliver before the quit. Nothing is pushed before
    // the second, so its quit shows that the signal is remembered and not used up by one call.
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        const auto events = pending_events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().kind, InputEvent::Kind::Quit) << "and in every loop after";
    }
}

TEST_F(EventTest, CtrlFIsTheFindKeyAndTypesNothing)
{
    SDL_Event ctrl_f = key_down(SDLK_f);
    ctrl_f.key.keysym.mod = KMOD_LCTRL;
    push(ctrl_f);
    push(text("f")); // should a system send one, it is not typed
    push(key_down(SDLK_f));
    push(text("f"));
    const auto events = pending_events();
    // Four events make two presses: the first "f" is swallowed by Ctrl+F, and the swallowing must
    // not carry over to the plain F after it.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].is_key(Key::Find) && events[0].text.empty());
    EXPECT_TRUE(events[1].key == Key::None && events[1].text == "f");
}

TEST_F(EventTest, OnlyArrowKeysRepeatAndOnlyWhenAsked)
{
    // The repeat setting outlives the test, so a destructor resets it; that also runs when an
    // ASSERT returns early.
    struct Restore {
        ~Restore() { set_arrow_key_repeat(false); }
    } restore;
    const SDL_Keycode held[] = { SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_RETURN, SDLK_KP_ENTER,
        SDLK_SPACE, SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_a };
    for (const bool on : { false, true }) {
        SCOPED_TRACE(on ? "repeat on" : "repeat off");
        set_arrow_key_repeat(on);
        for (const SDL_Keycode sym : held) {
            push(key_down(sym));
            push(key_down(sym, 1));
            push(key_down(sym, 1));
        }
        std::vector<Key> keys;
        for (const InputEvent& e : pending_events()) {
            ASSERT_EQ(e.kind, InputEvent::Kind::KeyPress);
            keys.push_back(e.key);
        }
        // Each key was pushed once as a press and twice as a repeat. With repeat off that makes 4
        // + 6 = 10 keys, with it on 4 x 3 + 6 = 18. The order follows `held`, and SDLK_a comes out
        // as Key::None because it names no special key.
        std::vector<Key> expected;
        for (const Key k : { Key::Up, Key::Down, Key::Left, Key::Right })
            expected.insert(expected.end(), on ? 3 : 1, k);
        expected.insert(expected.end(),
            { Key::Enter, Key::KeypadEnter, Key::Space, Key::Escape, Key::Backspace, Key::None });
        EXPECT_EQ(keys, expected);
    }
}

TEST_F(EventTest, PointerEventsAndWheel)
{
    SDL_Event down {};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = 3;
    down.button.x = 12;
    down.button.y = 34;
    push(down);
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    push(up);
    SDL_Event move {};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 7;
    move.motion.y = 8;
    push(move);
    SDL_Event wheel {};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    push(wheel);
    SDL_Event flipped = wheel;
    // A flipped wheel reports its values with the sign reversed, so the same y of -1 must come out
    // as 1.
    flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    push(flipped);
    SDL_Event quit {};
    quit.type = SDL_QUIT;
    push(quit);

    const auto events = pending_events();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_TRUE(events[0].is_press(3));
    EXPECT_EQ(events[0].pos, (Point { 12, 34 }));
    EXPECT_EQ(events[1].kind, InputEvent::Kind::ButtonRelease);
    EXPECT_EQ(events[2].kind, InputEvent::Kind::Motion);
    EXPECT_EQ(events[2].pos, (Point { 7, 8 }));
    // A wheel notch is a wheel event, never a button press.
    EXPECT_EQ(events[3].kind, InputEvent::Kind::Wheel);
    EXPECT_EQ(events[3].wheel, -1);
    EXPECT_EQ(events[4].wheel, 1);
    EXPECT_EQ(events[5].kind, InputEvent::Kind::Quit);
}

TEST(ClockTest, ManualClockAnswersWhatWasSet)
{
    {
        test::ManualClock manual(50, 100.0);
        EXPECT_EQ(clock().ticks(), 50u);
        EXPECT_DOUBLE_EQ(clock().wall_time(), 100.0);
        // The step is in milliseconds and moves both clocks: ticks go from 50 to 151, and wall
        // time, in seconds, from 100.0 to 100.101.
        clock().advance(101);
        EXPECT_EQ(clock().ticks(), 151u);
        EXPECT_DOUBLE_EQ(clock().wall_time(), 100.101);
    }
    EXPECT_FALSE(clock().manual());
    // With the manual clock out of scope the real one answers again; a billion seconds after the
    // Unix epoch fell in 2001, so any correctly set clock is past it.
    EXPECT_GT(clock().wall_time(), 1.0e9);
}

TEST(PointerTest, OverrideWins)
{
    test::ScopedPointer at(17, 23);
    EXPECT_EQ(pointer_position(), (Point { 17, 23 }));
}

class TouchEventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensure_platform();
        (void)pending_events();
    }
    // Touch mode would otherwise stay on for later tests, and events a failed test left unread
    // would reach them.
    void TearDown() override
    {
        set_touch_input(false);
        (void)pending_events();
    }
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // SDL gives finger positions as fractions of the window, from 0 to 1, and not in pixels.
    static SDL_Event finger_event(Uint32 type, float x, float y, SDL_FingerID id = 7)
    {
        SDL_Event e {};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    // SDL_Event is a union, so the fields filled in must belong to the member that `type` selects.
    // `which` tells a real mouse from SDL_TOUCH_MOUSEID, the mark of a mouse event made from a
    // touch.
    static SDL_Event mouse_event(Uint32 type, int x, int y, Uint32 which)
    {
        SDL_Event e {};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }
    // A tap and a short drag as SDL reports a touch: each finger event followed by the mouse event made
    // from it.
    static void push_touch()
    {
        // The pairs agree only in a 480 x 320 window: 0.5 x 480 = 240 and 0.25 x 320 = 80, then
        // 0.5 x 320 = 160 after the move. Tests using this must open a window of that size.
        push(finger_event(SDL_FINGERDOWN, 0.5F, 0.25F));
        push(mouse_event(SDL_MOUSEBUTTONDOWN, 240, 80, SDL_TOUCH_MOUSEID));
        push(finger_event(SDL_FINGERMOTION, 0.5F, 0.5F));
        push(mouse_event(SDL_MOUSEMOTION, 240, 160, SDL_TOUCH_MOUSEID));
        push(finger_event(SDL_FINGERDOWN, 0.1F, 0.1F, 8)); // a second finger
        push(finger_event(SDL_FINGERUP, 0.1F, 0.1F, 8));
        push(finger_event(SDL_FINGERUP, 0.5F, 0.5F));
        push(mouse_event(SDL_MOUSEBUTTONUP, 240, 160, SDL_TOUCH_MOUSEID));
    }
    // Empties the queue as it reads, so a second call reports only what was pushed since the
    // first.
    static std::vector<std::string> taken()
    {
        std::vector<std::string> out;
        for (const InputEvent& e : pending_events())
            out.push_back(describe(e));
        return out;
    }
};

TEST_F(TouchEventTest, TouchModeTakesEachTouchOnceOnWindowPixels)
{
    Window window(480, 320, "Touch test");
    set_touch_input(true);
    push_touch();
    // Eight events give three: each finger event and its mouse twin count once, and the second
    // finger, at about (48, 32), adds nothing.
    EXPECT_EQ(
        taken(), (std::vector<std::string> { "press 1 240,80", "motion 240,160", "release 1 240,160" }));
    EXPECT_EQ(pointer_position(), (Point { 240, 160 }));
}

TEST_F(TouchEventTest, WithoutTouchModeFingersAreIgnoredAndMouseEventsPass)
{
    Window window(480, 320, "Touch test off");
    push_touch();
    EXPECT_EQ(
        taken(), (std::vector<std::string> { "press 1 240,80", "motion 240,160", "release 1 240,160" }));
    // A second press without a release passes too: nothing is filtered when touch is off.
    push(mouse_event(SDL_MOUSEBUTTONDOWN, 1, 2, 0));
    push(mouse_event(SDL_MOUSEBUTTONDOWN, 3, 4, 0));
    EXPECT_EQ(taken(), (std::vector<std::string> { "press 1 1,2", "press 1 3,4" }));
}

TEST(DisplayLimits, AFallBackToADriverThatShowsNothingIsRefusedUnlessItWasNamed)
{
    struct Case {
        const char* current;
        const char* requested;
        bool refused;
    };
    // A driver that shows nothing passes only if the request names it: the request is split at
    // commas and names are compared whole and without regard to case, so "offscreen2" does not
    // allow "offscreen". Drivers with a visible display pass even with an empty request.
    const Case cases[] = {
        { "offscreen", "", true }, // no display answered: SDL fell back
        { "dummy", "", true },
        { "evdev", "", true },
        { "offscreen", "offscreen", false },
        { "offscreen", "OFFSCREEN", false },
        { "dummy", "x11,dummy", false },
        { "offscreen", "x11,wayland", true },
        { "offscreen", "offscreen2", true },
        { "x11", "", false },
        { "wayland", "", false },
        { "kmsdrm", "kmsdrm", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " / " + c.requested);
        EXPECT_EQ(is_unrequested_invisible_driver(c.current, c.requested), c.refused);
    }
}

} // namespace
} // namespace orro
