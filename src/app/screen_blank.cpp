/*
 * Decides from the events and the clock whether the window is drawn: pass() notes each input's
 * time and frame() measures the idle time from it.
 */
#include "app/screen_blank.hpp"

namespace orro {

bool ScreenBlank::pass(const InputEvent& event, std::uint64_t now)
{
    using Kind = InputEvent::Kind;
    if (event.kind == Kind::None || event.kind == Kind::Quit)
        return true;
    if (blank_) {
        if (event.kind == Kind::ButtonPress || event.kind == Kind::KeyPress || event.kind == Kind::Wheel) {
            blank_ = false;
            woke_ = true;
            last_input_ = now;
            // Only a press has a release to swallow; a key or a wheel step has none.
            swallow_release_ = event.kind == Kind::ButtonPress;
        }
        return false;
    }
    last_input_ = now;
    if (swallow_release_) {
        // The finger that woke the window is still down: its motions and its release are not a gesture.
        if (event.kind == Kind::Motion)
            return false;
        if (event.kind == Kind::ButtonRelease) {
            swallow_release_ = false;
            return false;
        }
        // A new press is a gesture of its own, even when the waking press's release never came.
        if (event.kind == Kind::ButtonPress)
            swallow_release_ = false;
    }
    return true;
}

ScreenBlank::Frame ScreenBlank::frame(std::uint64_t now)
{
    // Without now >= last_input_, the unsigned difference would wrap and blank at once.
    if (!blank_ && after_ms_ > 0 && now >= last_input_ && now - last_input_ >= after_ms_) {
        blank_ = true;
        black_shown_ = false;
    }
    if (!blank_)
        return Frame::Draw;
    if (!black_shown_) {
        black_shown_ = true;
        return Frame::Black;
    }
    return Frame::Skip;
}

} // namespace orro
