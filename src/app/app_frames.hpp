// The music screens' frames as the loop runs them: the idle blank, and the rule that a frame which would show
// what the window shows already is neither drawn nor presented.
#pragma once

#include "app/app.hpp"
#include "app/frame_loop.hpp"
#include "app/screen_blank.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"

#include <cstdint>

namespace orro {

class AppFrames {
public:
    // `window`, when given, is asked whether it still shows the last frame presented (a replaced buffer or
    // an exposed window shows nothing of it): the next frame is then drawn whatever the screens say.
    AppFrames(App& app, Color background, std::uint64_t blank_after_ms, std::uint64_t now,
        Window* window = nullptr);

    // The frame loop's steps.
    bool handle_event(const InputEvent& event);
    void update();
    // Once a frame, after the update: true leaves the frame undrawn and unpresented.
    bool skip();
    void draw(DrawSurface& surface);

    // Whether the window has woken from a blank since this was last asked.
    bool take_waking() { return blank_.take_waking(); }

    FrameSteps steps();
    SkipFrame skip_rule();

private:
    App& app_;
    Color background_;
    ScreenBlank blank_;
    Window* window_;
    ScreenBlank::Frame frame_ = ScreenBlank::Frame::Draw;
    // What the last frame drawn was (none yet: the screens' frame is drawn whole).
    ScreenBlank::Frame last_drawn_ = ScreenBlank::Frame::Skip;
};

} // namespace orro
