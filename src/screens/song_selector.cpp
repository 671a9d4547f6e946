#include "screens/song_selector.hpp"

#include "base/durations.hpp"
#include "base/fingerprint.hpp"
#include "gfx/platform.hpp"
#include "screens/list_screen.hpp"

#include <algorithm>
#include <functional>
#include <string_view>

namespace orro {

namespace {

constexpr int TEXT_INSET = ScrollableList::TEXT_INSET;

} // namespace

SongSelector::SongSelector(TrackList tracks_, const FontSet& fonts, const Palette& colors,
    DrawSurface& screen_, Rect area, int line_height_, Touch touch)
    : SongSelector(std::move(tracks_), nullptr, fonts, colors, screen_, area, line_height_, touch)
{
}

SongSelector::SongSelector(Borrowed borrowed, const FontSet& fonts, const Palette& colors,
    DrawSurface& screen_, Rect area, int line_height_, Touch touch)
    : SongSelector(TrackList {}, &borrowed.tracks, fonts, colors, screen_, area, line_height_, touch)
{
}

SongSelector::SongSelector(TrackList owned, const TrackList* borrowed, const FontSet& fonts,
    const Palette& colors, DrawSurface& screen_, Rect area, int line_height_, Touch touch)
    : screen(screen_)
    , font(fonts.item)
    , text_color(colors.text)
    , sel_color(colors.accent)
    , bg_color(colors.list_background)
    , window_color(colors.background)
    , rect(area)
    , line_height(std::max(line_height_, 1))
    , owned_tracks_(std::move(owned))
    , tracks(borrowed ? *borrowed : owned_tracks_)
    // The rows read the titles of the tracks themselves: no copy of a title per row, and the widget's items
    // are this same view.
    , items(tracks.size(),
          [this](std::size_t i) { return tracks[i] ? tracks[i]->title() : std::string_view(); })
    , list(items, rect, font, line_height, text_color, bg_color, sel_color,
          [this](const std::string& text) { on_select(text); })
    , texts_(texts_to_keep(rect, line_height))
{
    if (touch == Touch::On) {
        list.set_touch(touch_strip(screen.width(), rect), ScrollableList::StripLabel::RowNumber);
        back.emplace(BackControlStyle { sel_color, STRIP_LABEL });
    }
    title_hashes_.reserve(items.size());
    for (const std::string_view title : items)
        title_hashes_.push_back(title_hash(title));
}

std::uint16_t SongSelector::title_hash(std::string_view title)
{
    return static_cast<std::uint16_t>(std::hash<std::string_view> {}(title));
}

void SongSelector::on_select(const std::string& text)
{
    // The row chosen: the list sets its selection to the row pressed or entered before it calls back, so a
    // title that several tracks share still answers the track of the row the user chose.
    if (list.selected_index < items.size() && items[list.selected_index] == text) {
        selected_index = list.selected_index;
        return;
    }
    // Otherwise the first row with this text: a walk over the small hashes, not over the tracks' records, so
    // that Enter on the last of 100,000 rows is still answered within its frame.
    const std::uint16_t hash = title_hash(text);
    for (std::size_t i = 0; i < title_hashes_.size(); ++i) {
        if (title_hashes_[i] == hash && list.items[i] == text) {
            selected_index = i;
            return;
        }
    }
}

ScreenResult SongSelector::handle_event(const InputEvent& event)
{
    if (back && back->pressed(event))
        return result::Back {};
    const auto enqueue = [&](std::size_t row) -> ScreenResult {
        if (row >= tracks.size() || !tracks[row])
            return {};
        confirmation_ = "Queued: ";
        confirmation_ += tracks[row]->title();
        confirm_until_ = clock().ticks() + CONFIRM_MS;
        return result::Enqueue { row };
    };
    if (queueing && event.kind == InputEvent::Kind::KeyPress && (event.text == "q" || event.text == "Q"))
        return enqueue(list.selected_index);
    ScreenResult answer = answer_list_event(
        list, selected_index, event, tracks.size(), [](std::size_t i) { return result::PlaySong { i }; });
    if (const std::optional<std::size_t> held = list.take_long_press()) {
        selected_index = *held;
        return enqueue(*held);
    }
    return answer;
}

void SongSelector::update()
{
    list.update();
    follow_selection(list, selected_index);
}

std::optional<std::uint64_t> SongSelector::look_apart() const
{
    Fingerprint f;
    f.add(list.look()).add(selected_index);
    if (!confirmation_.empty())
        f.add(clock().ticks() < confirm_until_).add(confirm_until_);
    f.add(crawling_ ? 1U : 0U);
    return f.value();
}

std::optional<std::uint64_t> SongSelector::look() const
{
    Fingerprint f;
    f.add(*look_apart());
    // The crawl moves a pixel a step; what is shown otherwise stays, and so does whether a title crawls.
    if (crawling_)
        f.add(clock().ticks() / CRAWL_STEP_MS);
    return f.value();
}

std::vector<Rect> SongSelector::draw_part()
{
    const std::vector<Rect> columns = crawl_columns_;
    for (const Rect& column : columns) {
        screen.set_limit(column);
        draw();
    }
    screen.set_limit(std::nullopt);
    return columns;
}

void SongSelector::draw()
{
    crawling_ = false;
    crawl_columns_.clear();
    texts_.new_frame(); // the page's texts stay rendered, however long they are
    const Rect saved_clip = screen.clip();
    screen.set_clip(std::nullopt);
    fill(screen, window_color);
    screen.set_clip(rect);
    const std::uint64_t ticks = clock().ticks();
    for_each_shown_row(rect, line_height, list.offset_y, tracks.size(), [&](std::size_t i, int y) {
        draw_row(i, y, ticks);
        screen.set_clip(rect);
    });
    if (!confirmation_.empty() && ticks < confirm_until_) {
        // The queued song's strip at the foot of the list, over its rows.
        const Rect strip { rect.x, rect.bottom() - CONFIRM_HEIGHT, rect.w, CONFIRM_HEIGHT };
        draw_rect(screen, sel_color, strip);
        screen.set_clip(strip.inflated(-TEXT_INSET, 0));
        const DrawSurface& text = texts_.get(font, confirmation_, STRIP_LABEL);
        blit(screen, text, { strip.x + TEXT_INSET, strip.y + floor_div(CONFIRM_HEIGHT - text.height(), 2) });
    }
    screen.set_clip(saved_clip);
    if (back) {
        list.draw_touch(screen, STRIP_TRACK, sel_color, STRIP_LABEL);
        back->draw(screen);
    }
}

void SongSelector::draw_row(std::size_t i, int y, std::uint64_t ticks)
{
    const Rect row { rect.x, y, rect.w, line_height };
    draw_row_mark(screen, list, selected_index, i, row, sel_color);
    const Color under = row_is_filled(list, selected_index, i) ? sel_color : window_color;

    const Track* track = tracks[i];
    int duration_w = 0;
    draw_row_text(screen, texts_, font, format_duration(track ? track->length : 0.0), text_color, under, row,
        [&](const DrawSurface& duration) {
            duration_w = duration.width();
            return Point { rect.right() - duration_w - TEXT_INSET,
                y + floor_div(line_height - duration.height(), 2) };
        });

    const Rect column { rect.x + TEXT_INSET, y, rect.w - duration_w - 3 * TEXT_INSET, line_height };
    screen.set_clip(column.intersection(rect));
    draw_row_text(screen, texts_, font, items[i], text_color, under, row, [&](const DrawSurface& title) {
        int shift = 0;
        if (title.width() > column.w) {
            const auto cycle = static_cast<std::uint64_t>(title.width()) + CRAWL_GAP;
            shift = static_cast<int>((ticks / CRAWL_STEP_MS) % cycle);
            crawling_ = true;
            crawl_columns_.push_back(column.intersection(rect));
        }
        return Point { rect.x + TEXT_INSET - shift, y + floor_div(line_height - title.height(), 2) };
    });
}

} // namespace orro
