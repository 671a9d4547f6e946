/*
 * Decides for each frame whether it is drawn, painted black or left out, and passes the rest on to
 * the App. skip() stores the blank's answer in `frame_` and draw() acts on it, so skip() has to
 * run before draw() in the same frame.
 */
#include "app/app_frames.hpp"

#include <utility>

namespace orro {

AppFrames::AppFrames(
    App& app, Color background, std::uint64_t blank_after_ms, std::uint64_t now, Window* window)
    : app_(app)
    , background_(background)
    , blank_(blank_after_ms, now)
    , window_(window)
{
}

bool AppFrames::handle_event(const InputEvent& event)
{
    // An event that the blank does not pass never reaches the App and answers true, so it cannot
    // end the loop.
    return !blank_.pass(event, clock().ticks()) || app_.handle_event(event);
}

void AppFrames::update()
{
    app_.update();
}

bool AppFrames::skip()
{
    const ScreenBlank::Frame before = frame_;
    frame_ = blank_.frame(clock().ticks());
    // Black answers false here: it still has to be painted by draw().
    if (frame_ != ScreenBlank::Frame::Draw)
        return frame_ == ScreenBlank::Frame::Skip;
    // Waking from the blank, or a window that lost its pixels, draws whatever the screens say.
    if (before != ScreenBlank::Frame::Draw || (window_ != nullptr && !window_->shows_last_frame()))
        return false;
    return !app_.needs_draw();
}

void AppFrames::draw(DrawSurface& surface)
{
    // Read before `last_drawn_` is overwritten: after a black frame, a part drawn alone would
    // stand on black.
    const bool after_screen = last_drawn_ == ScreenBlank::Frame::Draw;
    last_drawn_ = frame_;
    if (frame_ == ScreenBlank::Frame::Black) {
        surface.set_clip(std::nullopt);
        fill(surface, { 0, 0, 0 });
        return;
    }
    // A part alone only over the screen's own last frame, still shown in the window.
    const bool may_draw_part = window_ != nullptr && after_screen && &surface == &window_->surface()
        && window_->shows_last_frame();
    if (std::optional<std::vector<Rect>> parts = app_.draw(surface, background_, may_draw_part))
        window_->present_only(std::move(*parts));
}

FrameSteps AppFrames::steps()
{
    return { [this](const InputEvent& event) { return handle_event(event); }, [this] { update(); },
        [this](DrawSurface& surface) { draw(surface); } };
}

SkipFrame AppFrames::skip_rule()
{
    return [this] { return skip(); };
}

} // namespace orro
