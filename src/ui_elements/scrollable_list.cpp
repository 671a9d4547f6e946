#include "ui_elements/scrollable_list.hpp"

#include "base/fingerprint.hpp"
#include "base/utf8.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace orro {

namespace {

int clamp_to_int(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// Whether a finger at `p` has strayed further than `slop` from where it pressed, on either axis.
bool strayed(Point from, Point p, int slop)
{
    return std::llabs(static_cast<long long>(p.y) - from.y) > slop
        || std::llabs(static_cast<long long>(p.x) - from.x) > slop;
}

// The offset that puts the content where a finger dragged it from `from` to `p`, started at `offset`.
long long dragged_offset(int offset, Point from, Point p)
{
    return static_cast<long long>(offset) - (static_cast<long long>(p.y) - from.y);
}

// The first character of a row's text as it stands (the rows are sorted by code point, upper-case letters
// before lower-case ones, so the case is where the user is), whole: a letter with its marks, an emoji with
// its modifiers, a flag; "?" for a text that does not start with a character.
std::string first_letter(std::string_view text)
{
    if (!utf8::decode_char(text))
        return "?";
    return std::string(text.substr(0, utf8::first_grapheme_bytes(text)));
}

} // namespace

ScrollableList::ScrollableList(ListItems items_, Rect rect_, const Font& font_, int line_height,
    Color text_color_, Color bg_color_, Color sel_color_, Callback callback_, Icons icons_, Point icon_size_,
    int icon_padding_)
    : items(std::move(items_))
    , rect(rect_)
    , font(font_)
    , line_h(std::max(line_height, 1))
    , text_color(text_color_)
    , bg_color(bg_color_)
    , sel_color(sel_color_)
    , callback(std::move(callback_))
    , icons(std::move(icons_))
    , icon_size(icon_size_)
    , icon_padding(icon_padding_)
{
    if (icons.empty() && !items.reads_through())
        icons.resize(items.size());
    const long long content = static_cast<long long>(items.size()) * line_h;
    max_offset = clamp_to_int(std::max(0LL, content - rect.h));
}

void ScrollableList::set_enabled(bool flag)
{
    enabled = flag;
    if (!flag) {
        hover_index.reset();
        gesture_.reset();
        samples_.clear();
        fling_speed_ = 0.0;
    }
}

void ScrollableList::clamp_offset(long long offset)
{
    offset_y = clamp_to_int(std::max(0LL, std::min(offset, static_cast<long long>(max_offset))));
}

void ScrollableList::_ensure_visible()
{
    const long long top = static_cast<long long>(std::min<std::size_t>(selected_index, INT_MAX)) * line_h;
    const long long bottom = top + line_h;
    long long offset = offset_y;
    if (top < offset)
        offset = top;
    else if (bottom > offset + rect.h)
        offset = bottom - rect.h;
    clamp_offset(offset);
}

std::optional<std::size_t> ScrollableList::row_at(Point p) const
{
    if (!rect.contains(p))
        return std::nullopt;
    const long long row = (static_cast<long long>(p.y) - rect.y + offset_y) / line_h;
    if (row < 0 || static_cast<unsigned long long>(row) >= items.size())
        return std::nullopt;
    return static_cast<std::size_t>(row);
}

int ScrollableList::page_rows() const
{
    return std::max(1, rect.h / line_h);
}

bool ScrollableList::take_jump()
{
    return std::exchange(jumped_, false);
}

bool ScrollableList::jump(const InputEvent& event)
{
    if (items.empty())
        return false;
    const std::size_t last = items.size() - 1;
    const std::size_t at = std::min(selected_index, last);
    const auto page = static_cast<std::size_t>(page_rows());
    switch (event.key) {
    case Key::PageUp:
        selected_index = at - std::min(at, page);
        return true;
    case Key::PageDown:
        selected_index = at + std::min(last - at, page);
        return true;
    case Key::Home:
        selected_index = 0;
        return true;
    case Key::End:
        selected_index = last;
        return true;
    case Key::None:
        break;
    default:
        return false;
    }
    // One typed letter or digit; the walk goes round the rows once at most.
    const auto typed = utf8::decode_char(event.text);
    if (!typed || typed->length != event.text.size() || !utf8::is_letter_or_digit(typed->code_point))
        return false;
    const char32_t wanted = utf8::fold_first(event.text);
    if (wanted == 0)
        return false;
    for (std::size_t step = 1; step <= items.size(); ++step) {
        const std::size_t i = (at + step) % items.size();
        if (utf8::fold_first(items[i]) == wanted) {
            selected_index = i;
            return true;
        }
    }
    return false;
}

void ScrollableList::handle_event(const InputEvent& event)
{
    jumped_ = false;
    if (!enabled)
        return;
    if (touch) {
        const auto k = event.kind;
        if (k == InputEvent::Kind::ButtonPress || k == InputEvent::Kind::ButtonRelease
            || k == InputEvent::Kind::Motion) {
            touch_event(event);
            return;
        }
        if (k == InputEvent::Kind::Wheel || k == InputEvent::Kind::KeyPress)
            fling_speed_ = 0.0; // keys and the wheel take over from a glide
    }
    switch (event.kind) {
    case InputEvent::Kind::ButtonPress:
        // Any button: the wheel never arrives here, it is an event of its own.
        if (const auto row = row_at(event.pos)) {
            selected_index = *row;
            _ensure_visible();
            if (callback)
                callback(std::string(items[*row]));
        }
        break;
    case InputEvent::Kind::Wheel:
        clamp_offset(static_cast<long long>(offset_y) - static_cast<long long>(event.wheel) * line_h);
        break;
    case InputEvent::Kind::KeyPress:
        if (event.key == Key::Down) {
            if (selected_index + 1 < items.size()) {
                ++selected_index;
                _ensure_visible();
            }
        } else if (event.key == Key::Up) {
            if (selected_index > 0) {
                --selected_index;
                _ensure_visible();
            }
        } else if (event.key == Key::Enter || event.key == Key::KeypadEnter) {
            if (selected_index < items.size() && callback)
                callback(std::string(items[selected_index]));
        } else if (jumps && jump(event)) {
            _ensure_visible();
            jumped_ = true;
        }
        break;
    default:
        break;
    }
}

void ScrollableList::update()
{
    if (!enabled)
        return;
    if (touch) {
        touch_update();
        return;
    }
    hover_index = row_at(pointer_position());
}

std::uint64_t ScrollableList::look() const
{
    Fingerprint f;
    f.add(items.size()).add_signed(offset_y).add(hover_index).add(selected_index).add(enabled ? 1U : 0U);
    f.add_signed(rect.x).add_signed(rect.y).add_signed(rect.w).add_signed(rect.h);
    if (touch) {
        f.add(gesture_.has_value() ? 1U : 0U).add(fling_speed_ != 0.0 ? 1U : 0U);
        if (gesture_)
            f.add(gesture_->on_strip ? 1U : 0U).add(gesture_->dragging ? 1U : 0U).add(gesture_->row);
    }
    return f.value();
}

void ScrollableList::set_touch(std::optional<Rect> strip_, StripLabel label)
{
    touch = true;
    strip = strip_;
    strip_label_kind = label;
    hover_index.reset();
}

std::optional<std::size_t> ScrollableList::take_tap()
{
    return std::exchange(tap_, std::nullopt);
}

std::optional<std::size_t> ScrollableList::take_long_press()
{
    return std::exchange(long_press_, std::nullopt);
}

bool ScrollableList::strip_shown() const
{
    return touch && strip && max_offset > 0 && strip->h > 0;
}

Rect ScrollableList::strip_thumb() const
{
    if (!strip_shown())
        return {};
    const long long content = static_cast<long long>(items.size()) * line_h;
    const int thumb_h = static_cast<int>(std::clamp<long long>(
        static_cast<long long>(strip->h) * rect.h / std::max(content, 1LL), STRIP_MIN_THUMB, strip->h));
    const int travel = strip->h - thumb_h;
    const int top = strip->y + static_cast<int>(static_cast<long long>(travel) * offset_y / max_offset);
    return { strip->right() - STRIP_BAR - (strip->w - STRIP_BAR) / 2, top, STRIP_BAR, thumb_h };
}

void ScrollableList::strip_to(int y)
{
    // The thumb's middle follows the finger: the strip's top puts the list at its start, its bottom at its
    // end.
    const Rect thumb = strip_thumb();
    const int travel = strip->h - thumb.h;
    if (travel <= 0)
        return;
    const long long along = static_cast<long long>(y) - strip->y - thumb.h / 2;
    fling_speed_ = 0.0;
    clamp_offset((std::clamp<long long>(along, 0, travel) * max_offset + travel / 2) / travel);
}

std::optional<std::string> ScrollableList::strip_label() const
{
    if (!gesture_ || !gesture_->on_strip || items.empty())
        return std::nullopt;
    const std::size_t top = std::min(static_cast<std::size_t>(offset_y / line_h), items.size() - 1);
    if (strip_label_kind == StripLabel::RowNumber)
        return std::to_string(top + 1);
    return first_letter(items[top]);
}

void ScrollableList::stop_gesture()
{
    gesture_.reset();
    samples_.clear();
    hover_index.reset();
}

void ScrollableList::cancel_gesture()
{
    stop_gesture();
    tap_.reset();
    fling_speed_ = 0.0;
}

void ScrollableList::touch_event(const InputEvent& event)
{
    const std::uint64_t now = clock().ticks();
    switch (event.kind) {
    case InputEvent::Kind::ButtonPress: {
        // The layer gives one contact at a time: a press while a gesture is open means its release was lost
        // (taken by a waking screen, or never sent), and the new press starts afresh.
        stop_gesture();
        Gesture g;
        g.button = event.button;
        g.start = event.pos;
        g.start_offset = offset_y;
        g.pressed_at = now;
        g.stopped_glide = gliding();
        fling_speed_ = 0.0;
        if (strip_shown() && strip->contains(event.pos)) {
            g.on_strip = true;
            gesture_ = g;
            strip_to(event.pos.y);
            break;
        }
        if (!rect.contains(event.pos))
            break;
        g.row = row_at(event.pos);
        gesture_ = g;
        // The press shows at once which row is under the finger; it chooses only when the finger lifts.
        hover_index = g.stopped_glide ? std::nullopt : g.row;
        samples_.assign(1, { now, event.pos.y });
        break;
    }
    case InputEvent::Kind::Motion: {
        if (!gesture_)
            break;
        Gesture& g = *gesture_;
        if (g.on_strip) {
            strip_to(event.pos.y);
            break;
        }
        if (!g.dragging && strayed(g.start, event.pos, TAP_SLOP)) {
            g.dragging = true;
            hover_index.reset();
        }
        if (g.dragging)
            clamp_offset(dragged_offset(g.start_offset, g.start, event.pos));
        // Only the last moments of the drag set the glide's speed. The places kept are few whatever the
        // number of motions: at one instant only the first and the latest, and at most MAX_SAMPLES in all.
        const std::size_t n = samples_.size();
        if (n >= 2 && samples_[n - 1].at == now && samples_[n - 2].at == now)
            samples_.back().y = event.pos.y;
        else
            samples_.push_back({ now, event.pos.y });
        while (
            samples_.size() > MAX_SAMPLES || (samples_.size() > 2 && samples_[1].at + FLING_WINDOW_MS < now))
            samples_.erase(samples_.begin());
        break;
    }
    case InputEvent::Kind::ButtonRelease: {
        if (!gesture_ || gesture_->button != event.button)
            break; // a release with no press
        const Gesture g = *gesture_;
        if (g.on_strip) {
            stop_gesture();
            break;
        }
        if (!g.dragging && !strayed(g.start, event.pos, TAP_SLOP)) {
            if (g.row && !g.stopped_glide && long_press_ms > 0 && now - g.pressed_at >= long_press_ms) {
                selected_index = *g.row;
                _ensure_visible();
                long_press_ = *g.row;
            } else if (g.row && !g.stopped_glide) {
                selected_index = *g.row;
                _ensure_visible();
                tap_ = *g.row;
                if (callback)
                    callback(std::string(items[*g.row]));
            }
        } else if (g.dragging) {
            clamp_offset(dragged_offset(g.start_offset, g.start, event.pos));
            // The finger's speed over its last moments; a finger that rested before lifting does not fling.
            samples_.push_back({ now, event.pos.y });
            const Sample* from = nullptr;
            for (const Sample& sample : samples_)
                if (sample.at + FLING_WINDOW_MS >= now && sample.at < now) {
                    from = &sample;
                    break;
                }
            if (from) {
                const double speed = -(static_cast<double>(event.pos.y) - from->y) * 1000.0
                    / static_cast<double>(now - from->at);
                if (std::abs(speed) >= FLING_MIN_SPEED) {
                    fling_speed_ = std::clamp(speed, -FLING_MAX_SPEED, FLING_MAX_SPEED);
                    fling_offset_ = offset_y;
                    fling_start_ = fling_last_ = now;
                }
            }
        }
        stop_gesture();
        break;
    }
    default:
        break;
    }
}

void ScrollableList::touch_update()
{
    // No hover follows a finger: only a pressed row that has not turned into a drag is marked.
    if (!gesture_ || gesture_->dragging || gesture_->on_strip || gesture_->stopped_glide)
        hover_index.reset();
    if (!gliding())
        return;
    const std::uint64_t now = clock().ticks();
    const std::uint64_t dt = now - std::min(now, fling_last_);
    fling_last_ = now;
    if (dt > 0) {
        // The speed falls exponentially; the distance is the speed's integral over the frame.
        const double decay = std::exp(-static_cast<double>(dt) / FLING_DECAY_MS);
        fling_offset_ += fling_speed_ * FLING_DECAY_MS / 1000.0 * (1.0 - decay);
        fling_speed_ *= decay;
        fling_offset_ = std::clamp(fling_offset_, 0.0, static_cast<double>(max_offset));
        clamp_offset(std::llround(fling_offset_));
    }
    const bool at_end = (fling_speed_ < 0 && offset_y == 0) || (fling_speed_ > 0 && offset_y == max_offset);
    if (at_end || std::abs(fling_speed_) < FLING_MIN_SPEED || now - fling_start_ >= FLING_MAX_MS)
        fling_speed_ = 0.0;
}

void ScrollableList::draw_touch(DrawSurface& surface, Color track_color, Color thumb_color, Color label_text)
{
    if (!strip_shown())
        return;
    const Rect saved_clip = surface.clip();
    surface.set_clip(std::nullopt);
    const Rect thumb = strip_thumb();
    draw_rect(surface, track_color, { thumb.x, strip->y, thumb.w, strip->h }, 0, STRIP_BAR / 2);
    draw_rect(surface, thumb_color, thumb, 0, STRIP_BAR / 2);
    if (const auto label = strip_label()) {
        // A bubble beside the thumb, inside the list's area.
        const DrawSurface& text = texts_.get(font, *label, label_text);
        const int w = std::max(text.width() + 20, 44);
        const int h = std::max(text.height() + 8, 36);
        const int y = std::clamp(thumb.y + thumb.h / 2 - h / 2, rect.y, std::max(rect.y, rect.bottom() - h));
        const Rect bubble { strip->x - 8 - w, y, w, h };
        draw_rect(surface, thumb_color, bubble, 0, 8);
        blit(surface, text,
            { bubble.x + floor_div(w - text.width(), 2), bubble.y + floor_div(h - text.height(), 2) });
    }
    surface.set_clip(saved_clip);
}

void ScrollableList::draw(DrawSurface& surface)
{
    texts_.new_frame(); // the page's texts stay rendered, however long they are
    draw_rect(surface, bg_color, rect, 0, CORNER_RADIUS);
    const Rect saved_clip = surface.clip();
    surface.set_clip(rect);

    if (scaled_icons_.size() != icons.size())
        scaled_icons_.resize(icons.size());
    const bool show_icons = icon_size.x > 0 && icon_size.y > 0;

    // Every row has its place, but only rows that can leave a pixel inside the area are drawn: a row's text
    // or picture reaches at most `reach` pixels beyond its band.
    const int reach = std::max({ font.height() + 2, show_icons ? icon_size.y : 0, line_h });
    const std::size_t first = static_cast<std::size_t>(std::max(0, offset_y - reach) / line_h);
    for (std::size_t i = first; i < items.size(); ++i) {
        const long long y_long
            = static_cast<long long>(rect.y) + static_cast<long long>(i) * line_h - offset_y;
        if (y_long - reach >= rect.bottom())
            break;
        const int y = static_cast<int>(y_long);
        const Rect row { rect.x, y, rect.w, line_h };
        if (enabled && hover_index == i)
            draw_rect(surface, sel_color, row, 0, CORNER_RADIUS);

        const DrawSurface& text = texts_.get(font, items[i], text_color);
        blit(surface, text, { rect.x + TEXT_INSET, y + floor_div(line_h - text.height(), 2) });

        if (show_icons && i < icons.size() && icons[i] && icons[i]->valid()) {
            ScaledIcon& scaled = scaled_icons_[i];
            if (scaled.source != icons[i]->id() || scaled.image.size() != icon_size) {
                scaled.image = smooth_scale(*icons[i], icon_size.x, icon_size.y);
                scaled.source = icons[i]->id();
            }
            blit(surface, scaled.image,
                { rect.right() - icon_size.x - icon_padding, y + floor_div(line_h - icon_size.y, 2) });
        }

        if (i == selected_index)
            draw_rect(surface, sel_color, row, OUTLINE_WIDTH, CORNER_RADIUS);
    }
    surface.set_clip(saved_clip);
}

} // namespace orro
