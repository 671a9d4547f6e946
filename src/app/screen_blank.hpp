// The idle blank (`display.blank_after`): after a time without input the window goes black and is no longer
// drawn; the first press or key only wakes it.
#pragma once

#include "gfx/platform.hpp"

#include <cstdint>
#include <utility>

namespace orro {

class ScreenBlank {
public:
    // What the frame loop does with a frame.
    enum class Frame {
        Draw, // the screens as usual
        Black, // the one black frame that starts a blank
        Skip, // nothing drawn and nothing presented
    };

    // Blanks after `after_ms` milliseconds without input, counted from `now`; 0 never blanks.
    ScreenBlank(std::uint64_t after_ms, std::uint64_t now)
        : after_ms_(after_ms)
        , last_input_(now)
    {
    }

    // Whether the event goes on to the screens. While blank, a press, key or wheel step wakes the window
    // and goes no further, nor do the motions and the release of a waking press; motions and releases
    // alone neither wake nor pass. Awake, every event passes and all but a window close count as input.
    bool pass(const InputEvent& event, std::uint64_t now);
    // Once a frame, after the events: whether the window shows the screens, turns black, or stays as it is.
    Frame frame(std::uint64_t now);
    bool blank() const { return blank_; }
    // Whether the window has woken from a blank since this was last asked: a blank that starts and ends
    // between two asks is still told.
    bool take_waking() { return std::exchange(woke_, false); }

private:
    std::uint64_t after_ms_;
    std::uint64_t last_input_;
    bool blank_ = false;
    bool black_shown_ = false;
    bool swallow_release_ = false; // the rest of the press that woke the window
    bool woke_ = false; // woken since take_waking() last asked
};

} // namespace orro
