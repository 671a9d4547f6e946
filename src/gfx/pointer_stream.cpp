/*
 * Turns finger and mouse reports into one sequence of presses, motions and releases. take() first
 * judges whether the open contact has gone silent, then handles fingers and mice in separate
 * switches over the phase. Both share held_, so a contact opened by one kind shuts out the other
 * kind's presses until it is released. Callers must pass times from one clock that does not run
 * backwards.
 */
#include "gfx/pointer_stream.hpp"

#include <algorithm>
#include <cmath>

namespace orro {

namespace {

int to_pixel(float v, int size)
{
    if (size <= 0)
        return 0;
    if (!std::isfinite(v) || v <= 0.0F)
        return 0;
    // The cap is applied while still a double, so a huge v cannot overflow the int: with size 800,
    // 0.5 gives 400 and 1.0 gives 800, cut to 799.
    const double scaled = std::floor(static_cast<double>(v) * size);
    return static_cast<int>(std::min(scaled, static_cast<double>(size - 1)));
}

} // namespace

Point finger_to_window(float x, float y, int width, int height)
{
    return { to_pixel(x, width), to_pixel(y, height) };
}

std::optional<InputEvent> PointerStream::take(const Report& r, std::uint64_t now)
{
    if (r.source == Source::TouchMouse)
        return std::nullopt; // the finger itself is taken
    const bool stale = held_ != Held::None && now >= last_held_ + STALE_MS;
    if (r.source == Source::Finger) {
        // Set even for reports dropped below, so a second finger also prolongs the echo window.
        last_finger_ = now;
        switch (r.phase) {
        case Phase::Down:
            // A second finger, or the finger of a touch that its mouse echo opened.
            if (held_ != Held::None && !(held_ == Held::Finger && stale))
                return std::nullopt;
            held_ = Held::Finger;
            last_held_ = now;
            finger_ = r.finger;
            position_ = r.pos;
            return InputEvent::button_press(1, r.pos.x, r.pos.y);
        case Phase::Move:
            if (held_ != Held::Finger || r.finger != finger_)
                return std::nullopt;
            last_held_ = now;
            position_ = r.pos;
            return InputEvent::motion(r.pos.x, r.pos.y);
        case Phase::Up:
            if (held_ != Held::Finger || r.finger != finger_)
                return std::nullopt;
            held_ = Held::None;
            position_ = r.pos;
            return InputEvent::button_release(1, r.pos.x, r.pos.y);
        }
        return std::nullopt;
    }

    // A mouse event: a real pointer, or the window system's echo of a touch.
    const bool echo = last_finger_ && now < *last_finger_ + QUIET_MS;
    switch (r.phase) {
    case Phase::Down:
        // With a finger report at 1000, a mouse press at 1299 is still an echo; at 1300 it may
        // open a contact.
        if ((held_ != Held::None && !(held_ == Held::Mouse && stale)) || echo)
            return std::nullopt;
        held_ = Held::Mouse;
        last_held_ = now;
        button_ = r.button;
        position_ = r.pos;
        return InputEvent::button_press(r.button, r.pos.x, r.pos.y);
    case Phase::Move:
        // The contact's own motions pass; while no contact is down, only those far from a touch.
        if (held_ == Held::Finger || (held_ == Held::None && echo))
            return std::nullopt;
        if (held_ == Held::Mouse)
            last_held_ = now;
        position_ = r.pos;
        return InputEvent::motion(r.pos.x, r.pos.y);
    case Phase::Up:
        // Releasing another button leaves the contact open.
        if (held_ != Held::Mouse || r.button != button_)
            return std::nullopt;
        held_ = Held::None;
        position_ = r.pos;
        return InputEvent::button_release(r.button, r.pos.x, r.pos.y);
    }
    return std::nullopt;
}

} // namespace orro
