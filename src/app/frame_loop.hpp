// The frame loop of the programs (the player and the widget gallery): each frame takes the pending events,
// advances, draws the whole window, presents it, and waits out the rest of the frame.
#pragma once

#include "gfx/platform.hpp"
#include "gfx/surface.hpp"

#include <functional>
#include <vector>

namespace orro {

// What a program does in a frame.
struct FrameSteps {
    // One event; false ends the loop at once: the frame's later events are dropped and nothing is drawn.
    std::function<bool(const InputEvent&)> handle_event;
    std::function<void()> update;
    // The whole frame, on the surface that is presented next.
    std::function<void(DrawSurface&)> draw;
};

// Asked after each update: true leaves the frame undrawn and unpresented (the window keeps what it shows),
// the loop still waiting out the frame's time.
using SkipFrame = std::function<bool()>;

// What the loop runs on: the window and a frame clock, or a fake in the tests.
class FrameHost {
public:
    virtual ~FrameHost() = default;
    virtual std::vector<InputEvent> events() = 0;
    // Asked once a frame, after the events and the update, before drawing (see Window::surface).
    virtual DrawSurface& surface() = 0;
    virtual void present() = 0;
    // Returns once the frame's time (1000 / fps milliseconds since the last return) is over.
    virtual void wait(int frames_per_second) = 0;
};

// The real host: the window's events and frame, held to the rate by a FrameClock.
class WindowHost final : public FrameHost {
public:
    explicit WindowHost(Window& window)
        : window_(window)
    {
    }
    std::vector<InputEvent> events() override { return pending_events(); }
    DrawSurface& surface() override { return window_.surface(); }
    void present() override { window_.present(); }
    void wait(int frames_per_second) override { clock_.wait(frames_per_second); }

private:
    Window& window_;
    FrameClock clock_;
};

// Runs frames at `frames_per_second` until an event ends the loop or, when `exit_after_frames` is positive,
// once that many frames have been presented (the last one without its wait). Returns the frames presented.
// With `skip_frame`, frames it answers true for are not drawn (and do not count).
long run_frame_loop(FrameHost& host, const FrameSteps& steps, int frames_per_second,
    long exit_after_frames = 0, const SkipFrame& skip_frame = {});

} // namespace orro
