// The search screen: a text entry box and, below it, the matches of what is typed, updated at each keystroke:
// the songs whose title, album or artist holds every word, then the albums and artists whose names do. With
// touch on, an on-screen keyboard fills the lower part of the window.
#pragma once

#include "screens/screen.hpp"
#include "screens/song_search.hpp"
#include "ui_elements/back_control.hpp"
#include "ui_elements/button.hpp"
#include "ui_elements/scrollable_list.hpp"
#include "ui_elements/search_box.hpp"
#include "ui_elements/text_cache.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orro {

class SearchScreen final : public Screen {
public:
    static constexpr int LINE_HEIGHT = 40;
    static constexpr Rect BOX { 16, 8, 448, 40 };
    static constexpr Rect AREA { 16, 56, 448, 256 };
    // With touch on: the box beside the back control, the matches between it and the keyboard, whose keys
    // are KEY_W x KEY_H cells (each a whole cell to the finger) in KEY_ROWS rows at the bottom.
    static constexpr Rect TOUCH_BOX { 52, 6, 412, 40 };
    static constexpr Rect TOUCH_AREA { 16, 52, 424, 144 };
    static constexpr int KEY_W = 48;
    static constexpr int KEY_H = 40;
    static constexpr int KEY_ROWS = 3;
    static constexpr Color KEY_FILL { 60, 66, 80 };
    static constexpr Color STRIP_TRACK { 80, 86, 100 };
    static constexpr Color MARK_TEXT { 255, 255, 255 };
    // What the keyboard's special keys show.
    static inline const std::string BACKSPACE_LABEL = "\u2190";
    static inline const std::string SPACE_LABEL = "space";
    static inline const std::string DIGITS_LABEL = "123";
    static inline const std::string LETTERS_LABEL = "abc";

    // `box_style` is the entry box's look; the keyboard's labels take its font. The album and artist rows
    // are grouped as the album and artist screens group them under `rules`.
    SearchScreen(const TrackList& tracks, const FontSet& fonts, const Palette& colors, DrawSurface& screen,
        const SearchBoxStyle& box_style, Touch touch = Touch::Off, const CollectionRules& rules = {});
    SearchScreen(const SearchScreen&) = delete;
    SearchScreen& operator=(const SearchScreen&) = delete;

    // Typing goes to the box; Down or Enter moves to the matches, Up on the first match back to the box;
    // Enter on a match answers it: a song as PLAY_LIST over the matching songs, an album or artist as its
    // tracks. Back for the back control (Escape is the frame loop's).
    ScreenResult handle_event(const InputEvent& event) override;
    void update() override;
    void draw() override;
    bool covers_window() const override { return false; }
    // The box (text, focus, cursor), the list's look and the outlined match, the keyboard's layer.
    std::optional<std::uint64_t> look() const override;

    // The typed text, and the matches shown for it.
    std::string query() const { return box.text_utf8(); }
    const SearchMatches& matches() const { return *matches_; }
    // Whether the keys move in the matches (else they type into the box).
    bool in_list() const { return !box.active; }

    // One key of the on-screen keyboard: its cell, and what it types ("\b" for Backspace, "" for the key
    // that switches between letters and digits).
    struct KeyCell {
        Rect cell;
        std::string types;
    };
    std::vector<KeyCell> keyboard() const;

    DrawSurface& screen;
    const Font& font;
    const Font& small_font;
    Color text_color;
    Color sel_color;
    Rect area;
    SearchBox box;
    std::optional<ScrollableList> list; // over the matches, made anew for each text
    std::optional<std::size_t> selected_index; // the match outlined, once the keys are in the list
    std::optional<BackControl> back; // with touch on

private:
    void refresh();
    ScreenResult answer(std::size_t row);
    std::string_view row_text(std::size_t row) const;
    void press_key(const std::string& types);
    void lay_out_keys();
    void draw_row(std::size_t row, int y);

    SongSearch search_;
    const SearchMatches* matches_ = nullptr;
    SearchMatches none_;
    bool touch_ = false;
    bool digits_ = false;
    ButtonStyle key_style_;
    std::vector<Button> keys_;
    std::vector<std::string> key_types_;
    TextCache texts_;
};

} // namespace orro
