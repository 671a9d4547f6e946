// The song list screen.
#pragma once

#include "library/track.hpp"
#include "screens/screen.hpp"
#include "ui_elements/back_control.hpp"
#include "ui_elements/scrollable_list.hpp"
#include "ui_elements/text_cache.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orro {

// The song list: every track of a list as a row with its title and duration. The list widget does the input,
// hover and scrolling; the screen draws its own rows, with a title that crawls sideways when it does not fit.
class SongSelector final : public Screen {
public:
    static constexpr Rect DEFAULT_AREA { 16, 16, 448, 288 };
    static constexpr int DEFAULT_LINE_HEIGHT = 40;
    // The area with touch on: below the back control, and clear of the scroll strip at the right edge.
    static constexpr Rect TOUCH_AREA { 16, 52, 424, 252 };
    static constexpr Color STRIP_TRACK { 80, 86, 100 };
    static constexpr Color STRIP_LABEL { 255, 255, 255 };
    // The title crawl: one pixel every CRAWL_STEP_MS milliseconds, then CRAWL_GAP steps of empty column.
    static constexpr unsigned CRAWL_STEP_MS = 150;
    static constexpr int CRAWL_GAP = 20;

    SongSelector(TrackList tracks, const FontSet& fonts, const Palette& colors, DrawSurface& screen,
        Rect area = DEFAULT_AREA, int line_height = DEFAULT_LINE_HEIGHT, Touch touch = Touch::Off);
    // The same over a list that the caller keeps, unchanged and at its place, for as long as the screen
    // lives: the list of all tracks is then held once, not a second time by its screen (a pointer a track).
    struct Borrowed {
        const TrackList& tracks;
    };
    SongSelector(Borrowed borrowed, const FontSet& fonts, const Palette& colors, DrawSurface& screen,
        Rect area = DEFAULT_AREA, int line_height = DEFAULT_LINE_HEIGHT, Touch touch = Touch::Off);
    SongSelector(const SongSelector&) = delete;
    SongSelector& operator=(const SongSelector&) = delete;

    // The list's callback: selects the row the list chose when it holds the chosen text, else the first track
    // whose title is that text.
    void on_select(const std::string& text);

    // Answers nothing, BACK (Escape, or a press on the back control) or PLAY_SONG with an index into `tracks`
    // (Enter, or a tap on a row).
    ScreenResult handle_event(const InputEvent& event) override;
    // Hover, and once the screen has a selection, keeps the list on it and the view showing it.
    void update() override;
    void cancel_gesture() override { list.cancel_gesture(); }
    void draw() override;
    std::optional<std::uint64_t> look() const override;
    // As titles crawl, only their columns change from one step to the next: the look of everything else,
    // and the columns drawn alone (the whole frame drawn again within each).
    std::optional<std::uint64_t> look_apart() const override;
    std::vector<Rect> draw_part() override;
    bool covers_window() const override { return true; }

    DrawSurface& screen;
    const Font& font;
    Color text_color;
    Color sel_color;
    Color bg_color;
    Color window_color; // the palette's background, which the screen fills the window with
    Rect rect;
    int line_height;

private:
    TrackList owned_tracks_; // the screen's own list, unless it is borrowed

public:
    const TrackList& tracks;
    ListItems items; // the titles of `tracks`, read through
    ScrollableList list;
    std::optional<std::size_t> selected_index;
    std::optional<BackControl> back; // with touch on
    // With the play queue on (`player.queue`): Q (in either case) on a row, or in touch mode a long press,
    // answers ENQUEUE with its index,
    // before the list sees the key, and a strip at the foot of the list says "Queued: <title>" for
    // CONFIRM_MS milliseconds.
    bool queueing = false;
    static constexpr std::uint64_t CONFIRM_MS = 1500;
    static constexpr int CONFIRM_HEIGHT = 32;
    // In touch mode, a finger held this long on a row (without a drag) queues it instead of playing it.
    static constexpr std::uint64_t LONG_PRESS_MS = 600;

private:
    SongSelector(TrackList owned, const TrackList* borrowed, const FontSet& fonts, const Palette& colors,
        DrawSurface& screen, Rect area, int line_height, Touch touch);
    void draw_row(std::size_t i, int y, std::uint64_t ticks);
    static std::uint16_t title_hash(std::string_view title);

    // A short hash of each row's title, in row order: what on_select walks to find a title's first row (two
    // bytes a row; the rare row whose hash matches another title's is told apart by its text).
    std::vector<std::uint16_t> title_hashes_;

    TextCache texts_;
    bool crawling_ = false; // a title drawn in the last frame crawls
    std::vector<Rect> crawl_columns_; // where the crawling titles of the last frame stand
    std::string confirmation_; // the queued song's strip, shown until `confirm_until_`
    std::uint64_t confirm_until_ = 0;
};

} // namespace orro
