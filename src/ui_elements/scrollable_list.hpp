// The one list widget: a column of text rows of equal height in a fixed rectangle, scrolled by whole rows
// with the wheel, kept on the selection by the arrow keys, reporting a choice by its row's text.
#pragma once

#include "base/geometry.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"
#include "ui_elements/text_cache.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orro {

// The texts of a list's rows. The list either owns them or reads them through from their owner: a song list
// of 100,000 tracks shows the titles of the tracks themselves rather than a copy of each. A reader must stay
// valid, and give the same texts, for as long as the list lives. A row's text is a view, valid as long as its
// owner's text.
class ListItems {
public:
    using Reader = std::function<std::string_view(std::size_t)>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        const_iterator(const ListItems* items, std::size_t i)
            : items_(items)
            , i_(static_cast<difference_type>(i))
        {
        }
        reference operator*() const { return (*items_)[static_cast<std::size_t>(i_)]; }
        reference operator[](difference_type n) const { return *(*this + n); }
        const_iterator& operator++() { return ++i_, *this; }
        const_iterator operator++(int) { return { items_, static_cast<std::size_t>(i_++) }; }
        const_iterator& operator--() { return --i_, *this; }
        const_iterator operator--(int) { return { items_, static_cast<std::size_t>(i_--) }; }
        const_iterator& operator+=(difference_type n) { return i_ += n, *this; }
        const_iterator& operator-=(difference_type n) { return i_ -= n, *this; }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b)
        {
            return a.i_ - b.i_;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.i_ <=> b.i_; }

    private:
        const ListItems* items_ = nullptr;
        difference_type i_ = 0;
    };
    using value_type = std::string_view;
    using iterator = const_iterator;

    ListItems() = default;
    ListItems(std::vector<std::string> texts)
        : owned_(std::move(texts))
        , count_(owned_.size())
    {
    }
    ListItems(std::initializer_list<std::string> texts)
        : ListItems(std::vector<std::string>(texts))
    {
    }
    // `count` rows whose texts `read` gives.
    ListItems(std::size_t count, Reader read)
        : count_(count)
        , read_(std::move(read))
    {
    }

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Whether the texts are read through from their owner rather than held.
    bool reads_through() const { return static_cast<bool>(read_); }
    std::string_view operator[](std::size_t i) const
    {
        return read_ ? read_(i) : std::string_view(owned_[i]);
    }
    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, count_ }; }

    // Equal to any sequence of the same texts.
    template <typename Texts> friend bool operator==(const ListItems& a, const Texts& b)
    {
        return std::equal(a.begin(), a.end(), std::begin(b), std::end(b));
    }

private:
    std::vector<std::string> owned_;
    std::size_t count_ = 0;
    Reader read_;
};

// The one list widget. With touch on (`set_touch`) it is also driven by a finger: a press marks the row under
// it at once, a release within TAP_SLOP pixels of the press chooses that row (`take_tap`), a drag moves the
// content with the finger, a fling glides on and slows down, and a strip along the right edge puts the list
// at the proportion of a press on it. Keys and the wheel work as without touch.
class ScrollableList {
public:
    // The look of every list, the screens' own rows included: rounded corners, the selected row's outline
    // width and the text's inset from the row's left edge.
    static constexpr int CORNER_RADIUS = 4;
    static constexpr int OUTLINE_WIDTH = 2;
    static constexpr int TEXT_INSET = 5;

    using Callback = std::function<void(const std::string&)>;
    using Icons = std::vector<std::optional<DrawSurface>>;

    // `icons`, when not empty, gives row i the picture in entry i (rows beyond it have none). A list that
    // holds its texts keeps an empty picture slot for each row when given none; a list that reads its texts
    // through from their owner (a song list may have 100,000 rows) keeps none. The list keeps its font by
    // reference: the font must outlive it.
    ScrollableList(ListItems items, Rect rect, const Font& font, int line_height, Color text_color,
        Color bg_color, Color sel_color, Callback callback = {}, Icons icons = {},
        Point icon_size = { 24, 24 }, int icon_padding = 5);

    ScrollableList(const ScrollableList&) = delete;
    ScrollableList& operator=(const ScrollableList&) = delete;

    void set_enabled(bool flag);
    // Scrolls just far enough that the selected row is wholly in view (when the area is tall enough).
    void _ensure_visible();
    void handle_event(const InputEvent& event);
    // Hover from the pointer's current position.
    void update();
    void draw(DrawSurface& surface);
    // What its drawing, and its owners' drawing of its rows, read that changes from frame to frame: the
    // scroll position, selection, hover, and with touch the finger's gesture and a glide.
    std::uint64_t look() const;

    // The row under a point of the target, if the point is inside the area and a row is there.
    std::optional<std::size_t> row_at(Point p) const;

    // ---- Jumps (opt-in: `jumps`) ----
    // PageUp and PageDown move the selection by a page (the rows that the area holds, at least one), Home and
    // End to the first and the last row, and a typed letter or digit to the next row after the selection
    // whose text starts with it, case and accents folded (utf8::fold_first), going round from the last row
    // to the first. Each keeps the selection in view. An empty list takes none of them. Without `jumps`
    // these keys do nothing.
    bool jumps = false;
    // Whether the last event was a jump (at an end, one that left the selection where it was counts); once.
    bool take_jump();
    int page_rows() const;

    // ---- Touch ----
    static constexpr int TAP_SLOP = 10; // pixels a finger may stray and still tap
    static constexpr int STRIP_WIDTH = 32; // the strip's hit area, at the right edge of the window
    static constexpr int STRIP_BAR = 6; // the width of the drawn track and thumb
    static constexpr int STRIP_MIN_THUMB = 24;
    static constexpr double FLING_DECAY_MS = 250.0; // the glide's speed falls by e every this many ms
    static constexpr double FLING_MIN_SPEED = 60.0; // pixels a second: slower releases do not glide
    static constexpr double FLING_MAX_SPEED = 8000.0;
    static constexpr std::uint64_t FLING_MAX_MS = 1000; // a glide never lasts longer
    static constexpr std::uint64_t FLING_WINDOW_MS = 100; // the finger's speed is taken over this time
    static constexpr std::size_t MAX_SAMPLES = 64; // the finger's places kept for its speed

    // What the strip shows while it is dragged: the first letter of the top row, or its number.
    enum class StripLabel { Letter, RowNumber };

    // Ends a finger's press without acting: its release chooses nothing, the row it marked is no longer
    // marked, later motions move nothing, and a glide stops.
    void cancel_gesture();
    // Turns touch on. `strip` is the strip's hit area (none: no strip).
    void set_touch(std::optional<Rect> strip, StripLabel label);
    // The row that a tap chose in the last event, once; the callback was called with its text.
    std::optional<std::size_t> take_tap();
    // With `long_press_ms` set (0: off), a finger held that long on a row without a drag and then lifted is a
    // long press, not a tap: it selects the row (no callback) and is given here, once.
    std::optional<std::size_t> take_long_press();
    std::uint64_t long_press_ms = 0;
    // Whether the strip is there: touch on, a strip given and the rows longer than the area.
    bool strip_shown() const;
    // The strip's thumb: where the view stands in the rows and how much of them it shows.
    Rect strip_thumb() const;
    // While the strip is dragged: the label to show (the top row's first character or its number).
    std::optional<std::string> strip_label() const;
    // The strip, when shown, and its label while dragged. The song, album and artist screens call it.
    void draw_touch(DrawSurface& surface, Color track_color, Color thumb_color, Color label_text);
    bool gliding() const { return fling_speed_ != 0.0; }
    double fling_speed() const { return fling_speed_; } // pixels a second of content, + toward the end

    // Fields, read (and `selected_index` written) by the owners.
    ListItems items;
    Rect rect;
    const Font& font;
    int line_h;
    Color text_color;
    Color bg_color;
    Color sel_color;
    Callback callback;
    Icons icons;
    Point icon_size; // (width, height)
    int icon_padding;
    bool enabled = true;
    int offset_y = 0;
    std::optional<std::size_t> hover_index;
    std::size_t selected_index = 0;
    int max_offset = 0;

    bool touch = false;
    std::optional<Rect> strip;
    StripLabel strip_label_kind = StripLabel::RowNumber;

private:
    void clamp_offset(long long offset);
    bool jump(const InputEvent& event);
    void touch_event(const InputEvent& event);
    void touch_update();
    void strip_to(int y);
    void stop_gesture();

    // One finger on the list (or on its strip).
    struct Gesture {
        bool on_strip = false;
        bool dragging = false;
        bool stopped_glide = false; // the press stopped a glide: its release chooses nothing
        int button = 1;
        Point start;
        int start_offset = 0;
        std::optional<std::size_t> row;
        std::uint64_t pressed_at = 0;
    };
    struct Sample {
        std::uint64_t at;
        int y;
    };
    std::optional<Gesture> gesture_;
    std::vector<Sample> samples_; // the finger's recent places, for the glide's speed
    std::optional<std::size_t> tap_;
    std::optional<std::size_t> long_press_;
    bool jumped_ = false;
    double fling_speed_ = 0.0;
    double fling_offset_ = 0.0;
    std::uint64_t fling_start_ = 0;
    std::uint64_t fling_last_ = 0;

    // Each row's picture scaled to `icon_size`, made when first drawn and again when the picture (by its
    // identity, DrawSurface::id) or the size changes.
    struct ScaledIcon {
        std::uint64_t source = 0;
        DrawSurface image;
    };

    TextCache texts_;
    std::vector<ScaledIcon> scaled_icons_;
};

} // namespace orro
