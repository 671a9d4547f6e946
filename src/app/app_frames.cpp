#include "app/app_frames.hpp"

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
    if (frame_ != ScreenBlank::Frame::Draw)
        return frame_ == ScreenBlank::Frame::Skip;
    // Waking from the blank, or a window that lost its pixels, draws whatever the screens say.
    if (before != ScreenBlank::Frame::Draw || (window_ != nullptr && !window_->shows_last_frame()))
        return false;
    return !app_.needs_draw();
}

void AppFrames::draw(DrawSurface& surface)
{
    if (frame_ == ScreenBlank::Frame::Black) {
        surface.set_clip(std::nullopt);
        fill(surface, { 0, 0, 0 });
    } else {
        app_.draw(surface, background_);
    }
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
