#include "gfx/text.hpp"

#include "base/regular_file.hpp"
#include "base/utf8.hpp"
#include "gfx/text_layout.hpp"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <map>
#include <optional>
#include <tuple>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orro {

namespace {
std::atomic<std::uint64_t> g_last_font_id { 0 };
// Counts the closings of the fallback fonts: a Font's chain found before the last one is looked up again.
std::uint64_t g_fallback_generation = 1;

// A font that fontconfig offers for the characters the main font lacks.
struct Fallback {
    std::string file;
    int index = 0;
    const FcCharSet* charset = nullptr; // held by the list's font set
    bool color = false;
    bool bitmap = false; // fixed strikes only (colour emoji): drawn scaled to the line's height
};

// The fallback fonts for one weight, in fontconfig's order of preference, with only the fonts that add
// coverage to those before them.
struct FallbackList {
    FcFontSet* set = nullptr;
    std::vector<Fallback> fonts;
};
} // namespace

struct Font::Impl {
    TTF_Font* font = nullptr;
    std::string source;
    int face = 0; // the face's index in its file
    int size = 0;
    std::uint64_t id = ++g_last_font_id;
    // The fallback chain, looked up on first need: the fonts fontconfig offers after this one, and the font
    // found for each code point drawn so far (a bounded cache).
    FallbackList* fallbacks = nullptr;
    std::unordered_map<char32_t, int> found;
    std::uint64_t generation = 0; // of the fallback fonts the two above refer to
    ~Impl()
    {
        // Fonts can outlive the font library only by a programming mistake; never close into a dead library.
        if (font && TTF_WasInit())
            TTF_CloseFont(font);
    }
};

namespace {

void ensure_ttf()
{
    // TTF_Init counts its calls; the check keeps later opens from raising that count.
    if (!TTF_WasInit() && TTF_Init() != 0)
        throw GfxError(std::string("cannot start the font library: ") + TTF_GetError());
}

struct FontFile {
    std::string path;
    int index = 0;
};

// The file that fontconfig matches for a family name; resolved once per family.
FontFile match_family(const std::string& family)
{
    // Only a match is stored: a family that finds no font throws before the emplace and is looked
    // up again next time.
    static std::map<std::string, FontFile> cache;
    if (auto it = cache.find(family); it != cache.end())
        return it->second;
    if (!FcInit())
        throw GfxError("cannot start fontconfig");
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Both substitutions have to come before FcFontMatch, which expects a pattern already
    // completed by them.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    FontFile found;
    if (match) {
        // The string belongs to `match`, so it is copied into `found` before that pattern is
        // destroyed.
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            found.path = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
            found.index = index;
        FcPatternDestroy(match);
    }
    if (found.path.empty())
        throw GfxError("no installed font matches the family \"" + family + "\"");
    cache.emplace(family, found);
    return found;
}

// A font file opened for the font library. Only a regular file is opened, and the open does not wait: a FIFO
// named as a font would otherwise block start-up for ever. Raises GfxError naming the file.
SDL_RWops* open_font_file(const std::string& path)
{
    // A message shows the path up to a NUL, which would end it.
    const std::string shown = path.substr(0, path.find('\0'));
    const auto fail = [&](const std::string& cause) -> SDL_RWops* {
        throw GfxError("cannot load font " + shown + ": " + cause);
    };
    if (shown.size() != path.size())
        return fail("the path holds a NUL character");
    OpenedFile opened = open_regular_file(path);
    if (opened.failure != OpenedFile::Failure::None)
        return fail(
            describe_failure(opened, { .examine = "not a regular file", .folder = "a folder, not a file" }));
    const int fd = opened.fd.release();
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return fail(std::strerror(errno));
    }
    SDL_RWops* rw = SDL_RWFromFP(file, SDL_TRUE);
    if (rw == nullptr) {
        std::fclose(file);
        return fail(SDL_GetError());
    }
    return rw;
}

} // namespace

Font Font::from_file(const std::string& path, int size)
{
    ensure_ttf();
    // The font library closes the file, also when it fails.
    TTF_Font* f = TTF_OpenFontRW(open_font_file(path), 1, size);
    if (!f)
        throw GfxError("cannot load font " + path + ": " + TTF_GetError());
    Font font;
    font.impl_ = std::make_unique<Impl>();
    font.impl_->font = f;
    font.impl_->source = path;
    font.impl_->size = size;
    return font;
}

Font Font::from_family(const std::string& family, int size)
{
    ensure_ttf();
    const FontFile file = match_family(family);
    TTF_Font* f = TTF_OpenFontIndexRW(open_font_file(file.path), 1, size, file.index);
    if (!f)
        throw GfxError(
            "cannot load font " + file.path + " for the family \"" + family + "\": " + TTF_GetError());
    Font font;
    font.impl_ = std::make_unique<Impl>();
    font.impl_->font = f;
    font.impl_->source = file.path;
    font.impl_->face = file.index;
    font.impl_->size = size;
    return font;
}

// Defaulted here, where Impl is complete: unique_ptr needs that to delete it.
Font::~Font() = default;
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;

namespace {
std::uint64_t g_texts_rendered = 0;
}

std::uint64_t texts_rendered()
{
    return g_texts_rendered;
}

namespace {

// The fallback lists by weight and the fallback fonts opened, by file, face and size. They live until the
// font library stops (close_fallback_fonts); at exit they are not destroyed (the process's end frees them),
// so that nothing closes a font after the font library has gone, and a leak checker sees them held.
std::map<int, FallbackList>& g_fallback_lists = *new std::map<int, FallbackList>;
std::map<std::tuple<std::string, int, int>, TTF_Font*>& g_fallback_fonts
    = *new std::map<std::tuple<std::string, int, int>, TTF_Font*>;

// The weight of a font file as fontconfig reads it (regular when it cannot tell).
int font_weight(const std::string& file, int face)
{
    int weight = FC_WEIGHT_REGULAR;
    int count = 0;
    FcPattern* pat = FcFreeTypeQuery(
        reinterpret_cast<const FcChar8*>(file.c_str()), static_cast<unsigned>(face), nullptr, &count);
    if (pat) {
        double w = 0;
        int iw = 0;
        if (FcPatternGetDouble(pat, FC_WEIGHT, 0, &w) == FcResultMatch)
            weight = static_cast<int>(std::lround(w));
        else if (FcPatternGetInteger(pat, FC_WEIGHT, 0, &iw) == FcResultMatch)
            weight = iw;
        FcPatternDestroy(pat);
    }
    return weight;
}

// The fonts that fontconfig sorts for a sans-serif face of the weight, trimmed to those that add coverage:
// one sort per weight, on first need (a few milliseconds).
FallbackList& fallback_list(int weight)
{
    if (auto it = g_fallback_lists.find(weight); it != g_fallback_lists.end())
        return it->second;
    FallbackList& list = g_fallback_lists[weight];
    if (!FcInit())
        return list;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pat, FC_WEIGHT, weight);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    list.set = FcFontSort(nullptr, pat, FcTrue, nullptr, &result);
    FcPatternDestroy(pat);
    if (!list.set)
        return list;
    for (int i = 0; i < list.set->nfont; ++i) {
        FcPattern* font = list.set->fonts[i];
        FcChar8* file = nullptr;
        FcCharSet* charset = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file
            || FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || !charset)
            continue;
        Fallback f;
        f.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(font, FC_INDEX, 0, &f.index);
        f.charset = charset;
        FcBool color = FcFalse, outline = FcTrue;
        FcPatternGetBool(font, FC_COLOR, 0, &color);
        FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
        f.color = color == FcTrue;
        f.bitmap = outline == FcFalse;
        list.fonts.push_back(std::move(f));
    }
    return list;
}

// The fallback font opened at a size; nullptr when its file cannot be opened (then it never is again).
TTF_Font* open_fallback(const Fallback& f, int size)
{
    const auto key = std::make_tuple(f.file, f.index, size);
    if (auto it = g_fallback_fonts.find(key); it != g_fallback_fonts.end())
        return it->second;
    TTF_Font* font = nullptr;
    try {
        font = TTF_OpenFontIndexRW(open_font_file(f.file), 1, size, f.index);
    } catch (const GfxError&) {
        font = nullptr;
    }
    g_fallback_fonts.emplace(key, font);
    return font;
}

// The most code points whose font a Font keeps; past it the cache starts again (a title of 1,024 distinct
// characters fits).
constexpr std::size_t MAX_FOUND = 4096;

// The fallback chain of one Font, as the layout sees it: 0 is the font itself, k the list's font k - 1.
class Chain : public layout::FontChoice {
public:
    explicit Chain(Font::Impl& impl)
        : impl_(impl)
    {
        if (impl_.generation != g_fallback_generation) {
            impl_.fallbacks = nullptr;
            impl_.found.clear();
            impl_.generation = g_fallback_generation;
        }
    }

    FallbackList& list()
    {
        if (!impl_.fallbacks)
            impl_.fallbacks = &fallback_list(font_weight(impl_.source, impl_.face));
        return *impl_.fallbacks;
    }

    // The opened font of a chain member; the main font for one whose file cannot be opened.
    TTF_Font* ttf(int font)
    {
        if (font <= 0 || static_cast<std::size_t>(font) > list().fonts.size())
            return impl_.font;
        TTF_Font* f = open_fallback(list().fonts[static_cast<std::size_t>(font - 1)], impl_.size);
        return f ? f : impl_.font;
    }

    bool bitmap(int font)
    {
        return font > 0 && static_cast<std::size_t>(font) <= list().fonts.size()
            && list().fonts[static_cast<std::size_t>(font - 1)].bitmap && ttf(font) != impl_.font;
    }

    bool has(int font, char32_t c) override
    {
        if (font == 0)
            return TTF_GlyphIsProvided32(impl_.font, c) != 0;
        const FcCharSet* charset = list().fonts[static_cast<std::size_t>(font - 1)].charset;
        return FcCharSetHasChar(charset, c) == FcTrue;
    }

    int find(std::u32string_view grapheme, bool emoji) override
    {
        std::u32string needed;
        for (const char32_t c : grapheme)
            if (!utf8::is_default_ignorable(c))
                needed.push_back(c);
        if (needed.empty())
            return 0;
        // A grapheme of a thousand marks asks about each distinct one once.
        const char32_t base = needed.front();
        std::sort(needed.begin(), needed.end());
        needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
        // A lone character (most of them) is looked up once.
        const bool single = needed.size() == 1;
        const char32_t key = base | (emoji ? 0x80000000u : 0u);
        if (single)
            if (auto it = impl_.found.find(key); it != impl_.found.end())
                return it->second;
        const int font = search(needed, base, emoji);
        if (single) {
            if (impl_.found.size() >= MAX_FOUND)
                impl_.found.clear();
            impl_.found.emplace(key, font);
        }
        return font;
    }

private:
    bool has_all(int font, std::u32string_view needed)
    {
        return std::all_of(needed.begin(), needed.end(), [&](char32_t c) { return has(font, c); });
    }

    // The first font that has every character: for an emoji the colour fonts first, else the main font
    // first; then, where none has them all, the first that has the base character; else the main font.
    int search(std::u32string_view needed, char32_t base, bool emoji)
    {
        if (!emoji && has_all(0, needed))
            return 0;
        const int n = static_cast<int>(list().fonts.size());
        for (int pass = emoji ? 0 : 1; pass < 2; ++pass)
            for (int k = 1; k <= n; ++k) {
                const bool color = list().fonts[static_cast<std::size_t>(k - 1)].color;
                if ((pass == 0) == color && has_all(k, needed) && ttf(k) != impl_.font)
                    return k;
            }
        if (emoji && has_all(0, needed))
            return 0;
        for (int k = 1; k <= n; ++k)
            if (has(k, base) && ttf(k) != impl_.font)
                return k;
        return 0;
    }

    Font::Impl& impl_;
};

// The font set up to shape a run in its direction and script, back to the plain settings when done.
class ShapingFor {
public:
    ShapingFor(TTF_Font* font, const layout::Run& run)
        : font_(font)
    {
        TTF_SetFontDirection(font_, run.right_to_left() ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
        TTF_SetFontScriptName(font_, layout::script_name(run.script).c_str());
    }
    ~ShapingFor()
    {
        TTF_SetFontDirection(font_, TTF_DIRECTION_LTR);
        TTF_SetFontScriptName(font_, "Zzzz");
    }
    ShapingFor(const ShapingFor&) = delete;
    ShapingFor& operator=(const ShapingFor&) = delete;

private:
    TTF_Font* font_;
};

// A run ready to draw: its font, its place on the line and its width.
struct Placed {
    layout::Run run;
    std::string utf8;
    int font = 0;
    TTF_Font* ttf = nullptr;
    bool scaled = false; // a fixed strike drawn at the line's height
    int x = 0;
    int width = 0;
};

// The text's runs, measured and placed from the left; nullopt for a text that the main font draws alone
// left to right (drawn as one string, as always).
std::optional<std::vector<Placed>> shape(Font::Impl& impl, const std::string& text)
{
    const std::u32string cps = utf8::decode(text);
    if (layout::is_plain_left_to_right(cps) && std::all_of(cps.begin(), cps.end(), [&](char32_t c) {
            return TTF_GlyphIsProvided32(impl.font, c) != 0;
        }))
        return std::nullopt;
    Chain chain(impl);
    std::vector<layout::Run> runs = layout::lay_out(cps, chain);
    const int line = TTF_FontHeight(impl.font);
    std::vector<Placed> placed;
    int x = 0;
    const auto add = [&](layout::Run run, int font) {
        Placed p;
        p.font = font;
        p.ttf = chain.ttf(font);
        p.scaled = chain.bitmap(font);
        p.utf8 = utf8::encode(run.text);
        p.run = std::move(run);
        int w = 0, h = 0;
        {
            const ShapingFor shaping(p.ttf, p.run);
            if (TTF_SizeUTF8(p.ttf, p.utf8.c_str(), &w, &h) != 0)
                w = 0;
        }
        if (p.scaled && h > 0)
            w = static_cast<int>(std::lround(static_cast<double>(w) * line / h));
        p.x = x;
        p.width = std::max(w, 0);
        x += p.width;
        placed.push_back(std::move(p));
    };
    for (layout::Run& run : runs) {
        if (!chain.bitmap(run.font)) {
            add(std::move(run), run.font);
            continue;
        }
        // A fixed strike's image is as large as the strike (128 pixels high for colour emoji) whatever the
        // line's size: a grapheme at a time keeps a long run of them small.
        for (std::size_t pos = 0; pos < run.text.size();) {
            const std::size_t end = utf8::grapheme_end(run.text, pos);
            layout::Run one = run;
            one.text = run.text.substr(pos, end - pos);
            add(std::move(one), run.font);
            pos = end;
        }
    }
    return placed;
}

// The rows of an image that hold ink: [first, last + 1), or nullopt for a clear image.
std::optional<std::pair<int, int>> ink_rows(const DrawSurface& image)
{
    const SDL_Surface* s = image.sdl();
    std::optional<std::pair<int, int>> rows;
    for (int y = 0; y < s->h; ++y) {
        const auto* row
            = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        if (std::any_of(row, row + s->w, [](Uint32 p) { return (p >> 24) != 0; })) {
            if (!rows)
                rows = std::make_pair(y, y + 1);
            rows->second = y + 1;
        }
    }
    return rows;
}

// Draws an image onto a clear canvas: each pixel over what is there (runs that touch at their edges blend
// as one text would).
void put(DrawSurface& canvas, const DrawSurface& image, int x0, int y0)
{
    SDL_Surface* d = canvas.sdl();
    const SDL_Surface* s = image.sdl();
    for (int y = std::max(0, -y0); y < s->h && y0 + y < d->h; ++y) {
        const auto* src
            = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        auto* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(d->pixels) + (y0 + y) * d->pitch);
        for (int x = std::max(0, -x0); x < s->w && x0 + x < d->w; ++x) {
            const Uint32 sp = src[x];
            const Uint32 sa = sp >> 24;
            if (sa == 0)
                continue;
            Uint32& dp = dst[x0 + x];
            const Uint32 da = dp >> 24;
            if (da == 0 || sa == 255) {
                dp = sp;
                continue;
            }
            // Non-premultiplied "over": out = (s*sa + d*da*(1-sa)) / oa.
            const Uint32 keep = da * (255 - sa) / 255;
            const Uint32 oa = sa + keep;
            Uint32 out = oa << 24;
            for (int shift = 0; shift < 24; shift += 8) {
                const Uint32 sc = (sp >> shift) & 0xFF, dc = (dp >> shift) & 0xFF;
                out |= ((sc * sa + dc * keep) / oa) << shift;
            }
            dp = out;
        }
    }
}

DrawSurface render_runs(Font::Impl& impl, const std::vector<Placed>& placed, Color color)
{
    const int line = TTF_FontHeight(impl.font);
    const int baseline = TTF_FontAscent(impl.font);
    const SDL_Color fg { color.r, color.g, color.b, color.a };
    struct Piece {
        DrawSurface image;
        int x, y;
    };
    std::vector<Piece> pieces;
    int width = 0, top = 0, bottom = line;
    for (const Placed& p : placed) {
        width = std::max(width, p.x + p.width);
        if (p.width == 0)
            continue;
        SDL_Surface* s = nullptr;
        {
            const ShapingFor shaping(p.ttf, p.run);
            s = TTF_RenderUTF8_Blended(p.ttf, p.utf8.c_str(), fg);
        }
        if (!s)
            continue; // nothing to draw (joiners alone); the run keeps its width
        DrawSurface image = DrawSurface::adopt(s);
        int y = baseline - TTF_FontAscent(p.ttf);
        if (p.scaled) {
            image = smooth_scale(image, p.width, line);
            y = 0;
        }
        if (const auto rows = ink_rows(image)) {
            top = std::min(top, y + rows->first);
            bottom = std::max(bottom, y + rows->second);
        }
        pieces.push_back({ std::move(image), p.x, y });
    }
    // Marks that reach above or below the main font's line (stacked Thai or Arabic marks) grow the image
    // rather than being cut off; the main font's line stays where it is in it.
    DrawSurface canvas(width, bottom - top);
    for (const Piece& piece : pieces)
        put(canvas, piece.image, piece.x, piece.y - top);
    return canvas;
}

} // namespace

void close_fallback_fonts()
{
    for (auto& [key, font] : g_fallback_fonts)
        if (font && TTF_WasInit())
            TTF_CloseFont(font);
    g_fallback_fonts.clear();
    for (auto& [weight, list] : g_fallback_lists)
        if (list.set)
            FcFontSetDestroy(list.set);
    g_fallback_lists.clear();
    ++g_fallback_generation;
}

DrawSurface Font::render(const std::string& text, Color color) const
{
    if (!impl_)
        throw GfxError("no font");
    ++g_texts_rendered;
    if (text.empty())
        return DrawSurface(0, TTF_FontHeight(impl_->font));
    if (const auto placed = shape(*impl_, text))
        return render_runs(*impl_, *placed, color);
    SDL_Surface* s
        = TTF_RenderUTF8_Blended(impl_->font, text.c_str(), SDL_Color { color.r, color.g, color.b, color.a });
    if (!s)
        throw GfxError(std::string("cannot render text: ") + TTF_GetError());
    return DrawSurface::adopt(s);
}

Point Font::size(const std::string& text) const
{
    if (!impl_)
        throw GfxError("no font");
    if (const auto placed = shape(*impl_, text)) {
        int width = 0;
        for (const Placed& p : *placed)
            width = std::max(width, p.x + p.width);
        return { width, TTF_FontHeight(impl_->font) };
    }
    int w = 0, h = 0;
    if (TTF_SizeUTF8(impl_->font, text.c_str(), &w, &h) != 0)
        return { 0, TTF_FontHeight(impl_->font) };
    return { w, h };
}

int Font::caret_x(const std::string& text, std::size_t chars) const
{
    if (!impl_)
        throw GfxError("no font");
    const auto placed = shape(*impl_, text);
    if (!placed) {
        const std::size_t bytes = utf8::prefix_bytes(text, chars);
        return bytes == 0 ? 0 : text_width(text.substr(0, bytes));
    }
    // The drawn character before the caret: the one furthest on in the text among those before it.
    const Placed* before = nullptr;
    std::size_t in_run = 0, furthest = 0;
    for (const Placed& p : *placed) {
        const auto& origin = p.run.origin;
        const auto n = static_cast<std::size_t>(
            std::lower_bound(origin.begin(), origin.end(), chars) - origin.begin());
        if (n > 0 && (!before || origin[n - 1] >= furthest)) {
            before = &p;
            in_run = n;
            furthest = origin[n - 1];
        }
    }
    if (!before) {
        // Nothing drawn before it: where the text's first run starts, on its side.
        const Placed* first = nullptr;
        for (const Placed& p : *placed)
            if (!p.run.origin.empty() && (!first || p.run.origin.front() < first->run.origin.front()))
                first = &p;
        return !first ? 0 : first->run.right_to_left() ? first->x + first->width : first->x;
    }
    int width = before->width;
    if (in_run < before->run.text.size() && !before->scaled) {
        layout::Run part = before->run;
        part.text.resize(in_run);
        const std::string utf8 = utf8::encode(part.text);
        int h = 0;
        const ShapingFor shaping(before->ttf, part);
        if (TTF_SizeUTF8(before->ttf, utf8.c_str(), &width, &h) != 0)
            width = 0;
        width = std::clamp(width, 0, before->width);
    }
    return before->run.right_to_left() ? before->x + before->width - width : before->x + width;
}

std::vector<TextRun> Font::layout(const std::string& text) const
{
    if (!impl_)
        throw GfxError("no font");
    std::vector<TextRun> out;
    const auto placed = shape(*impl_, text);
    if (!placed) {
        if (!text.empty())
            out.push_back({ text, impl_->source, impl_->face, "Zzzz", false, false, 0, size(text).x });
        return out;
    }
    Chain chain(*impl_);
    for (const Placed& p : *placed) {
        TextRun r;
        r.text = p.utf8;
        if (p.ttf == impl_->font || p.font == 0) {
            r.font_file = impl_->source;
            r.font_index = impl_->face;
        } else {
            const Fallback& f = chain.list().fonts[static_cast<std::size_t>(p.font - 1)];
            r.font_file = f.file;
            r.font_index = f.index;
        }
        r.script = layout::script_name(p.run.script);
        r.right_to_left = p.run.right_to_left();
        r.emoji = p.run.emoji;
        r.x = p.x;
        r.width = p.width;
        out.push_back(std::move(r));
    }
    return out;
}

int Font::height() const
{
    if (!impl_)
        throw GfxError("no font");
    return TTF_FontHeight(impl_->font);
}

const std::string& Font::source() const
{
    // Static because the caller gets a reference, which must outlive this call.
    static const std::string none;
    return impl_ ? impl_->source : none;
}

std::uint64_t Font::id() const
{
    return impl_ ? impl_->id : 0;
}

DrawSurface render_or_blank(const Font& font, const std::string& text, Color color)
{
    try {
        return font.render(text, color);
    } catch (const GfxError&) {
        // Raises again for a Font that holds none, so only a failed rendering becomes a blank.
        return DrawSurface(0, font.height());
    }
}

} // namespace orro
