// The player's own controls (`player.controls`): the volume (keys, the wheel, the media keys and, with
// touch, a button that opens a slider), seeking (a press or drag on the progress bar, Shift+Left/Right) and
// the shuffle and repeat toggles (S and R, and two small icons with touch). Everything goes through the play
// session; the player screen hands each event here first and draws these on top of its own picture.
#pragma once

#include "audio/play_session.hpp"
#include "base/geometry.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"
#include "ui_elements/slider.hpp"
#include "ui_elements/text_cache.hpp"

#include <cstdint>
#include <optional>

namespace orro {

struct PlayerControlsStyle {
    Color text;
    Color accent;
    Color background;
    SliderStyle slider;
};

class PlayerControls {
public:
    // The progress bar as the player draws it, and the band about it that takes presses: 40 pixels tall.
    static constexpr Rect BAR { 48, 250, 384, 8 };
    static constexpr Rect BAR_HIT { BAR.x - 10, BAR.y + BAR.h / 2 - 20, BAR.w + 20, 40 };
    // Shift+Left/Right move this far.
    static constexpr double SEEK_STEP_MS = 10'000.0;
    // A drag seeks at most this often; its release seeks to where it ends.
    static constexpr std::uint64_t DRAG_SEEK_MS = 150;
    // How long a change of the volume stays written on the screen, and the touch slider stays open.
    static constexpr std::uint64_t LEVEL_SHOWN_MS = 1500;
    static constexpr std::uint64_t PANEL_OPEN_MS = 3000;
    // With touch: the shuffle and repeat icons at the top right, the volume button beside the transport
    // icons, and the slider panel it opens (each target at least 44 pixels).
    static constexpr int TARGET = 44;
    static constexpr Rect SHUFFLE_RECT { 380, 0, TARGET, TARGET };
    static constexpr Rect REPEAT_RECT { 430, 0, TARGET, TARGET };
    static Rect volume_rect(int height) { return { 428, height - 134, TARGET, TARGET }; }
    static constexpr Rect PANEL { 242, 118, 226, TARGET };
    // The rows of a touch icon's target that its marks take (the shuffle and repeat icons are drawn in the
    // middle of theirs, the rest is background).
    static constexpr Rect icon_marks(Rect target)
    {
        return { target.x, target.y + 6, target.w, target.h - 12 };
    }

    PlayerControls(
        PlaySession& session, const Font& small, const PlayerControlsStyle& style, bool touch, int height);

    // Takes the events the controls act on (true), leaving the rest to the player.
    bool handle_event(const InputEvent& event);
    // Closes the slider panel and ends the written level when their time is up; notices a volume changed
    // from elsewhere (a remote), to show it too.
    void update();
    // What the bar and the times show: the place being dragged to while the bar is dragged, else `seconds`.
    double shown_seconds(double seconds, double length) const;
    void draw(DrawSurface& surface);
    // Of draw(), the note on the time line's row, right of the time (the level while it changes, else the
    // modes that are on); answers its area (empty: no note).
    Rect draw_note(DrawSurface& surface);
    // Where the note was drawn last (empty: none).
    Rect note_area() const { return note_area_; }
    // What draw() reads, folded into one value.
    std::uint64_t look() const;

    // The fraction of the bar at the pointer's x: 0 left of the bar, 1 right of it.
    static double fraction_at(int x);
    bool dragging() const { return drag_.has_value(); }
    bool panel_open() const { return panel_open_; }
    // Whether the level is written now.
    bool level_shown() const;

private:
    void seek_to_fraction(double fraction);
    void volume_changed();
    void open_panel();
    void draw_shuffle(DrawSurface& surface, Rect at) const;
    void draw_repeat(DrawSurface& surface, Rect at);
    void draw_speaker(DrawSurface& surface, Rect at) const;

    PlaySession& session_;
    const Font& small_;
    PlayerControlsStyle style_;
    bool touch_;
    int height_;
    std::optional<double> drag_; // the fraction of the bar being dragged to
    std::uint64_t last_drag_seek_ = 0;
    double last_seek_fraction_ = -1.0;
    std::uint64_t level_until_ = 0;
    int seen_volume_ = -1;
    bool panel_open_ = false;
    Rect note_area_; // where draw_note drew last
    std::uint64_t panel_until_ = 0;
    Slider slider_;
    TextCache texts_ { 4, 1u << 20 };
};

} // namespace orro
