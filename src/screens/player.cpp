#include "screens/player.hpp"

#include "base/assets.hpp"
#include "base/console.hpp"
#include "base/durations.hpp"
#include "base/fingerprint.hpp"
#include "config/config.hpp"
#include "config/config_keys.hpp"
#include "covers/cover.hpp"
#include "ui_elements/icon.hpp"
#include "ui_elements/widget_styles.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>

namespace orro {

namespace {

constexpr Color COVER_PLACEHOLDER { 200, 200, 200 };
constexpr Color COVER_OUTLINE { 10, 10, 10 };
constexpr Color BAR_TRACK { 200, 200, 200 };
constexpr Rect COVER_AREA { 30, 40, COVER_SIZE, COVER_SIZE };
constexpr Rect BAR { 48, 250, 384, 8 };
constexpr Point TIME_TEXT { 48, 262 };
constexpr int TEXT_X = 222 + 20; // the text column starts 20 pixels right of the cover
constexpr int TEXT_MARGIN = 20; // and ends 20 pixels before the window's right edge
constexpr int NEXT_Y = 120; // the "Next: <title>" line (`player.queue`), between the artist and the icons

// The width of the text column; a text wider than this slides.
int available_width(const DrawSurface& screen)
{
    return screen.width() - TEXT_X - TEXT_MARGIN;
}

std::string describe_image(const DrawSurface& image)
{
    return "<image " + std::to_string(image.width()) + "x" + std::to_string(image.height()) + " ARGB>";
}

// The whole second that a time line shows for `seconds` (format_play_time shows minutes and seconds of the
// floor; a time that is not finite shows as 0): a text that changes only when this does. Beyond what any
// playing time reaches, the count stops.
std::int64_t whole_seconds(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    constexpr double LIMIT = 1e15;
    return static_cast<std::int64_t>(std::floor(std::clamp(seconds, -LIMIT, LIMIT)));
}

// The smallest rectangle that holds both.
Rect covering(Rect a, Rect b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    const int l = std::min(a.x, b.x), t = std::min(a.y, b.y);
    return { l, t, std::max(a.right(), b.right()) - l, std::max(a.bottom(), b.bottom()) - t };
}

// A fractional text position becomes the pixel column at or left of it.
int to_column(double x)
{
    return static_cast<int>(std::floor(x));
}

} // namespace

PlayerSettings player_settings(const ConfigDict& dict)
{
    const Settings cfg(dict, Reader::MusicScreens);
    PlayerSettings s;
    s.screen_height = cfg.integer("screen.height");
    s.continue_list = cfg.boolean("player.continue");
    s.background_covers = cfg.boolean("player.background_covers");
    s.folder_cover = cfg.boolean("library.folder_cover");
    s.queue = cfg.boolean("player.queue");
    s.controls = cfg.boolean("player.controls");
    // The slider's look: the toolkit's, with its own defaults.
    if (s.controls)
        s.volume_slider = slider_style(dict);
    return s;
}

PlayerScreen::PlayerScreen(TrackList tracks_, std::size_t current_idx, const FontSet& fonts,
    const Palette& colors, DrawSurface& screen_, PlaySession& session, const PlayerSettings& settings,
    Touch touch)
    : PlayerScreen(Common {}, fonts, colors, screen_, session, settings, touch)
{
    assert(!tracks_.empty() && current_idx < tracks_.size());
    session_.play(std::move(tracks_), current_idx);
}

PlayerScreen::PlayerScreen(const FontSet& fonts, const Palette& colors, DrawSurface& screen_,
    PlaySession& session, const PlayerSettings& settings, Touch touch)
    : PlayerScreen(Common {}, fonts, colors, screen_, session, settings, touch)
{
    assert(!session.tracks().empty());
    _show_track();
}

PlayerScreen::PlayerScreen(Common, const FontSet& fonts, const Palette& colors, DrawSurface& screen_,
    PlaySession& session, const PlayerSettings& settings, Touch touch)
    : tracks(session.tracks())
    , screen(screen_)
    , font_title(fonts.title)
    , font_item(fonts.item)
    , font_small(fonts.small)
    , C_BG(colors.background)
    , C_TEXT(colors.text)
    , C_ACCENT(colors.accent)
    , current(session.current())
    , playing(session.playing())
    , session_(session)
    , height_(settings.screen_height)
    , background_covers_(settings.background_covers)
    , shows_next_(settings.queue)
    , read_cover_(settings.read_cover
              ? settings.read_cover
              : CoverReader([folder_cover = settings.folder_cover](
                                const std::string& path) { return load_shown_cover(path, folder_cover); }))
{
    if (touch == Touch::On)
        back.emplace(BackControlStyle { C_ACCENT, Color { 255, 255, 255 } });
    // Without an audio output the player still shows and steps through tracks; every load then fails with
    // its own line and the play icon shows.
    session_.ready(settings.continue_list);

    const std::filesystem::path dir = ICON_DIR;
    // Relative to the working folder, or else in the installed data folder; 36 by 36 with alpha, a
    // translucent red square when the file cannot serve.
    const Point icon_size { ICON_SIZE, ICON_SIZE };
    ic_prev = load_icon(find_asset((dir / "previous.png").string()), icon_size, ICON_FALLBACK);
    ic_play = load_icon(find_asset((dir / "play.png").string()), icon_size, ICON_FALLBACK);
    ic_pause = load_icon(find_asset((dir / "pause.png").string()), icon_size, ICON_FALLBACK);
    ic_next = load_icon(find_asset((dir / "next.png").string()), icon_size, ICON_FALLBACK);

    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    print_line(describe_image(ic_prev) + " " + describe_image(ic_play) + " " + describe_image(ic_next));
    print_line(ec ? std::string("?") : cwd.string());
    print_line(ICON_DIR);
    print_line((dir / "previous.png").string());

    _reset_scroll();
    if (settings.controls)
        controls.emplace(session_, font_small,
            PlayerControlsStyle { C_TEXT, C_ACCENT, C_BG, settings.volume_slider }, touch == Touch::On,
            height_);
    session_.add_listener(*this);
}

PlayerScreen::~PlayerScreen()
{
    session_.remove_listener(*this);
}

void PlayerScreen::_reset_scroll()
{
    title_offset = 0.0;
    artist_offset = 0.0;
    scroll_direction = 1;
    last_scroll_time = clock().wall_time();
    scroll_paused_until = 0.0;
}

void PlayerScreen::_show_track()
{
    _reset_scroll();
    art.reset();
    artist.reset();
    album_art_ready.reset();

    // The cover is read on a thread of its own, so that a read that hangs on a share never holds the frames.
    // Without `player.background_covers` it is waited for up to COVER_WAIT: a local file's cover is there in
    // the first frame. One that takes longer shows when it comes, the grey square and no artist line until
    // then; a cover that comes for a track no longer shown is dropped.
    const std::string path = current_track().file().str();
    _retire(std::move(cover_job_));
    cover_after_load_ = false;
    if (background_covers_ && cover_ahead_ && cover_ahead_->path() == path) {
        cover_job_ = std::move(cover_ahead_);
        return;
    }
    // While the track's load waits in a read of the file, the cover is read once the load has come back: a
    // second open of a file whose read hangs would wait, in the kernel, for that read, where not even the
    // process's end can stop it.
    if (session_.loading()) {
        cover_after_load_ = true;
        return;
    }
    cover_job_ = std::make_unique<CoverJob>(
        path, read_cover_, background_covers_ ? std::chrono::milliseconds(0) : COVER_WAIT);
    if (!background_covers_)
        _take_cover();
}

void PlayerScreen::_take_cover()
{
    if (!cover_job_ || !cover_job_->ready())
        return;
    std::optional<ShownCover> shown = cover_job_->take();
    cover_job_.reset();
    if (shown)
        _apply_cover(std::move(*shown));
}

void PlayerScreen::_apply_cover(ShownCover shown)
{
    art = std::move(shown.cover.picture);
    artist = std::move(shown.cover.artist);
    album_art_ready = std::move(shown.rounded);
    if (art && !album_art_ready)
        print_line("Failed to render rounded album art: " + shown.failure);
}

void PlayerScreen::_retire(std::unique_ptr<CoverJob> job)
{
    if (!job)
        return;
    // A few at most: past that the oldest is waited for up to COVER_WAIT and dropped, so that Next held down
    // cannot pile up decodes.
    constexpr std::size_t MAX_RETIRED = 4;
    if (retired_.size() >= MAX_RETIRED) {
        (void)retired_.front()->wait(COVER_WAIT);
        retired_.erase(retired_.begin());
    }
    retired_.push_back(std::move(job));
}

void PlayerScreen::_tend_covers()
{
    if (cover_after_load_ && !session_.loading()) {
        cover_after_load_ = false;
        cover_job_ = std::make_unique<CoverJob>(current_track().file().str(), read_cover_);
    }
    _take_cover();
    std::erase_if(retired_, [](const std::unique_ptr<CoverJob>& job) { return job->ready(); });
    if (!background_covers_)
        return;
    const std::optional<std::size_t> queued = session_.queued();
    if (session_.plays_through() && queued && *queued < tracks.size()) {
        const std::string next = tracks[*queued]->file().str();
        if (!cover_ahead_ || cover_ahead_->path() != next) {
            _retire(std::move(cover_ahead_));
            cover_ahead_ = std::make_unique<CoverJob>(next, read_cover_);
        }
    }
}

ScreenResult PlayerScreen::handle_event(const InputEvent& event)
{
    if (controls && controls->handle_event(event))
        return {};
    if (event.kind == InputEvent::Kind::KeyPress) {
        switch (event.key) {
        case Key::Space:
        case Key::Enter:
            toggle_play();
            break;
        case Key::Left:
            prev_track();
            break;
        case Key::Right:
            next_track();
            break;
        case Key::Escape:
            return result::Back {};
        default:
            break;
        }
        return {};
    }
    if (back && back->pressed(event))
        return result::Back {};
    if (event.is_press(1)) {
        if (hit_area(prev_rect(height_)).contains(event.pos))
            prev_track();
        else if (hit_area(play_rect(height_)).contains(event.pos))
            toggle_play();
        else if (hit_area(next_rect(height_)).contains(event.pos))
            next_track();
    }
    return {};
}

void PlayerScreen::_slide(double& offset, int text_width, int available, double now, double dt)
{
    if (text_width <= available || now < scroll_paused_until)
        return;
    const double overflow = text_width - available;
    offset += scroll_direction * dt * SCROLL_SPEED;
    // Strict tests: an offset exactly at an end does not turn.
    if (offset < -overflow) {
        offset = -overflow;
        scroll_direction = -scroll_direction;
        scroll_paused_until = now + SCROLL_PAUSE;
    } else if (offset > 0.0) {
        offset = 0.0;
        scroll_direction = -scroll_direction;
        scroll_paused_until = now + SCROLL_PAUSE;
    }
}

void PlayerScreen::update_scroll()
{
    const double now = clock().wall_time();
    const double dt = now - last_scroll_time;
    last_scroll_time = now;
    const int available = available_width(screen);
    // Title and artist share one direction and one rest: whichever reaches an end turns both.
    _slide(title_offset, texts_.width(font_title, current_track().title(), C_TEXT), available, now, dt);
    if (artist && !artist->empty())
        _slide(artist_offset, texts_.width(font_item, *artist, C_TEXT), available, now, dt);
}

void PlayerScreen::draw()
{
    const double seconds = session_.position_ms() / 1000.0;
    if (!controls) {
        draw_at(seconds);
        return;
    }
    draw_at(controls->shown_seconds(seconds, current_track().length));
    controls->draw(screen);
}

void PlayerScreen::draw_at(double position_seconds)
{
    const int w = screen.width();
    screen.set_clip(std::nullopt);
    fill(screen, C_BG);

    const Rect cover = cover_area();
    draw_rect(screen, COVER_PLACEHOLDER, cover, 0, COVER_RADIUS);
    if (album_art_ready)
        blit(screen, *album_art_ready, { cover.x, cover.y });
    draw_rect(screen, COVER_OUTLINE, cover, 2, COVER_RADIUS);
    if (back)
        back->draw(screen);

    const int clip_width = w - TEXT_X - TEXT_MARGIN;
    int y = 40;
    const DrawSurface& title = texts_.get(font_title, current_track().title(), C_TEXT);
    title_row_ = { TEXT_X, y, clip_width, title.height() };
    title_column_ = to_column(title_offset);
    screen.set_clip(title_row_);
    blit(screen, title, { TEXT_X + title_column_, y });
    screen.set_clip(std::nullopt);
    y += title.height() + 2;

    artist_row_ = {};
    if (artist && !artist->empty()) {
        const DrawSurface& line = texts_.get(font_item, *artist, C_TEXT);
        artist_row_ = { TEXT_X, y, clip_width, line.height() };
        artist_column_ = to_column(artist_offset);
        screen.set_clip(artist_row_);
        blit(screen, line, { TEXT_X + artist_column_, y });
        screen.set_clip(std::nullopt);
    }

    if (const std::string line = _next_line(); !line.empty()) {
        screen.set_clip(Rect { TEXT_X, NEXT_Y, clip_width, font_small.height() });
        blit(screen, texts_.get(font_small, line, C_TEXT), { TEXT_X, NEXT_Y });
        screen.set_clip(std::nullopt);
    }

    const Rect prev = prev_rect(height_), mid = play_rect(height_), next = next_rect(height_);
    blit(screen, ic_prev, { prev.x, prev.y });
    blit(screen, playing ? ic_pause : ic_play, { mid.x, mid.y });
    blit(screen, ic_next, { next.x, next.y });

    time_width_ = _draw_progress(position_seconds);
    progress_drawn_ = _progress_look(position_seconds);
    lines_alone_ = _lines_alone();
}

bool PlayerScreen::_lines_alone() const
{
    const int w = screen.width();
    std::vector<Rect> others { cover_area(), prev_rect(height_), play_rect(height_), next_rect(height_), BAR,
        { 0, TIME_TEXT.y, w, font_small.height() } };
    if (!_next_line().empty())
        others.push_back({ TEXT_X, NEXT_Y, w - TEXT_X - TEXT_MARGIN, font_small.height() });
    if (back)
        others.push_back(BackControl::HIT);
    if (controls)
        others.insert(others.end(),
            { PlayerControls::icon_marks(PlayerControls::SHUFFLE_RECT),
                PlayerControls::icon_marks(PlayerControls::REPEAT_RECT), PlayerControls::volume_rect(height_),
                PlayerControls::PANEL, controls->note_area() });
    for (const Rect& other : others)
        if (!other.intersection(title_row_).empty() || !other.intersection(artist_row_).empty())
            return false;
    return true;
}

void PlayerScreen::_draw_line(Rect row, const DrawSurface& text, int column)
{
    screen.set_clip(row);
    fill(screen, C_BG);
    blit(screen, text, { TEXT_X + column, row.y });
    screen.set_clip(std::nullopt);
}

std::uint64_t PlayerScreen::_progress_look(double position_seconds) const
{
    // The time line shows whole seconds of the position and the length: the line changes only with them.
    Fingerprint f;
    f.add_signed(_bar_fill(position_seconds)).add_signed(whole_seconds(position_seconds));
    f.add_signed(whole_seconds(current_track().length));
    return f.value();
}

int PlayerScreen::_draw_progress(double position_seconds)
{
    draw_rect(screen, BAR_TRACK, BAR, 0, 4);
    draw_rect(screen, C_ACCENT, { BAR.x, BAR.y, _bar_fill(position_seconds), BAR.h }, 0, 4);
    // The time line composed once on the background, which lies under all of it: copied, not blended.
    const DrawSurface& time = texts_.get_on(font_small, _time_line(position_seconds), C_TEXT, C_BG);
    if (C_BG.a == 255)
        copy_pixels(screen, time, TIME_TEXT);
    else
        blit(screen, time, TIME_TEXT);
    return time.width();
}

std::vector<Rect> PlayerScreen::draw_part()
{
    const double seconds = session_.position_ms() / 1000.0;
    return draw_part_at(controls ? controls->shown_seconds(seconds, current_track().length) : seconds);
}

std::vector<Rect> PlayerScreen::draw_part_at(double seconds)
{
    std::vector<Rect> parts;
    // A line that slid, its whole row on the background with the text at its new column.
    if (const int column = to_column(title_offset); column != title_column_ && !title_row_.empty()) {
        _draw_line(title_row_, texts_.get(font_title, current_track().title(), C_TEXT), column);
        title_column_ = column;
        parts.push_back(title_row_);
    }
    if (const int column = to_column(artist_offset);
        column != artist_column_ && !artist_row_.empty() && artist && !artist->empty()) {
        _draw_line(artist_row_, texts_.get(font_item, *artist, C_TEXT), column);
        artist_column_ = column;
        parts.push_back(artist_row_);
    }
    const std::uint64_t progress = _progress_look(seconds);
    if (progress == progress_drawn_)
        return parts;
    // The bar's track and the time line's box (as wide as the wider of the old and the new line) on the
    // background, as the whole frame has them there; with the controls, their note on the same row too,
    // drawn again over the background as after the time line.
    const Rect time_box { TIME_TEXT.x, TIME_TEXT.y, std::max(time_width_, 0), font_small.height() };
    const Rect note = controls ? controls->note_area() : Rect {};
    screen.set_clip(std::nullopt);
    draw_rect(screen, C_BG, BAR);
    draw_rect(screen, C_BG, time_box);
    if (!note.empty())
        draw_rect(screen, C_BG, note);
    const int width = _draw_progress(seconds);
    Rect part = covering(covering(BAR, time_box), { TIME_TEXT.x, TIME_TEXT.y, width, font_small.height() });
    if (controls)
        part = covering(covering(part, note), controls->draw_note(screen));
    time_width_ = width;
    progress_drawn_ = progress;
    parts.push_back(part);
    return parts;
}

int PlayerScreen::_bar_fill(double position_seconds) const
{
    const double length = current_track().length;
    const double total = std::isfinite(length) ? length : 0.0;
    double fraction = total > 0.0 ? position_seconds / total : 0.0;
    fraction = std::min(fraction, 1.0);
    // A negative fraction gives a negative width, which draws nothing.
    return fraction > 0.0 ? static_cast<int>(BAR.w * fraction) : 0;
}

std::string PlayerScreen::_time_line(double position_seconds) const
{
    const double length = current_track().length;
    const double total = std::isfinite(length) ? length : 0.0;
    return format_play_time(position_seconds) + "/" + format_play_time(total);
}

void PlayerScreen::_add_look_apart(Fingerprint& f) const
{
    f.add(current).add(playing ? 1U : 0U);
    f.add(album_art_ready ? album_art_ready->id() : 0U).add(artist ? std::string_view(*artist) : "\n");
    if (shows_next_)
        f.add(_next_line());
}

std::optional<std::uint64_t> PlayerScreen::look() const
{
    double p = session_.position_ms() / 1000.0;
    Fingerprint f;
    if (controls) {
        p = controls->shown_seconds(p, current_track().length);
        f.add(controls->look());
    }
    _add_look_apart(f);
    f.add_signed(to_column(title_offset)).add_signed(to_column(artist_offset)).add(_progress_look(p));
    return f.value();
}

std::optional<std::uint64_t> PlayerScreen::look_apart() const
{
    Fingerprint f;
    // A drag on the bar moves what the bar shows by events, which draw whole frames anyway.
    if (controls)
        f.add(controls->look()).add(controls->dragging() ? 1U : 0U);
    _add_look_apart(f);
    // The slides' columns, unless their lines are drawn alone.
    if (!lines_alone_)
        f.add_signed(to_column(title_offset)).add_signed(to_column(artist_offset));
    else
        f.add(1U);
    return f.value();
}

std::string PlayerScreen::_next_line() const
{
    // The track after the current one in the list (queued ones stand there), if there is one.
    if (!shows_next_ || current + 1 >= tracks.size() || !tracks[current + 1])
        return {};
    std::string line = "Next: ";
    line += tracks[current + 1]->title();
    return line;
}

Rect PlayerScreen::cover_area() const
{
    return back ? COVER_AREA.moved(0, TOUCH_COVER_DROP) : COVER_AREA;
}

} // namespace orro
