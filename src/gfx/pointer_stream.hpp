// One stream of pointer presses, motions and releases made from a touchscreen's two reports of each touch:
// the touch itself (a finger event) and the mouse event that the system or SDL makes from it.
#pragma once

#include "base/geometry.hpp"
#include "gfx/platform.hpp"

#include <cstdint>
#include <optional>

namespace orro {

// A finger position as SDL reports it (0 to 1 across the touch surface) turned into a pixel of a window of
// `width` by `height`: the surface covers the whole window. Values outside 0..1, or not numbers, land on the
// nearest edge pixel.
Point finger_to_window(float x, float y, int width, int height);

// Takes every touch once. A touch reaches SDL as a finger (with an id) and, made from it, as mouse events,
// in either order; a real mouse gives mouse events only. The stream follows one contact at a time: the first
// report of a press (finger or mouse) opens it, the reports of that same contact follow it, and everything
// else is dropped: a second finger, the mouse events made from a finger, a finger seen after its mouse
// events, and a release with no press. Mouse events that come within QUIET_MS of a finger's report are the
// touch's own echo and are dropped too. A press of the same kind (finger or mouse) after the open contact has
// been silent for STALE_MS opens a new contact: the old one's release was lost, and input must not stay
// stuck.
class PointerStream {
public:
    static constexpr std::uint64_t QUIET_MS = 300;
    static constexpr std::uint64_t STALE_MS = 1000;

    enum class Source {
        Mouse, // a real pointer's button or motion (or one made by the window system from a touch)
        TouchMouse, // a mouse event that SDL made from a touch
        Finger,
    };
    enum class Phase { Down, Move, Up };

    struct Report {
        Source source = Source::Mouse;
        Phase phase = Phase::Move;
        Point pos; // in window pixels
        int button = 1; // mouse buttons only
        std::int64_t finger = 0; // fingers only
    };

    // The pointer event that a report gives, if any. `now` is in milliseconds.
    std::optional<InputEvent> take(const Report& report, std::uint64_t now);

    // Whether a contact is down.
    bool held() const { return held_ != Held::None; }
    // Where the stream last placed the pointer.
    Point position() const { return position_; }

private:
    enum class Held { None, Mouse, Finger };
    Held held_ = Held::None;
    int button_ = 0;
    std::int64_t finger_ = 0;
    std::optional<std::uint64_t> last_finger_;
    std::uint64_t last_held_ = 0; // the open contact's last report
    Point position_;
};

} // namespace orro
