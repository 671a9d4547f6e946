/*
 * Searches the tracks as text is typed and shows the matches as one list: songs, then albums, then
 * artists. An event goes to the back control, then the on-screen keys, then the box or the list;
 * if the box's text differs afterwards, refresh() searches again and builds a new list. Focus is
 * either in the box or in the matches, as `box.active` says, and `selected_index` holds the marked
 * row, empty when none is marked. row_text(), answer() and draw_row() number the rows alike, so a
 * change to that order has to reach all three.
 */
#include "screens/search_screen.hpp"

#include "base/durations.hpp"
#include "base/fingerprint.hpp"
#include "base/utf8.hpp"
#include "screens/list_screen.hpp"

#include <algorithm>
#include <utility>

namespace orro {

namespace {

constexpr int TEXT_INSET = ScrollableList::TEXT_INSET;
constexpr int KEY_GAP = 2; // drawn inside each cell, all round; the whole cell takes the finger
constexpr const char* LETTER_ROWS[] = { "qwertyuiop", "asdfghjkl", "zxcvbnm" };
constexpr const char* DIGIT_ROW = "1234567890";
const std::string BACKSPACE = "\b";
const std::string SWITCH; // the key between letters and digits types nothing

// Whether the event carries text to type: valid UTF-8, printable throughout. The check for empty
// text is needed because all_of is true of an empty range, which would make a key without text
// count as typing.
bool types_text(const InputEvent& event)
{
    bool valid = false;
    const std::u32string typed = utf8::decode(event.text, &valid);
    return valid && !typed.empty() && std::all_of(typed.begin(), typed.end(), utf8::is_printable);
}

} // namespace

SearchScreen::SearchScreen(const TrackList& tracks, const FontSet& fonts, const Palette& colors,
    DrawSurface& screen_, const SearchBoxStyle& box_style, Touch touch, const CollectionRules& rules)
    : screen(screen_)
    , font(fonts.item)
    , small_font(fonts.small)
    , text_color(colors.text)
    , sel_color(colors.accent)
    , area(touch == Touch::On ? TOUCH_AREA : AREA)
    , box(touch == Touch::On ? TOUCH_BOX : BOX, box_style, "Title, album or artist")
    , search_(tracks, rules)
    , touch_(touch == Touch::On)
    , key_style_ { box_style.font, KEY_FILL, colors.accent, colors.text, 6 }
    , texts_(texts_to_keep(area, LINE_HEIGHT))
{
    box.active = true; // typing goes to the box from the start
    box.max_length = SongSearch::MAX_QUERY; // what is searched is all it holds
    if (touch_) {
        back.emplace(BackControlStyle { sel_color, MARK_TEXT });
        lay_out_keys();
    }
    // Sets `matches_` and `list`, which the other methods dereference without a check, so it has
    // to run before the constructor ends.
    refresh();
}

// The cells on a grid of ten columns, centred at the window's bottom. The second row is nine
// letters and backspace in column 9; the third is the switch key in column 0, seven letters in
// columns 1 to 7 and a space bar over 8 and 9. Digits replace the first row alone, also ten keys,
// so each cell keeps its index and place when `digits_` flips.
std::vector<SearchScreen::KeyCell> SearchScreen::keyboard() const
{
    std::vector<KeyCell> cells;
    const int top = screen.height() - KEY_ROWS * KEY_H;
    const int left = (screen.width() - 10 * KEY_W) / 2;
    const auto cell = [&](int column, int row, int width = 1) {
        return Rect { left + column * KEY_W, top + row * KEY_H, width * KEY_W, KEY_H };
    };
    const std::string first = digits_ ? DIGIT_ROW : LETTER_ROWS[0];
    for (int c = 0; c < static_cast<int>(first.size()); ++c)
        cells.push_back({ cell(c, 0), first.substr(static_cast<std::size_t>(c), 1) });
    const std::string second = LETTER_ROWS[1];
    for (int c = 0; c < static_cast<int>(second.size()); ++c)
        cells.push_back({ cell(c, 1), second.substr(static_cast<std::size_t>(c), 1) });
    cells.push_back({ cell(9, 1), BACKSPACE });
    cells.push_back({ cell(0, 2), SWITCH });
    const std::string third = LETTER_ROWS[2];
    for (int c = 0; c < static_cast<int>(third.size()); ++c)
        cells.push_back({ cell(c + 1, 2), third.substr(static_cast<std::size_t>(c), 1) });
    cells.push_back({ cell(8, 2, 2), " " });
    return cells;
}

// Fills `keys_` and `key_types_` in the order of keyboard(), because handle_event() finds a cell
// by index and looks up what it types under the same index. The buttons get an empty callback:
// they are for drawing, and presses are matched against the cells.
void SearchScreen::lay_out_keys()
{
    keys_.clear();
    key_types_.clear();
    for (const KeyCell& key : keyboard()) {
        std::string label = key.types;
        if (key.types == BACKSPACE)
            label = BACKSPACE_LABEL;
        else if (key.types == SWITCH)
            label = digits_ ? LETTERS_LABEL : DIGITS_LABEL;
        else if (key.types == " ")
            label = SPACE_LABEL;
        const Rect drawn { key.cell.x + KEY_GAP, key.cell.y + KEY_GAP, key.cell.w - 2 * KEY_GAP,
            key.cell.h - 2 * KEY_GAP };
        keys_.emplace_back(label, drawn, key_style_, Button::Callback {});
        key_types_.push_back(key.types);
    }
}

// Turns an on-screen key into the key event a keyboard would send, so the box edits its text in
// one way for both. It does not search; the caller compares the text and refreshes.
void SearchScreen::press_key(const std::string& types)
{
    box.active = true;
    selected_index.reset();
    if (types == SWITCH) {
        digits_ = !digits_;
        lay_out_keys();
        // `types` may be an element of `key_types_`, which lay_out_keys() has just cleared, so it
        // must not be read after that call.
        return;
    }
    if (types == BACKSPACE)
        box.handle_event(InputEvent::key_press(Key::Backspace));
    else
        box.handle_event(InputEvent::key_press(Key::None, types));
}

// Takes the songs' count, then the albums', off the row until it falls within a group. With 3
// songs and 2 albums, row 4 becomes 1, the second album. A null song or a row past the end gives
// an empty text.
std::string_view SearchScreen::row_text(std::size_t row) const
{
    const SearchMatches& m = *matches_;
    if (row < m.songs.size())
        return m.songs[row] ? m.songs[row]->title() : std::string_view();
    row -= m.songs.size();
    if (row < m.albums.size())
        return search_.albums().name(m.albums[row]);
    row -= m.albums.size();
    return row < m.artists.size() ? search_.artists().name(m.artists[row]) : std::string_view();
}

void SearchScreen::refresh()
{
    // Set before the list is built, as the list's row callback reads it through row_text(). That
    // callback holds `this`, so the screen must stay at its address while the list lives.
    matches_ = &search_.find(box.text_utf8());
    // The old row number would mark a different match in the new list.
    selected_index.reset();
    list.reset();
    list.emplace(ListItems(matches_->size(), [this](std::size_t i) { return row_text(i); }), area, font,
        LINE_HEIGHT, text_color, text_color, sel_color);
    list->jumps = true; // pages and ends; typed letters go to the box
    if (touch_)
        list->set_touch(touch_strip(screen.width(), area), ScrollableList::StripLabel::RowNumber);
}

// A song is answered with the whole list of matched songs and its place there, so the player has
// the other matches too; an album or artist gives its own tracks. A row past the end gives the
// empty answer.
ScreenResult SearchScreen::answer(std::size_t row)
{
    const SearchMatches& m = *matches_;
    if (row < m.songs.size())
        return result::PlayList { m.songs, row };
    row -= m.songs.size();
    if (row < m.albums.size())
        return result::SelectAlbum { search_.albums().tracks(m.albums[row]) };
    row -= m.albums.size();
    if (row < m.artists.size())
        return result::SelectArtist { search_.artists().tracks(m.artists[row]) };
    return {};
}

ScreenResult SearchScreen::handle_event(const InputEvent& event)
{
    if (back && back->pressed(event))
        return result::Back {};
    // Kept to tell an edit from a cursor move: with the text unchanged, the list and its scroll
    // position stay.
    const std::u32string before = box.text;
    ScreenResult result;
    if (touch_ && event.is_press(1)) {
        const std::vector<KeyCell> cells = keyboard();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (cells[i].cell.contains(event.pos)) {
                press_key(key_types_[i]);
                if (box.text != before)
                    refresh();
                // Leaves before the box sees the press, which lies outside it and would take its
                // focus.
                return {};
            }
        }
    }
    const std::size_t rows = list->items.size();
    if (event.kind == InputEvent::Kind::KeyPress) {
        if (box.active) {
            if (event.key == Key::Down || event.key == Key::Enter) {
                // Down or Enter steps from the box to the first match, so choosing it takes a
                // second Enter. Without matches the box keeps the focus.
                if (rows > 0) {
                    box.active = false;
                    list->selected_index = 0;
                    selected_index = 0;
                    list->_ensure_visible();
                }
                return {};
            }
            box.handle_event(event);
        } else if (types_text(event) || event.key == Key::Backspace || event.key == Key::Delete
            || event.key == Key::Left || event.key == Key::Right) {
            // Typing in the matches goes on in the box.
            box.active = true;
            selected_index.reset();
            box.handle_event(event);
        } else if (event.key == Key::Up && list->selected_index == 0) {
            // Up on the first match returns to the box; on a later row it falls through to the
            // list.
            box.active = true;
            selected_index.reset();
        } else if (event.key == Key::Enter) {
            // Fails for an empty list too, where the selected index 0 is not below 0 rows.
            if (list->selected_index < rows)
                result = answer(list->selected_index);
        } else {
            list->handle_event(event);
            // The list has a selection even while no row is marked, so the mark follows it just
            // for keys that move it.
            if (event.key == Key::Down || event.key == Key::Up || list->take_jump())
                selected_index = list->selected_index;
        }
    } else {
        // A press sets the box's focus by its place; the list takes presses, the wheel and a finger.
        box.handle_event(event);
        list->handle_event(event);
        if (const auto tapped = list->take_tap())
            return answer(*tapped);
        if (event.kind == InputEvent::Kind::ButtonPress && !touch_ && list->row_at(event.pos))
            selected_index = list->selected_index;
    }
    // Comes last because refresh() replaces the list used above.
    if (box.text != before)
        refresh();
    return result;
}

void SearchScreen::update()
{
    box.update();
    list->update();
    // Makes the marked row the list's selection again each frame and keeps it in view. With touch
    // this is left out, so that a drag may scroll the mark away.
    if (selected_index && !touch_) {
        list->selected_index = *selected_index;
        list->_ensure_visible();
    }
}

// The matches need no entry of their own: they are replaced only when the box's text changes, and
// that is folded in.
std::optional<std::uint64_t> SearchScreen::look() const
{
    Fingerprint f;
    f.add(box.text_utf8()).add(box.active ? 1U : 0U).add(box.cursor_visible ? 1U : 0U).add(box.cursor_pos);
    f.add(list->look()).add(selected_index).add(digits_ ? 1U : 0U);
    return f.value();
}

void SearchScreen::draw()
{
    texts_.new_frame();
    const Rect saved_clip = screen.clip();
    // A text longer than the box is cut at its edge.
    screen.set_clip(box.rect);
    box.draw(screen);
    screen.set_clip(area);
    for_each_shown_row(area, LINE_HEIGHT, list->offset_y, list->items.size(), [&](std::size_t row, int y) {
        draw_row(row, y);
        // draw_row() leaves the clip narrowed to its text column, which would cut off the next
        // row's mark and label.
        screen.set_clip(area);
    });
    // An empty box shows no message, as nothing has been searched for yet.
    if (list->items.empty() && !box.text.empty()) {
        const DrawSurface& none = texts_.get(font, "No matches", text_color);
        blit(screen, none, { area.x + TEXT_INSET, area.y + floor_div(LINE_HEIGHT - none.height(), 2) });
    }
    // The keys and the back control are drawn under the caller's clip, not the rows' area.
    screen.set_clip(saved_clip);
    if (touch_) {
        list->draw_touch(screen, STRIP_TRACK, sel_color, MARK_TEXT);
        back->draw(screen);
        for (const Button& key : keys_)
            key.draw(screen);
    }
}

// Draws the right-hand label first, since its width decides how much room the row's text has.
void SearchScreen::draw_row(std::size_t row, int y)
{
    draw_row_mark(screen, *list, selected_index, row, { area.x, y, area.w, LINE_HEIGHT }, sel_color);
    const SearchMatches& m = *matches_;
    // At the right: a song's duration, or what kind of row it is.
    std::string label;
    const Font* label_font = &font;
    if (row < m.songs.size()) {
        label = format_duration(m.songs[row] ? m.songs[row]->length : 0.0);
    } else {
        label = row < m.songs.size() + m.albums.size() ? "album" : "artist";
        label_font = &small_font;
    }
    const DrawSurface& right = texts_.get(*label_font, label, text_color);
    // floor_div rounds down for negative numbers too: a label 3 pixels taller than the row starts
    // at -2, where plain division gives -1.
    blit(screen, right,
        { area.right() - right.width() - TEXT_INSET, y + floor_div(LINE_HEIGHT - right.height(), 2) });
    // Three insets: left of the text, between text and label, and right of the label. With a width
    // of 400, a label of 50 and an inset of 10, the text gets 320, from 10 to 330, and the label
    // starts at 340.
    const Rect column { area.x + TEXT_INSET, y, area.w - right.width() - 3 * TEXT_INSET, LINE_HEIGHT };
    // Cut to the area as well, because a row scrolled partly out at the top or bottom reaches
    // beyond it.
    screen.set_clip(column.intersection(area));
    const DrawSurface& text = texts_.get(font, row_text(row), text_color);
    blit(screen, text, { area.x + TEXT_INSET, y + floor_div(LINE_HEIGHT - text.height(), 2) });
}

} // namespace orro
