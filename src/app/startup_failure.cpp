/*
 * Lays out a start-up failure as wrapped lines and shows it until a press, a key, a window close
 * or the time limit. show_failure() runs the loop and FailureView keeps the rendered lines for one
 * window size. layout_failure() searches for how much of the long parts can stay, building each
 * try with lay(), which wraps its paragraphs with wrap_text(). Widths come from a measuring
 * function, so the layout itself needs no font.
 */
#include "app/startup_failure.hpp"

#include "base/utf8.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace orro {

namespace {

constexpr int MARGIN = 16;
constexpr int PARAGRAPH_GAP = 10;
constexpr const char* HEADING = "Orro cannot start";
constexpr const char* ELLIPSIS = "\xE2\x80\xA6"; // U+2026

// The longest start of `word` (at least one grapheme: a letter with its marks, an emoji sequence) that fits
// `width`: found by doubling the number of graphemes, then halving the step, so each try measures at most
// about twice what fits.
std::size_t fitting_prefix(const MeasureText& measure, std::string_view word, int width)
{
    const std::vector<std::size_t> ends = utf8::grapheme_ends(word);
    if (ends.empty())
        return 0;
    const auto fits
        = [&](std::size_t n) { return measure(std::string(word.substr(0, ends[n - 1]))) <= width; };
    const std::size_t total = ends.size();
    // `good` is the longest start accepted so far, `bad` one that is too wide or past the end. One
    // grapheme is accepted unmeasured, so that wrap_text() moves on even in a very narrow line.
    // With 10 graphemes of which 5 fit, 2 and 4 fit, 8 does not, then 6 does not and 5 does.
    std::size_t good = 1, bad = total + 1;
    for (std::size_t n = 2; n <= total; n *= 2) {
        if (!fits(n)) {
            bad = n;
            break;
        }
        good = n;
    }
    // The doubling passed the end without a failure: of 10 graphemes 8 fit and 16 was not tried.
    // The whole word is measured next, and only if it is too wide does the halving go on between 8
    // and 10.
    if (bad == total + 1 && good < total) {
        if (fits(total))
            good = total;
        else
            bad = total;
    }
    while (bad - good > 1) {
        const std::size_t mid = good + (bad - good) / 2;
        (fits(mid) ? good : bad) = mid;
    }
    return ends[good - 1];
}

// Every occurrence of `part` in `text` replaced by `by`.
std::string replace_all(std::string text, const std::string& part, const std::string& by)
{
    // An empty part would be found at every position, and the loop would not end.
    if (part.empty() || part == by)
        return text;
    // The search goes on behind the inserted text, so a `by` that contains `part` is not replaced
    // again.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + by.size()))
        text.replace(at, part.size(), by);
    return text;
}

struct Laid {
    std::vector<FailureLine> lines;
    bool complete = true;
};

// The three paragraphs with each long part cut to `keep` characters.
Laid lay(const MeasureText& measure, int line_height, const StartupFailure& failure, std::size_t keep,
    int width, int height)
{
    std::string what = failure.what, advice = failure.advice;
    for (const std::string& part : failure.long_parts) {
        const std::string shorter = shorten_middle(part, keep);
        what = replace_all(std::move(what), part, shorter);
        advice = replace_all(std::move(advice), part, shorter);
    }
    Laid laid;
    int y = MARGIN;
    const auto paragraph = [&](const std::string& text, bool heading) {
        const int room = height - y;
        // The rows left below y: at height 100 and line height 20 the heading has 84 / 20 = 4. It
        // takes one, y becomes 46, and the next paragraph has 54 / 20 = 2. Below the window's end
        // there are 0 rows, and a paragraph with text then counts as cut.
        const auto rows = static_cast<std::size_t>(std::max(0, room / std::max(1, line_height)));
        bool whole = true;
        for (std::string& line : wrap_text(measure, text, width, rows, &whole)) {
            laid.lines.push_back({ std::move(line), y, heading });
            y += line_height;
        }
        laid.complete = laid.complete && whole;
        y += PARAGRAPH_GAP;
    };
    paragraph(HEADING, true);
    paragraph(what, false);
    paragraph(advice, false);
    return laid;
}

} // namespace

std::vector<std::string> wrap_text(
    const MeasureText& measure, const std::string& text, int width, std::size_t max_lines, bool* complete)
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t pos = 0;
    const auto full = [&] { return lines.size() >= max_lines; };
    while (pos < text.size() && !full()) {
        // Spaces are skipped here and one is put back on joining, so a run of them becomes a
        // single space and no line starts with one.
        if (text[pos] == ' ') {
            ++pos;
            continue;
        }
        const std::size_t space = std::min(text.find(' ', pos), text.size());
        std::string_view word = std::string_view(text).substr(pos, space - pos);
        pos = space;
        std::string joined = line.empty() ? std::string(word) : line + " " + std::string(word);
        if (measure(joined) <= width) {
            line = std::move(joined);
            continue;
        }
        if (!line.empty())
            lines.push_back(std::move(line));
        // A moved-from string has no guaranteed content, so it is emptied before the checks that
        // rely on it.
        line.clear();
        // A word wider than a line (a long path) is broken between characters.
        while (!full() && !word.empty()) {
            const std::size_t cut = fitting_prefix(measure, word, width);
            // The last piece is not pushed but starts the next line, so that words can join it:
            // six characters wide, "cdefghij kl" becomes "cdefgh" and "ij kl".
            if (cut == word.size())
                break;
            lines.emplace_back(word.substr(0, cut));
            word.remove_prefix(cut);
        }
        if (full()) {
            // Goes back to the first byte not placed, so that the check for `complete` sees the
            // text left over.
            pos = word.empty() ? pos : pos - word.size();
            break;
        }
        line = std::string(word);
    }
    if (!line.empty() && !full()) {
        lines.push_back(std::move(line));
        line.clear();
    }
    if (complete) {
        std::size_t rest = pos;
        // Spaces at the end are not missing text.
        while (rest < text.size() && text[rest] == ' ')
            ++rest;
        *complete = line.empty() && rest >= text.size();
    }
    return lines;
}

std::vector<std::string> wrap_text(const Font& font, const std::string& text, int width)
{
    return wrap_text([&font](const std::string& t) { return font.text_width(t); }, text, width);
}

std::string shorten_middle(const std::string& text, std::size_t keep)
{
    const std::vector<std::size_t> ends = utf8::grapheme_ends(text);
    if (ends.size() <= keep)
        return text;
    // The odd grapheme goes to the head: "abcdefgh" with keep 5 becomes "abc", the ellipsis and
    // "gh". The ellipsis is not counted in `keep`; with 0 it is all that remains.
    const std::size_t head = (keep + 1) / 2;
    const std::size_t tail = keep - head;
    const std::size_t head_bytes = head == 0 ? 0 : ends[head - 1];
    const std::size_t tail_bytes = ends[ends.size() - tail - 1];
    std::string out = text.substr(0, head_bytes);
    out += ELLIPSIS;
    out += text.substr(tail_bytes);
    return out;
}

std::vector<FailureLine> layout_failure(
    const MeasureText& measure, int line_height, const StartupFailure& failure, int width, int height)
{
    const int inner = std::max(1, width - 2 * MARGIN);
    std::size_t longest = 0;
    for (const std::string& part : failure.long_parts)
        longest = std::max(longest, utf8::grapheme_ends(part).size());
    // With `keep` at the longest part's length nothing is shortened, so this is the full text.
    Laid whole = lay(measure, line_height, failure, longest, inner, height);
    if (whole.complete || longest == 0)
        return std::move(whole.lines);
    // The most characters of the long parts with which everything fits: a layout stops measuring at the
    // window's last row, so each try costs about a window of text.
    std::size_t good = 0, bad = longest;
    Laid best = lay(measure, line_height, failure, 0, inner, height);
    // Not even the shortest form fits, so it is shown with its end cut off.
    if (!best.complete)
        return std::move(best.lines);
    // `good` is known to fit, `bad` is known not to, and `best` is the layout for `good`. For a
    // longest part of 100 the first try is 50, then 75 or 25, about seven in all.
    while (bad - good > 1) {
        const std::size_t mid = good + (bad - good) / 2;
        Laid tried = lay(measure, line_height, failure, mid, inner, height);
        if (tried.complete) {
            good = mid;
            best = std::move(tried);
        } else {
            bad = mid;
        }
    }
    return std::move(best.lines);
}

// Without a `measure` the font's own widths are used through a reference, so the font must outlive
// the view.
FailureView::FailureView(const Font& font, StartupFailure failure, Color background, Color text_color,
    Color heading_color, MeasureText measure)
    : font_(font)
    , failure_(std::move(failure))
    , background_(background)
    , text_(text_color)
    , heading_(heading_color)
    , measure_(measure ? std::move(measure) : [&font](const std::string& t) { return font.text_width(t); })
{
}

void FailureView::draw(DrawSurface& surface)
{
    const Point size { surface.width(), surface.height() };
    if (laid_out_for_ != size) {
        lines_ = layout_failure(measure_, font_.height(), failure_, size.x, size.y);
        // images_[i] belongs to lines_[i], so both are rebuilt together, and only when the
        // window's size has changed.
        images_.clear();
        for (const FailureLine& line : lines_)
            images_.push_back(render_or_blank(font_, line.text, line.heading ? heading_ : text_));
        laid_out_for_ = size;
    }
    surface.set_clip(std::nullopt);
    fill(surface, background_);
    for (std::size_t i = 0; i < lines_.size(); ++i)
        blit(surface, images_[i], { MARGIN, lines_[i].y });
}

void draw_failure(DrawSurface& surface, const Font& font, const StartupFailure& failure, Color background,
    Color text_color, Color heading_color)
{
    FailureView(font, failure, background, text_color, heading_color).draw(surface);
}

long show_failure(FrameHost& host, const Font& font, const StartupFailure& failure, Color background,
    Color text_color, Color heading_color, int frames_per_second)
{
    FailureView view(font, failure, background, text_color, heading_color);
    const std::uint64_t until = clock().ticks() + static_cast<std::uint64_t>(FAILURE_SHOW_SECONDS) * 1000;
    long presented = 0;
    for (;;) {
        // Input is looked at before the first drawing, so a press already waiting ends this with 0
        // frames presented.
        for (const InputEvent& event : host.events())
            if (event.kind == InputEvent::Kind::Quit || event.kind == InputEvent::Kind::KeyPress
                || event.kind == InputEvent::Kind::ButtonPress)
                return presented;
        if (clock().ticks() >= until)
            return presented;
        view.draw(host.surface());
        host.present();
        ++presented;
        host.wait(frames_per_second);
    }
}

} // namespace orro
