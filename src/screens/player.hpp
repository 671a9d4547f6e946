// The player screen: the view and controller of the play session. It has the session play the chosen track
// of a song list, turns keys and presses into the session's commands, and shows the current track's cover,
// title and artist (sliding when too wide), the transport icons and the progress bar.
#pragma once

#include "audio/play_session.hpp"
#include "base/fingerprint.hpp"
#include "covers/cover.hpp"
#include "screens/player_controls.hpp"
#include "screens/screen.hpp"
#include "ui_elements/back_control.hpp"
#include "ui_elements/text_cache.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace orro {

class ConfigDict;

// What the player takes from the configuration, read once by its owner and handed in.
struct PlayerSettings {
    int screen_height = 320; // `screen.height`: the icon row stands at height - 130
    bool continue_list = false; // `player.continue`: a list plays through
    // `player.background_covers`: a track's cover is read and decoded on a thread of its own while the
    // frames go on (the grey square and no artist line meanwhile), and with `player.continue` the next
    // track's ahead of its change.
    bool background_covers = false;
    CoverReader read_cover; // how a cover is read; empty: load_shown_cover
    bool folder_cover = false; // `library.folder_cover`: a track without a picture takes its folder's
    // `player.queue`: Q on a song row queues it, and the player shows the title of the track that comes next.
    bool queue = false;
    bool controls = false; // `player.controls`: volume, seek, shuffle and repeat on the player
    SliderStyle volume_slider; // with controls and touch: the volume slider's look
};
PlayerSettings player_settings(const ConfigDict& cfg);

class PlayerScreen final : public Screen, private PlaySessionListener {
public:
    static constexpr int ICON_SIZE = 36; // width and height of each transport icon and of its hit square
    static constexpr double SCROLL_SPEED = 50.0; // pixels per second
    static constexpr double SCROLL_PAUSE = 1.0; // seconds of rest at either end of a slide
    // How long a track's change waits for its cover without `player.background_covers`.
    static constexpr std::chrono::milliseconds COVER_WAIT { 250 };

    // Readies the session (the engine started when it is not running yet, `player.continue` chosen), loads
    // the icons, writes the four diagnostic lines and has the session play `tracks` from `current_idx` (a
    // valid index into a non-empty list). From then on the screen shows whatever track the session makes
    // current, also one that the session moved to by itself (with `player.continue` on, when a track ends
    // the next one that loads takes over and is shown as Next would show it).
    PlayerScreen(TrackList tracks, std::size_t current_idx, const FontSet& fonts, const Palette& colors,
        DrawSurface& screen, PlaySession& session, const PlayerSettings& settings, Touch touch = Touch::Off);
    // A player over what the session plays already (a state restored at start): it shows the session's
    // current track and starts nothing.
    PlayerScreen(const FontSet& fonts, const Palette& colors, DrawSurface& screen, PlaySession& session,
        const PlayerSettings& settings, Touch touch = Touch::Off);
    ~PlayerScreen() override;
    PlayerScreen(const PlayerScreen&) = delete;
    PlayerScreen& operator=(const PlayerScreen&) = delete;

    // Space and Enter pause or resume, Left and Right step through the list, a left press on an icon acts
    // like its key; Escape (or a press on the back control, with touch on) answers "BACK".
    ScreenResult handle_event(const InputEvent& event) override;
    void update() override
    {
        _tend_covers();
        update_scroll();
        if (controls)
            controls->update();
    }
    void draw() override;
    // The track, the play icon, the cover, the slides' columns, the bar's width and the time as drawn at
    // the engine's position.
    std::optional<std::uint64_t> look() const override;
    // As a track plays, most frames change only the bar and the time, and while an over-wide title or
    // artist slides, only its line: the look of everything else, and those drawn alone (the bar's track and
    // the time line's box, with `player.controls` their note on the time line's row too; the title's and
    // the artist's lines, each when it moved). A line that shares pixels with anything else drawn (a
    // layout of another height, other fonts) is not drawn alone: its slide draws whole frames.
    std::optional<std::uint64_t> look_apart() const override;
    std::vector<Rect> draw_part() override;
    // The parts at a position, over a frame that draw_at drew last (at any position and slide).
    std::vector<Rect> draw_part_at(double position_seconds);
    bool covers_window() const override { return true; }

    // The session's commands. Load makes the track at `index` current and starts it; the screen then reads
    // its cover picture and artist. Previous and next step from the track shown: a change that the loop has
    // not followed yet is dropped with the engine's queue by their load, so the screen never skips twice and
    // always names what plays. Toggle pauses or resumes; after the list has played to its end it starts the
    // list again from its first track.
    void load_track(std::size_t index) { session_.load(index); }
    void prev_track() { session_.previous(); }
    void next_track() { session_.next(); }
    void toggle_play() { session_.toggle_pause(); }
    // Slides an over-wide title and artist back and forth by the wall clock.
    void update_scroll();
    // Draws the screen as if the engine stood at `position_seconds` (draw() reads the engine).
    void draw_at(double position_seconds);

    // The folder of the transport icons, relative to the working directory.
    static constexpr const char* ICON_DIR = "assets/controlls";
    // What stands in for an icon whose file cannot serve: a translucent red square.
    static constexpr Color ICON_FALLBACK { 255, 0, 0, 160 };

    // The hit squares and drawing places of the three icons for a configured height.
    static Rect prev_rect(int height) { return { 265, height - 130, ICON_SIZE, ICON_SIZE }; }
    static Rect play_rect(int height) { return { 265 + ICON_SIZE + 20, height - 130, ICON_SIZE, ICON_SIZE }; }
    static Rect next_rect(int height)
    {
        return { 265 + 2 * (ICON_SIZE + 20), height - 130, ICON_SIZE, ICON_SIZE };
    }

    // With touch on, each icon takes presses on a square of TOUCH_HIT pixels about its middle.
    static constexpr int TOUCH_HIT = 48;
    // With touch on, the cover stands this much lower, clear of the back control's corner.
    static constexpr int TOUCH_COVER_DROP = 12;
    // Where a press acts for an icon drawn at `icon`.
    Rect hit_area(Rect icon) const
    {
        return back ? icon.inflated(TOUCH_HIT - ICON_SIZE, TOUCH_HIT - ICON_SIZE) : icon;
    }
    Rect cover_area() const;

    const Track& current_track() const { return *tracks[current]; }

    // The list, the current index and the playing flag are the session's, seen through these names.
    const TrackList& tracks; // shared with the song list it came from; never changed
    DrawSurface& screen;
    const Font& font_title;
    const Font& font_item;
    const Font& font_small;
    Color C_BG;
    Color C_TEXT;
    Color C_ACCENT;
    DrawSurface ic_prev;
    DrawSurface ic_play;
    DrawSurface ic_pause;
    DrawSurface ic_next;
    const std::size_t& current;
    const bool& playing;
    std::optional<DrawSurface> art; // the decoded cover at its own size
    std::optional<std::string> artist; // from the file's tag at load time
    std::optional<DrawSurface> album_art_ready; // 192 by 192 with rounded corners
    double title_offset = 0.0;
    double artist_offset = 0.0;
    int scroll_direction = 1;
    double last_scroll_time = 0.0;
    double scroll_paused_until = 0.0;
    std::optional<BackControl> back; // with touch on
    std::optional<PlayerControls> controls; // with `player.controls`

private:
    struct Common { };
    // What both constructors do: the fonts, colours and icons, the four lines, the session readied.
    PlayerScreen(Common, const FontSet& fonts, const Palette& colors, DrawSurface& screen,
        PlaySession& session, const PlayerSettings& settings, Touch touch);

    // The session made another track current: the slide state is reset, the cover and artist read anew.
    void track_changed() override { _show_track(); }
    void _show_track();
    void _reset_scroll();
    // The cover read, shown as it is; a failure to round it gets its line.
    void _apply_cover(ShownCover shown);
    // Takes a cover loaded in the background once it is ready, drops finished jobs, and with
    // `player.continue` starts loading the next track's cover.
    void _tend_covers();
    void _take_cover();
    // A job no longer wanted: kept until its thread is done, so that dropping it never waits.
    void _retire(std::unique_ptr<CoverJob> job);
    // Moves one over-wide text by the shared direction; turns both at an end.
    void _slide(double& offset, int text_width, int available, double now, double dt);
    // The filled part of the bar and the time line at a position.
    int _bar_fill(double position_seconds) const;
    std::string _time_line(double position_seconds) const;
    std::string _next_line() const;
    // What look() and look_apart() share: everything but the bar and the time.
    void _add_look_apart(Fingerprint& f) const;
    // The bar and the time line at a position, over the background; answers the time line's width.
    int _draw_progress(double position_seconds);
    // What the bar and the time line show at a position.
    std::uint64_t _progress_look(double position_seconds) const;
    // A sliding line's row on the background with its text at `column`, as the whole frame has it.
    void _draw_line(Rect row, const DrawSurface& text, int column);
    // Whether the title's and the artist's rows as drawn last meet nothing else that the frame draws.
    bool _lines_alone() const;

    PlaySession& session_;
    int height_ = 320; // the configured screen.height: places the icon row
    bool background_covers_ = false; // player.background_covers
    bool shows_next_ = false; // `player.queue`: the "Next: <title>" line under the artist
    CoverReader read_cover_;
    std::unique_ptr<CoverJob> cover_job_; // the shown track's cover, while it loads
    bool cover_after_load_ = false; // the shown track's cover is read once the track's load has come back
    std::unique_ptr<CoverJob> cover_ahead_; // the next track's
    std::vector<std::unique_ptr<CoverJob>> retired_;
    // The title, artist and time as last rendered, with their widths as the font measures them (which decide
    // the slide), and the "Next" line: rendered again only when a text changes. Four texts, however long: the
    // screen shows no more, and a byte bound would have a long title and its artist drop each other every
    // frame.
    TextCache texts_ { 4, std::numeric_limits<std::size_t>::max() };
    int time_width_ = 0; // the width of the time line drawn last
    // Of the frame drawn last: the title's and the artist's rows (empty: none) and the columns their texts
    // stood at, what the bar and the time showed, and whether the two rows may be drawn alone.
    Rect title_row_;
    Rect artist_row_;
    int title_column_ = 0;
    int artist_column_ = 0;
    std::uint64_t progress_drawn_ = 0;
    bool lines_alone_ = false;
};

} // namespace orro
