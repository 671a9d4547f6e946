/*
 * Turns keys, the wheel and presses into volume, seek, shuffle, repeat and transport commands on
 * the play session, and draws the matching icons, slider panel and note. Volume, shuffle and
 * repeat live in the session and are read back from it; what is kept here is the state of a
 * gesture: the drag on the bar, the open panel, and the clock ticks until which panel and level
 * stay up. Event handling sets these deadlines, update() closes the panel once its own has passed,
 * and drawing reads the outcome.
 */
#include "screens/player_controls.hpp"

#include "base/fingerprint.hpp"
#include "gfx/drawing.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace orro {

namespace {

// The slider in the panel: its bar, and the level written right of it.
constexpr Rect PANEL_SLIDER { PlayerControls::PANEL.x + 14, PlayerControls::PANEL.y + 16, 150, 12 };
constexpr int TEXT_RIGHT = PlayerControls::BAR.x + PlayerControls::BAR.w; // the bar's right end
constexpr int TEXT_Y = 262; // the time line

Repeat next_repeat(Repeat r)
{
    switch (r) {
    case Repeat::Off:
        return Repeat::All;
    case Repeat::All:
        return Repeat::One;
    case Repeat::One:
        return Repeat::Off;
    }
    // Reached only by a value outside the enumerators; repeat is then off.
    return Repeat::Off;
}

std::uint64_t now_ms()
{
    return clock().ticks();
}

} // namespace

// The slider works in percent, and its callback rounds to a whole level: 49.6 is handed to the
// session as 50. The callback holds `this`, so the object has to stay at its address while the
// slider can call it.
PlayerControls::PlayerControls(
    PlaySession& session, const Font& small, const PlayerControlsStyle& style, bool touch, int height)
    : session_(session)
    , small_(small)
    , style_(style)
    , touch_(touch)
    , height_(height)
    , slider_(PANEL_SLIDER, style.slider, 0.0, 100.0, session.volume(),
          [this](double v) { session_.set_volume(static_cast<int>(std::lround(v))); })
{
    // Taken at the start so that the first update() does not see the initial level as a change and
    // show it.
    seen_volume_ = session.volume();
}

// Columns left of the bar give 0 and those right of it give 1, so a drag may run past either end.
// The cast keeps the division from being a whole-number one.
double PlayerControls::fraction_at(int x)
{
    return std::clamp(static_cast<double>(x - BAR.x) / BAR.w, 0.0, 1.0);
}

void PlayerControls::seek_to_fraction(double fraction)
{
    if (session_.tracks().empty())
        return;
    const double length = session_.current_track().length;
    // An unknown length (NaN, infinite, zero or negative) gives no position to seek to, and the
    // seek records below stay as they were.
    if (!(std::isfinite(length) && length > 0.0))
        return;
    // Both records serve the drag: the fraction spares a second seek on release, the time spaces
    // out the seeks on motion.
    last_seek_fraction_ = fraction;
    last_drag_seek_ = now_ms();
    // Lengths are in seconds and seeks in milliseconds: half of a 200 second track is 100000.
    session_.seek_to(fraction * length * 1000.0);
}

bool PlayerControls::level_shown() const
{
    return now_ms() < level_until_;
}

// Reads the level back instead of keeping the one asked for, so slider and note show what the
// session holds. It restarts the note's time even when the level did not move.
void PlayerControls::volume_changed()
{
    seen_volume_ = session_.volume();
    level_until_ = now_ms() + LEVEL_SHOWN_MS;
    slider_.value = seen_volume_;
    slider_._update_knob_x();
}

void PlayerControls::open_panel()
{
    panel_open_ = true;
    panel_until_ = now_ms() + PANEL_OPEN_MS;
    slider_.value = session_.volume();
    slider_._update_knob_x();
}

// Answers true when the event was used up here; false leaves it to the caller.
bool PlayerControls::handle_event(const InputEvent& event)
{
    if (event.kind == InputEvent::Kind::KeyPress) {
        const std::string& t = event.text;
        // "=" counts as "+" because many keyboards have both on one key, which then works without
        // Shift.
        if (event.key == Key::Up || event.key == Key::VolumeUp || t == "+" || t == "=") {
            session_.step_volume(+1);
            volume_changed();
        } else if (event.key == Key::Down || event.key == Key::VolumeDown || t == "-") {
            session_.step_volume(-1);
            // Without Shift, Left and Right fall through to the false below, which leaves them
            // free for stepping through the list.
            volume_changed();
        } else if ((event.key == Key::Left || event.key == Key::Right) && event.shift) {
            session_.seek_by(event.key == Key::Left ? -SEEK_STEP_MS : SEEK_STEP_MS);
        } else if (t == "s" || t == "S") {
            session_.set_shuffle(!session_.shuffle());
        } else if (t == "r" || t == "R") {
            session_.set_repeat(next_repeat(session_.repeat()));
        } else if (event.key == Key::MediaPlay) {
            session_.toggle_pause();
        } else if (event.key == Key::MediaNext) {
            session_.next();
        } else if (event.key == Key::MediaPrevious) {
            session_.previous();
        } else {
            return false;
        }
        return true;
    }
    if (event.kind == InputEvent::Kind::Wheel) {
        session_.step_volume(event.wheel);
        volume_changed();
        return true;
    }
    // The slider panel first: a press in it sets the volume where it lands and drags on from there; a
    // press anywhere else closes it and goes on to what it hits.
    if (panel_open_) {
        // The whole panel takes the press, not just the slider's bar: 75 pixels into the 150 wide
        // bar sets 50, and a press beside it sets 0 or 100.
        if (event.is_press(1) && PANEL.contains(event.pos)) {
            const double fraction
                = std::clamp(static_cast<double>(event.pos.x - PANEL_SLIDER.x) / PANEL_SLIDER.w, 0.0, 1.0);
            slider_.value = 100.0 * fraction;
            slider_._update_knob_x();
            // Set by hand so that the motions that follow go to the slider, and so that update()
            // leaves the panel open meanwhile.
            slider_.dragging = true;
            session_.set_volume(static_cast<int>(std::lround(slider_.value)));
            panel_until_ = now_ms() + PANEL_OPEN_MS;
            volume_changed();
            return true;
        }
        // The position is not checked, so a drag goes on outside the panel.
        if (slider_.dragging
            && (event.kind == InputEvent::Kind::Motion || event.kind == InputEvent::Kind::ButtonRelease)) {
            slider_.handle_event(event);
            panel_until_ = now_ms() + PANEL_OPEN_MS;
            volume_changed();
            return true;
        }
        if (event.is_press(1))
            panel_open_ = false;
    }
    if (event.is_press(1)) {
        // The bar takes presses with touch off too; the icons below are drawn, and so pressed,
        // only with it on.
        if (BAR_HIT.contains(event.pos)) {
            drag_ = fraction_at(event.pos.x);
            seek_to_fraction(*drag_);
            return true;
        }
        if (touch_) {
            if (SHUFFLE_RECT.contains(event.pos)) {
                session_.set_shuffle(!session_.shuffle());
                return true;
            }
            if (REPEAT_RECT.contains(event.pos)) {
                session_.set_repeat(next_repeat(session_.repeat()));
                return true;
            }
            if (volume_rect(height_).contains(event.pos)) {
                open_panel();
                return true;
            }
        }
        return false;
    }
    // The shown position follows each motion, but the session is asked to seek only once
    // DRAG_SEEK_MS has passed since the last seek.
    if (drag_ && event.kind == InputEvent::Kind::Motion) {
        drag_ = fraction_at(event.pos.x);
        if (now_ms() >= last_drag_seek_ + DRAG_SEEK_MS)
            seek_to_fraction(*drag_);
        return true;
    }
    if (drag_ && event.kind == InputEvent::Kind::ButtonRelease) {
        // The last motions may have come too soon for a seek, so the release makes up for them,
        // unless the last seek already went to this very fraction.
        const double at = fraction_at(event.pos.x);
        if (at != last_seek_fraction_)
            seek_to_fraction(at);
        drag_.reset();
        return true;
    }
    return false;
}

void PlayerControls::update()
{
    // Catches a level changed by other means than the events above.
    if (session_.volume() != seen_volume_)
        volume_changed();
    if (panel_open_ && !slider_.dragging && now_ms() >= panel_until_)
        panel_open_ = false;
}

// During a drag the place under the pointer stands in for the engine's position: a quarter of a
// 240 second track shows 60.
double PlayerControls::shown_seconds(double seconds, double length) const
{
    if (drag_ && std::isfinite(length) && length > 0.0)
        return *drag_ * length;
    return seconds;
}

void PlayerControls::draw_shuffle(DrawSurface& surface, Rect at) const
{
    const Color c = session_.shuffle() ? style_.accent : style_.text;
    const int x0 = at.x + 10, x1 = at.x + at.w - 10, y0 = at.y + 14, y1 = at.y + at.h - 14;
    // Two paths that cross, each ending in an arrowhead.
    draw_line(surface, c, { x0, y1 }, { x1, y0 }, 3);
    draw_line(surface, c, { x0, y0 }, { x1, y1 }, 3);
    draw_line(surface, c, { x1 - 6, y0 }, { x1, y0 }, 3);
    draw_line(surface, c, { x1, y0 }, { x1, y0 + 6 }, 3);
    draw_line(surface, c, { x1 - 6, y1 }, { x1, y1 }, 3);
    draw_line(surface, c, { x1, y1 }, { x1, y1 - 6 }, 3);
}

void PlayerControls::draw_repeat(DrawSurface& surface, Rect at)
{
    const Repeat r = session_.repeat();
    const Color c = r != Repeat::Off ? style_.accent : style_.text;
    // A loop with an arrowhead; repeat one writes "1" inside it.
    const Rect loop { at.x + 9, at.y + 13, at.w - 18, at.h - 26 };
    draw_rect(surface, c, loop, 3, 7);
    // Both strokes end in the same point on the loop's top edge, which makes the arrowhead.
    draw_line(surface, c, { loop.x + loop.w - 12, loop.y - 4 }, { loop.x + loop.w - 6, loop.y + 1 }, 3);
    draw_line(surface, c, { loop.x + loop.w - 12, loop.y + 6 }, { loop.x + loop.w - 6, loop.y + 1 }, 3);
    if (r == Repeat::One) {
        const DrawSurface& one = texts_.get(small_, "1", c);
        blit(surface, one, { loop.x + (loop.w - one.width()) / 2, loop.y + (loop.h - one.height()) / 2 });
    }
}

void PlayerControls::draw_speaker(DrawSurface& surface, Rect at) const
{
    const Color c = panel_open_ ? style_.accent : style_.text;
    const int cy = at.y + at.h / 2;
    // The box ends at column 17, where the cone starts; the cone's columns grow from 9 to 23
    // pixels in height.
    draw_rect(surface, c, { at.x + 10, cy - 5, 7, 10 }, 0, 1);
    // The cone, a column wider at each step.
    for (int i = 0; i < 8; ++i)
        draw_line(surface, c, { at.x + 17 + i, cy - 4 - i }, { at.x + 17 + i, cy + 4 + i }, 1);
    draw_line(surface, c, { at.x + 29, cy - 6 }, { at.x + 32, cy - 2 }, 2);
    draw_line(surface, c, { at.x + 32, cy + 2 }, { at.x + 29, cy + 6 }, 2);
}

// Covers the changing state that draw() reads. Anything new that drawing depends on has to be
// added here, or two different pictures would share one value.
std::uint64_t PlayerControls::look() const
{
    Fingerprint f;
    f.add(static_cast<std::uint64_t>(session_.volume())).add(session_.shuffle() ? 1U : 0U);
    f.add(static_cast<std::uint64_t>(session_.repeat())).add(level_shown() ? 1U : 0U);
    f.add(panel_open_ ? 1U : 0U).add_signed(slider_.knob_x).add(slider_.dragging ? 1U : 0U);
    return f.value();
}

void PlayerControls::draw(DrawSurface& surface)
{
    texts_.new_frame();
    // Drawn before the touch check, since the note also serves keys and wheel.
    draw_note(surface);
    if (!touch_)
        return;
    draw_shuffle(surface, SHUFFLE_RECT);
    draw_repeat(surface, REPEAT_RECT);
    draw_speaker(surface, volume_rect(height_));
    if (panel_open_) {
        draw_rect(surface, style_.background, PANEL, 0, 8);
        draw_rect(surface, style_.accent, PANEL, 2, 8);
        slider_.draw(surface);
        const DrawSurface& level = texts_.get(small_, std::to_string(session_.volume()) + "%", style_.text);
        blit(surface, level,
            { PANEL.x + PANEL.w - 12 - level.width(), PANEL.y + (PANEL.h - level.height()) / 2 });
    }
}

// Answers the box the note took, or an empty one without a note. With shuffle and repeat one on it
// reads "Shuffle  Repeat one".
Rect PlayerControls::draw_note(DrawSurface& surface)
{
    // Right of the time line: the level while it changes, else the modes that are on.
    std::string note;
    if (level_shown()) {
        note = "Volume " + std::to_string(session_.volume()) + "%";
    } else {
        if (session_.shuffle())
            note = "Shuffle";
        if (session_.repeat() != Repeat::Off)
            note += std::string(note.empty() ? "" : "  ")
                + (session_.repeat() == Repeat::One ? "Repeat one" : "Repeat all");
    }
    note_area_ = {};
    if (note.empty())
        return note_area_;
    const DrawSurface& text = texts_.get(small_, note, style_.text);
    // Aligned to the bar's right end, so a longer note grows to the left.
    const Point at { TEXT_RIGHT - text.width(), TEXT_Y };
    blit(surface, text, at);
    note_area_ = { at.x, at.y, text.width(), text.height() };
    return note_area_;
}

} // namespace orro
